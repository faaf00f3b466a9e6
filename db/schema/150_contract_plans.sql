-- The older receipt and payment plans of a contract, one row per planned
-- instalment, and the payments booked against payment plan rows. 余额 is the
-- part of an instalment still outstanding; receipts lower it, and reversing
-- a voided reimbursement form's payments raises it again.

-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同收款计划表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    收款日期 {DATETIME},
    收款金额 {MONEY},
    余额 {MONEY},
    收款条件 {TEXT}
);
CREATE INDEX ix_合同收款计划表_合同编号 ON 合同收款计划表 (合同编号);

-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同付款计划表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    付款日期 {DATETIME},
    付款金额 {MONEY},
    余额 {MONEY},
    付款条件 {TEXT}
);
CREATE INDEX ix_合同付款计划表_合同编号 ON 合同付款计划表 (合同编号);

-- Filled by a payment booking outside this program; 凭证编号 holds the number
-- of the reimbursement form under which the payment was made.
-- rows under: 合同付款计划表 by 合同付款计划ID = ID, 报销单表 by 凭证编号 = 报销单编号
CREATE TABLE 合同付款记录 (
    凭证编号 VARCHAR(50),
    合同付款计划ID BIGINT,
    付款金额 {MONEY},
    科目代号 VARCHAR(50)
);
CREATE INDEX ix_合同付款记录_凭证编号 ON 合同付款记录 (凭证编号);
CREATE INDEX ix_合同付款记录_计划 ON 合同付款记录 (合同付款计划ID);

-- The statistics list a department's contracts with their plan rows.
CREATE INDEX ix_合同信息_对应部门 ON 合同信息 (对应部门);
