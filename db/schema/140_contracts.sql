-- Contracts as the filing window keeps them, with their payment and receipt
-- plan, their performance milestones and their documents.

-- One row per contract, found everywhere by 合同编号 (unique). 合同类型 is
-- "付款合同" (the institution pays) or "收款合同" (it receives), or in the
-- register's contracts the code of a contract type. The fund a contract is
-- bound to is its kind (对应经费类别: "办学经费", "专项经费", "课题经费",
-- "代管经费") and the fund's code in that kind; 事务处理岗位 is the post that
-- handles the contract's affairs, in department 对应部门. 合同中止日期 and
-- 中止原因 record a termination of the contract's performance.
--
-- The register's contracts also use: 流水号, the running number of an
-- automatic 合同编号 (empty for a typed one); the counterpart as a qualified
-- supplier (是否是合格供方, 合格供方代码) with its bank and account; 合同期限
-- and 字, a term and its unit ("年", "月", "日") filled by other programs;
-- 对应续约合同编号, the contract that renewed this one; the countersign
-- circulation (提交日期 set when submitted, with 环节序号, the step it
-- started at: 0 on a parallel path, the first step's number on a sequential
-- one; 流转结束日期 and 流转通过 when it ended) and 作废日期.
CREATE TABLE 合同信息 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL, -- kind: required code
    合同名称 VARCHAR(200), -- kind: required
    合同类型 VARCHAR(30),
    对方单位 VARCHAR(200),
    合同起始日期 {DATETIME}, -- kind: required date, box 合同开始日期
    合同终止日期 {DATETIME}, -- kind: date
    合同签订日期 {DATETIME}, -- kind: date
    合同生效日期 {DATETIME}, -- kind: date
    合同中止日期 {DATETIME},
    中止原因 {TEXT},
    主要条款 {TEXT},
    合同金额 {MONEY}, -- kind: amount
    签约人 VARCHAR(100),
    对方签约人 VARCHAR(100),
    对应经费类别 VARCHAR(20),
    对应经费编号 VARCHAR(30),
    对应部门 VARCHAR(20),
    事务处理岗位 VARCHAR(20),
    合同状态 VARCHAR(20),
    合同建档人 VARCHAR(20),
    updatedate {DATETIME},
    流水号 BIGINT,
    客户编号 VARCHAR(30),
    是否是合格供方 INTEGER,
    合格供方代码 VARCHAR(30),
    对方开户行 VARCHAR(200),
    对方帐号 VARCHAR(100),
    合同期限 VARCHAR(20),
    字 VARCHAR(10),
    对应续约合同编号 VARCHAR(50),
    提交日期 {DATETIME},
    流转结束日期 {DATETIME},
    流转通过 INTEGER,
    作废日期 {DATETIME},
    环节序号 INTEGER
);
CREATE UNIQUE INDEX ux_合同信息_合同编号 ON 合同信息 (合同编号);
CREATE INDEX ix_合同信息_事务处理岗位 ON 合同信息 (事务处理岗位);

-- The documents of a contract, each file whole in 附件. 类别 is "图片" or
-- "文档" (rows written elsewhere may carry other words). 附件 stands last:
-- SQLite takes a file in pieces without holding it whole in memory only in
-- a row's last column.
-- rows under: 合同信息 by 合同ID = ID, 合同信息 by 合同编号
CREATE TABLE 合同信息附件 (
    ID {ID},
    合同ID BIGINT,
    合同编号 VARCHAR(50),
    名称 VARCHAR(260),
    类别 VARCHAR(20),
    updatedate {DATETIME},
    CzyDH VARCHAR(20),
    附件 {BLOB}
);
CREATE INDEX ix_合同信息附件_合同编号 ON 合同信息附件 (合同编号);

-- The payment (收款 = 0) or receipt (收款 = 1) plan of a contract: one row
-- per instalment, booked on one subject of the contract's fund. Payment
-- records refer to a row by its ID (合同收付款记录.计划ID). 余额 is written
-- by no window of the filing.
-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同收付款计划表 (
    ID {ID},
    收款 INTEGER NOT NULL DEFAULT 0,
    合同编号 VARCHAR(50) NOT NULL,
    日期 {DATETIME}, -- kind: required date
    金额 {MONEY}, -- kind: required amount not zero
    余额 {MONEY},
    条件 {TEXT},
    科目编号 VARCHAR(30),
    科目名称 VARCHAR(200),
    updatedate {DATETIME},
    CzyDH VARCHAR(20),
    作废 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_合同收付款计划表_合同编号 ON 合同收付款计划表 (合同编号);

-- The performance milestones of a contract: a date, the stage and the goal;
-- 完成情况, 检查人 and 检查日期 record the check of a milestone and are
-- written elsewhere.
-- rows under: 合同信息 by 合同编号
CREATE TABLE 合同履行计划表 (
    ID {ID},
    合同编号 VARCHAR(50) NOT NULL,
    时间节点 {DATETIME}, -- kind: required date
    阶段 VARCHAR(500),
    要求 {TEXT},
    完成情况 {TEXT}, -- kind: required, written later, box 检查情况
    检查人 VARCHAR(50), -- kind: required, written later
    检查日期 {DATETIME} -- kind: required date, written later
);
CREATE INDEX ix_合同履行计划表_合同编号 ON 合同履行计划表 (合同编号);
