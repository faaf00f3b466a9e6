-- The forms waiting for the cashier, per payment method in list order: only
-- the forms the pending lists show are in this index (its condition is the
-- lists' own), with every column the lists show, so that the lists read the
-- index alone: read from the table, the 2,000 forms of a large
-- institution's cash list lay on as many pages, scattered over ten years of
-- forms.
CREATE INDEX ix_报销单表_待付款单 ON 报销单表 (付款方式, 报销日期, 报销单ID)
    INCLUDE (部门代号, 报销单编号, 审批日期, 报销人姓名, 摘要, 金额, 发卡银行, 银行卡号, 对方单位名称, 对方银行, 对方帐号,
             报销单来源, 报销单类别, 凭证编号)
    WHERE 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL
    AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL;
-- Retired: the same index without the listed columns.
DROP INDEX IF EXISTS ix_报销单表_待付款;
