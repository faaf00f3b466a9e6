-- Purchasing, filled by the purchasing programs that share the database;
-- this system only reads it, to show the purchases paid by a reimbursement
-- form: an order with its lines, each line's payment plan, and the payments
-- made against a plan row, each booked on a form (报销单ID).
CREATE TABLE KC采购单 (
    ID {ID},
    采购单编号 VARCHAR(50)
);

CREATE TABLE KC采购单清单 (
    ID {ID},
    采购单ID INTEGER,
    物品编号 VARCHAR(50),
    名称 VARCHAR(200),
    单位 VARCHAR(20),
    采购数量 NUMERIC(19,4),
    采购单价 {MONEY},
    金额 {MONEY}
);
CREATE INDEX ix_KC采购单清单_采购单 ON KC采购单清单 (采购单ID);

CREATE TABLE KC采购付款计划 (
    ID {ID},
    采购单清单ID INTEGER,
    计划日期 {DATETIME},
    计划金额 {MONEY},
    已付金额 {MONEY}
);
CREATE INDEX ix_KC采购付款计划_清单 ON KC采购付款计划 (采购单清单ID);

CREATE TABLE KC采购付款记录 (
    ID {ID},
    计划ID INTEGER,
    报销单ID INTEGER,
    付款日期 {DATETIME},
    金额 {MONEY},
    发票编号 VARCHAR(50),
    供应商 VARCHAR(200),
    处理结果 VARCHAR(100)
);
CREATE INDEX ix_KC采购付款记录_计划 ON KC采购付款记录 (计划ID);
CREATE INDEX ix_KC采购付款记录_报销单 ON KC采购付款记录 (报销单ID);
