-- The pending lists' own indexes hold the summary too, last, so that a list
-- reads its forms' summaries with them from the index: read by the forms'
-- keys from the table, a large institution's waiting forms lay one to a
-- page, more pages than SQLite keeps in memory, read from the file again at
-- every opening. PostgreSQL reads the summary with the row: nothing changes
-- there.
DROP INDEX IF EXISTS ix_报销单表_待付现金;
DROP INDEX IF EXISTS ix_报销单表_待付网银;
CREATE INDEX ix_报销单表_待付现金 ON 报销单表 (付款方式, 报销日期, 报销单ID, 报销单编号, 审批日期, 部门代号, 报销人姓名, 金额,
    发卡银行, 银行卡号, 对方单位名称, 报销单来源, 报销单类别, 凭证编号, 报批日期, 审批通过, 财务支付确认日期,
    报销支付单编号, 出纳退回, 作废日期, 摘要)
    WHERE 付款方式 = '现金' AND 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1
    AND 财务支付确认日期 IS NULL AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL;
CREATE INDEX ix_报销单表_待付网银 ON 报销单表 (付款方式, 报销日期, 报销单ID, 报销单编号, 审批日期, 部门代号, 报销人姓名, 金额,
    对方银行, 对方帐号, 对方单位名称, 报销单来源, 报销单类别, 凭证编号, 报批日期, 审批通过, 财务支付确认日期,
    报销支付单编号, 出纳退回, 作废日期, 摘要)
    WHERE 付款方式 = '银行-网上银行' AND 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1
    AND 财务支付确认日期 IS NULL AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL;
