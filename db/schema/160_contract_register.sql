-- The contract register: the rows that belong to a contract's units, the
-- suppliers a counterpart is taken from, the default countersign path of a
-- contract type and the countersign steps of a contract.

-- Units of a contract (合同ID = 合同信息.ID); filled by other programs and
-- removed with their contract.
-- rows under: 合同信息 by 合同ID = ID
CREATE TABLE 合同单元信息 (
    ID {ID},
    合同ID BIGINT NOT NULL
);
CREATE INDEX ix_合同单元信息_合同 ON 合同单元信息 (合同ID);

-- Suppliers, kept by other programs. A supplier without 结束日期 is qualified
-- and current; one with it is retired and never offered.
CREATE TABLE 供方信息 (
    ID {ID},
    供应商编号 VARCHAR(30) NOT NULL,
    供应商名称 VARCHAR(200) NOT NULL,
    结束日期 {DATETIME}
);
CREATE UNIQUE INDEX ux_供方信息_编号 ON 供方信息 (供应商编号);

-- The bank and account of a supplier.
CREATE TABLE 供方单位基本信息 (
    ID {ID},
    供应商编号 VARCHAR(30) NOT NULL,
    开户行 VARCHAR(200),
    帐号 VARCHAR(100)
);
CREATE INDEX ix_供方单位基本信息_编号 ON 供方单位基本信息 (供应商编号);

-- Which suppliers a department deals with.
CREATE TABLE 供方对应部门 (
    ID {ID},
    供应商编号 VARCHAR(30) NOT NULL,
    职能部门编号 VARCHAR(20) NOT NULL
);
CREATE INDEX ix_供方对应部门_部门 ON 供方对应部门 (职能部门编号);

-- The default countersign path of a contract type, one row per step in the
-- order 环节序号, ID. 决策权 1: the step's post can veto the contract.
-- rows under: 合同类型 by 合同类型编号
CREATE TABLE 合同类型流转路径设置 (
    ID {ID},
    合同类型编号 VARCHAR(30) NOT NULL,
    部门编号 VARCHAR(20),
    岗位编号 VARCHAR(20),
    决策权 INTEGER NOT NULL DEFAULT 0,
    环节序号 INTEGER NOT NULL DEFAULT 0,
    单级流转 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_合同类型流转路径设置_类型 ON 合同类型流转路径设置 (合同类型编号);

-- The countersign steps of a contract: 环节序号 0 on every step of a
-- parallel circulation, 1, 2, ... along a sequential one. 日期 is empty while
-- the step waits for its answer; then 同意 (1 agreed, 0 disagreed) and
-- 意见 hold it. 审批人 names who answered, when another program wrote it.
-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同流转信息表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    环节序号 INTEGER NOT NULL DEFAULT 0,
    部门编号 VARCHAR(20),
    岗位编号 VARCHAR(20),
    决策权 INTEGER NOT NULL DEFAULT 0,
    意见 VARCHAR(2000),
    同意 INTEGER,
    日期 {DATETIME},
    审批人 VARCHAR(50)
);
CREATE INDEX ix_合同流转信息表_合同 ON 合同流转信息表 (合同编号);

-- The register lists a department's contracts by state, and automatic
-- numbers read the largest running number.
CREATE INDEX ix_合同信息_部门状态 ON 合同信息 (对应部门, 合同状态);
CREATE INDEX ix_合同信息_状态 ON 合同信息 (合同状态);
CREATE INDEX ix_合同信息_流水号 ON 合同信息 (流水号);
