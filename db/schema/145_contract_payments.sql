-- Payments and receipts booked against the rows of a contract's payment
-- plan (计划ID = 合同收付款计划表.ID). A payment generates a reimbursement
-- form whose 报销单编号 is kept in 凭证编号; the cashier's confirmation of
-- that form stamps 支付确认单编号, the cashier's return voids the record
-- (作废 = 1 with 作废原因). 收款: 0 payment, 1 receipt.
-- rows under: 合同收付款计划表 by 计划ID = ID, 报销单表 by 凭证编号 = 报销单编号
CREATE TABLE 合同收付款记录 (
    ID {ID},
    计划ID BIGINT,
    日期 {DATETIME},
    金额 {MONEY},
    发票编号 VARCHAR(50),
    科目代号 VARCHAR(30),
    收款 INTEGER NOT NULL DEFAULT 0,
    凭证编号 VARCHAR(30),
    支付确认单编号 VARCHAR(30),
    作废 INTEGER NOT NULL DEFAULT 0,
    作废原因 {TEXT}
);
CREATE INDEX ix_合同收付款记录_计划 ON 合同收付款记录 (计划ID);
CREATE INDEX ix_合同收付款记录_凭证 ON 合同收付款记录 (凭证编号);
