-- The counted reimbursement money of each fund, finance subject and month of
-- the form's date, so that the funds running report reads a few thousand
-- rows instead of every line since the first year. Triggers on the forms and
-- their lines keep it (097_fund_use_totals.*.sql), in the writer's own
-- transaction: it can never disagree with the lines.
--
-- A line counts as the shared counting rule says (ledger/CountingRule.h):
-- its form is submitted (报批日期 set) and pending or approved (审批日期
-- empty, or 审批通过 = 1). 出纳退回金额 is the part of 计入金额 whose form
-- the cashier returned, which the running report leaves out. Amounts are
-- exact units of 1/10000 (db::unitsOf). A form without kind or date is in no
-- month and never counts here; an empty fund or subject is kept as ''.
CREATE TABLE 经费使用月计 (
    报销单类别 VARCHAR(20) NOT NULL,
    经费类别 VARCHAR(30) NOT NULL,
    科目代号 VARCHAR(30) NOT NULL,
    月份 VARCHAR(6) NOT NULL,
    计入金额 BIGINT NOT NULL DEFAULT 0,
    出纳退回金额 BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (报销单类别, 经费类别, 月份, 科目代号)
);
