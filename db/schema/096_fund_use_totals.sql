-- The counted reimbursement money of each fund, finance subject and month of
-- the form's date, and of each fund and year, so that the funds running
-- report sums kept totals instead of every line since the first year.
-- Triggers on the forms and their lines keep both (097_fund_use_totals.*.sql),
-- in the writer's own transaction: they can never disagree with the lines.
--
-- A line counts as the shared counting rule says (ledger/CountingRule.h):
-- its form is submitted (报批日期 set) and pending or approved (审批日期
-- empty, or 审批通过 = 1). 出纳退回金额 is the part of 计入金额 whose form
-- the cashier returned, which the running report leaves out. Amounts are
-- exact units of 1/10000 (db::unitsOf). A form without kind or date is in no
-- month and never counts here; an empty fund or subject is kept as ''.
-- not a record: totals the triggers keep from the form lines
CREATE TABLE 经费使用月计 (
    报销单类别 VARCHAR(20) NOT NULL,
    经费类别 VARCHAR(30) NOT NULL,
    科目代号 VARCHAR(30) NOT NULL,
    月份 VARCHAR(6) NOT NULL,
    计入金额 BIGINT NOT NULL DEFAULT 0,
    出纳退回金额 BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (报销单类别, 经费类别, 月份, 科目代号)
);

-- The report reads the months of one kind over part of a year (the school
-- funds from January to the report's month; for special funds and research
-- projects the months of the report's year): led by kind and month and
-- holding the amounts, those rows are read from the index alone.
CREATE INDEX ix_经费使用月计_类别月份 ON 经费使用月计 (报销单类别, 月份, 经费类别, 科目代号, 计入金额, 出纳退回金额);

-- The same money per fund and year of the form's date ("YYYY"), all subjects
-- together: the special funds' and research projects' lists need each
-- fund's whole history, which is then ten rows a fund instead of one per
-- subject and month.
-- not a record: totals the triggers keep from the form lines
CREATE TABLE 经费使用年计 (
    报销单类别 VARCHAR(20) NOT NULL,
    经费类别 VARCHAR(30) NOT NULL,
    年份 VARCHAR(4) NOT NULL,
    计入金额 BIGINT NOT NULL DEFAULT 0,
    出纳退回金额 BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (报销单类别, 经费类别, 年份)
);
