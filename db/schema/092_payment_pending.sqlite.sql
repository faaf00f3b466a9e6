-- The forms waiting for the cashier, per payment method in list order: only
-- the forms the pending lists show are in this index (its condition is the
-- lists' own), so they stay quick however many forms have been paid,
-- returned, rejected or voided.
CREATE INDEX ix_报销单表_待付款 ON 报销单表 (付款方式, 报销日期, 报销单ID)
    WHERE 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL
    AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL;
