-- Contract types. 合同信息.合同类型 holds 合同类型编号 for register
-- contracts. 合同类别 is "收款合同" or "付款合同" and decides whether a
-- contract has a receipt or a payment plan; 对应科目 is the finance subject
-- the type books to (the empty text when it has none); 字 is the prefix of
-- automatic contract numbers; 单级流转 1 sends a contract to every step of the
-- type's countersign path at once, 0 along the steps one after another.
CREATE TABLE 合同类型 (
    ID {ID},
    合同类型编号 VARCHAR(30) NOT NULL, -- kind: code
    合同类型 VARCHAR(100) NOT NULL,
    合同类别 VARCHAR(20) NOT NULL,
    对应科目 VARCHAR(30) NOT NULL DEFAULT '',
    字 VARCHAR(20),
    单级流转 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_合同类型_编号 ON 合同类型 (合同类型编号);

-- Receipts booked against the rows of a contract's receipt plan
-- (合同收款计划ID = 合同收款计划表.ID), one row per plan row per confirmed
-- receipt. No 合同编号 column: readers name the plan's 合同编号 unqualified.
-- rows under: 合同收款计划表 by 合同收款计划ID = ID
CREATE TABLE 合同收款记录 (
    ID {ID},
    合同收款计划ID BIGINT NOT NULL,
    收款日期 {DATETIME},
    收款金额 {MONEY},
    票据编号 VARCHAR(50),
    入库单编号 VARCHAR(50),
    科目代号 VARCHAR(30),
    备注 {TEXT}
);
CREATE INDEX ix_合同收款记录_计划 ON 合同收款记录 (合同收款计划ID);
