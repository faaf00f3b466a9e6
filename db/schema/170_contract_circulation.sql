-- Contract circulation: the actual countersign path of a contract and the
-- files attached to contracts.

-- The actual path of a contract in circulation, one row per step. 环节序号 is
-- 0 on every step of a parallel path and 1, 2, ... along a sequential one;
-- 单级流转 1 marks a parallel path, 0 a sequential one, the same on every row
-- of a contract. Listed in the order 环节序号, ID.
-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同实际流转路径设置 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(20),
    岗位编号 VARCHAR(20),
    决策权 INTEGER NOT NULL DEFAULT 0,
    环节序号 INTEGER NOT NULL DEFAULT 0,
    单级流转 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_合同实际流转路径设置_合同 ON 合同实际流转路径设置 (合同编号, 环节序号);

-- A post's in-tray reads its pending records (日期 NULL) by 岗位编号.
CREATE INDEX ix_合同流转信息表_岗位待办 ON 合同流转信息表 (岗位编号, 日期);
CREATE INDEX ix_合同流转信息表_合同步骤 ON 合同流转信息表 (合同编号, 环节序号);
-- Type codes and names are each unique: readers look a type up by either.
CREATE UNIQUE INDEX ux_合同类型_编号 ON 合同类型 (合同类型编号);
CREATE UNIQUE INDEX ux_合同类型_名称 ON 合同类型 (合同类型);
CREATE INDEX ix_合同信息_提交日期 ON 合同信息 (提交日期);

-- Files attached to a contract, one row per file: its name without the
-- extension, the extension without the dot, and its bytes, last in the row
-- (SQLite takes a file in pieces without holding it whole in memory only in
-- a row's last column).
-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同附件 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    文件名 VARCHAR(200),
    文件类型 VARCHAR(20),
    updatedate {DATETIME},
    CzyDH VARCHAR(20),
    附件 {BLOB}
);
CREATE INDEX ix_合同附件_合同 ON 合同附件 (合同编号);
