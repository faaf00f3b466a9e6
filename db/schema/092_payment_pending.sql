-- The forms waiting for the cashier, per payment method in list order: only
-- the forms the pending lists show are in this index (its condition is the
-- lists' own), so they stay quick however many forms have been paid,
-- returned, rejected or voided. It holds no column beyond its key: the lists
-- show each form's summary, which joins its lines' and has no bound, and no
-- index may hold an unbounded column (a PostgreSQL index row holds at most
-- 2,704 bytes, and a form whose row did not fit could never be approved or
-- paid), so the lists read each waiting form's row in any case; the forms
-- waiting for payment are recent ones, which lie together at the table's
-- end.
CREATE INDEX ix_报销单表_待付款 ON 报销单表 (付款方式, 报销日期, 报销单ID)
    WHERE 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL
    AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL;
-- Retired: the same index with the lists' columns, the summary among them.
DROP INDEX IF EXISTS ix_报销单表_待付款单;
