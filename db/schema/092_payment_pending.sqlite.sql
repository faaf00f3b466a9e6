-- On SQLite each pending list reads an index of its own alone: its
-- method's forms waiting for the cashier, in list order (the method first,
-- as the lists ask for it), with every column the list shows and every
-- column of its condition (SQLite reads an index alone only when it holds
-- every column the statement names). Read from the table, the 2,000 forms
-- of a large institution's cash list lay on more pages than SQLite keeps in
-- memory, so that every opening read them from the file again and the list
-- grew far faster than the forms. The summary is among them, last: it joins
-- its lines' and has no bound, which SQLite's index takes (a long one runs
-- on over pages of its own), and read by the forms' keys from the table it
-- lay one form to a page, as many pages as forms. (The index of
-- 092_payment_pending.sql, PostgreSQL's lists', is made here too: it holds
-- the waiting forms alone and costs little.)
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
