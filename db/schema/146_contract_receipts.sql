-- The bill stock and the receipt tables of contract receipts.
--
-- Bill types, books, their issue to departments, sharing settings, the
-- bills and the receipt methods are kept by the bill office's own program,
-- which shares the database; contract receipts only issue single bills
-- (the issue columns of 票据) and write the printed line of each issue
-- (票据开票数据).

-- 定额 is the fixed face value of a type's bills, 0 for bills written with
-- any amount. 摘要, 项目, 单价 and 数量 are 1 when the type's bill prints that
-- column; the book lists of the single-screen receipt need all four.
CREATE TABLE 票据类型 (
    ID {ID},
    票据类型代号 VARCHAR(20) NOT NULL,
    票据类型 VARCHAR(100),
    类别 VARCHAR(20),
    定额 {MONEY} NOT NULL DEFAULT 0,
    摘要 INTEGER NOT NULL DEFAULT 0,
    项目 INTEGER NOT NULL DEFAULT 0,
    单价 INTEGER NOT NULL DEFAULT 0,
    数量 INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_票据类型_代号 ON 票据类型 (票据类型代号);

-- One book: a stock-in batch of bills of one type.
CREATE TABLE 票据入库单 (
    ID {ID},
    入库单编号 VARCHAR(50) NOT NULL,
    票据类型编号 VARCHAR(20) NOT NULL,
    入库日期 {DATETIME}
);
CREATE UNIQUE INDEX ux_票据入库单_编号 ON 票据入库单 (入库单编号);

-- Books handed to a department: one record, its books in 票据领用清单. A
-- book stays with the department until it is written off or returned.
CREATE TABLE 票据领用记录 (
    ID {ID},
    票据领用记录编号 VARCHAR(50) NOT NULL,
    领用部门代号 VARCHAR(20) NOT NULL,
    领用日期 {DATETIME}
);
CREATE UNIQUE INDEX ux_票据领用记录_编号 ON 票据领用记录 (票据领用记录编号);
CREATE INDEX ix_票据领用记录_部门 ON 票据领用记录 (领用部门代号);

CREATE TABLE 票据领用清单 (
    ID {ID},
    领用记录编号 VARCHAR(50) NOT NULL,
    入库单编号 VARCHAR(50) NOT NULL,
    核销日期 {DATETIME},
    归还日期 {DATETIME}
);
CREATE INDEX ix_票据领用清单_记录 ON 票据领用清单 (领用记录编号);
CREATE INDEX ix_票据领用清单_入库单 ON 票据领用清单 (入库单编号);

-- 共用部门编号 may issue bills from the books of 领用部门编号 (the bill
-- office's program stores the latter with blanks around it at times).
CREATE TABLE 票据共用设置 (
    ID {ID},
    共用部门编号 VARCHAR(20) NOT NULL,
    领用部门编号 VARCHAR(20) NOT NULL
);
CREATE INDEX ix_票据共用设置_共用 ON 票据共用设置 (共用部门编号);

-- One bill of a book. A bill is free while 开票日期 and 作废日期 are both
-- empty; issuing fills the issue columns once.
CREATE TABLE 票据 (
    ID {ID},
    入库单编号 VARCHAR(50) NOT NULL,
    票据编号 VARCHAR(50) NOT NULL,
    开票日期 {DATETIME},
    作废日期 {DATETIME},
    开票部门编号 VARCHAR(20),
    付款人 VARCHAR(200),
    开票人 VARCHAR(50),
    金额 {MONEY},
    收款日期 {DATETIME},
    预开 INTEGER NOT NULL DEFAULT 0,
    收款人 VARCHAR(50),
    收款方式 VARCHAR(50)
);
CREATE UNIQUE INDEX ux_票据_入库单_编号 ON 票据 (入库单编号, 票据编号);

-- What an issued bill prints: one row per issue.
-- rows under: 票据 by 票据ID = ID
CREATE TABLE 票据开票数据 (
    ID {ID},
    票据编号 VARCHAR(50) NOT NULL,
    入库单编号 VARCHAR(50) NOT NULL,
    票据ID BIGINT NOT NULL,
    项目 VARCHAR(200),
    摘要 VARCHAR(400),
    单位 VARCHAR(20),
    数量 {MONEY},
    单价 {MONEY},
    金额 {MONEY},
    科目代号 VARCHAR(30),
    合同ID BIGINT
);
CREATE INDEX ix_票据开票数据_票据 ON 票据开票数据 (票据ID);
-- The contract a receipt window issued the bill for (ahead of the money
-- too), which keeps the contract from being deleted under its bill.
CREATE INDEX ix_票据开票数据_合同 ON 票据开票数据 (合同ID);

CREATE TABLE 收款方式列表 (
    ID {ID},
    收款方式 VARCHAR(50) NOT NULL
);

-- The receipt plan of a register contract (one row per planned receipt)
-- and the receipts booked against it. Receipts name the contract, not a
-- plan row: a contract's received total is spent on its plan rows in the
-- order of their dates.
-- rows under: 合同信息 by 合同编号
CREATE TABLE 收款计划表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    收款日期 {DATETIME},
    收款金额 {MONEY} NOT NULL,
    收款条件 {TEXT}
);
CREATE INDEX ix_收款计划表_合同编号 ON 收款计划表 (合同编号);

-- rows under: 合同信息 by 合同编号
CREATE TABLE 实际收款表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    入库单编号 VARCHAR(50),
    票据编号 VARCHAR(50),
    收款日期 {DATETIME},
    收款金额 {MONEY} NOT NULL
);
CREATE INDEX ix_实际收款表_合同编号 ON 实际收款表 (合同编号);
