-- Applied after the funds (040) and reimbursement (090) tables it indexes.
-- Indexes for the funds running report, which sums the counted
-- reimbursement lines of one fund kind over a range of form dates, and the
-- allocations of the annual budget over a range of dates.

-- The forms of a kind by date, carrying the fund and the state columns
-- that decide whether a form counts, so that the headers are read from the
-- index alone.
-- 报销单ID ends it so that PostgreSQL joins the lines from the index alone
-- too (SQLite carries the row id in every index anyway).
CREATE INDEX ix_报销单表_类别日期 ON 报销单表 (报销单类别, 报销日期, 经费类别, 报批日期, 出纳退回日期, 审批日期, 审批通过, 报销单ID);

-- The forms of one fund of a kind (the usage reports, the quota used
-- amounts): the date bound and the state read from the index alone.
CREATE INDEX ix_报销单表_类别经费 ON 报销单表 (报销单类别, 经费类别, 报销日期, 报批日期, 出纳退回日期, 审批日期, 审批通过, 作废日期, 报销单ID);

-- Retired: the forms of a kind in 报销单ID order, for line sums per fund over
-- all years that the lists now read from the kept totals (经费使用月计).
-- Nothing reads it and every write of a form paid for it.
DROP INDEX IF EXISTS ix_报销单表_类别单号;

-- The lines of a form with their subject and amount.
CREATE INDEX ix_报销单明细_报销单科目金额 ON 报销单明细 (报销单ID, 科目代号, 金额);

-- Allocations by date with the plan row they draw on.
CREATE INDEX ix_KT课题划拨记录_日期 ON KT课题划拨记录 (划拨日期, 经费类别, 经费编号, 划拨金额);
