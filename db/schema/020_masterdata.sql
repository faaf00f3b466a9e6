-- Funds master data: finance subjects (funding items), the invoice-subject
-- mapping and the fund categories of the school funds.

-- Finance subjects: the codes against which plans, funds, reimbursement lines,
-- contracts and budget systems book their amounts. The hierarchy is given by
-- 上级科目代号 alone. The parent code, the kind flags, 费用类别, 支出项 and
-- 科目属性 are kept outside the system and only read here. A flag is 1 for
-- yes; 支出项 = 1 makes income booked on the subject count negative in the
-- budget balance of contract payments. Soft end: 终止日期.
CREATE TABLE 财务科目 (
    科目代号 VARCHAR(30) NOT NULL, -- kind: code, box 经费代号
    科目名称 VARCHAR(200) NOT NULL,
    备注 {TEXT},
    终止日期 {DATETIME},
    CzyDH VARCHAR(20),
    updatedate {DATETIME},
    上级科目代号 VARCHAR(30),
    预算 INTEGER DEFAULT 0,
    非预算 INTEGER DEFAULT 0,
    冲成本 INTEGER DEFAULT 0,
    向公司借款 INTEGER DEFAULT 0,
    其他 INTEGER DEFAULT 0,
    费用类别 VARCHAR(50),
    支出项 INTEGER DEFAULT 0,
    科目属性 VARCHAR(50)
);
-- Ended subjects keep their code: a new subject may never reuse it.
CREATE UNIQUE INDEX ux_财务科目_科目代号 ON 财务科目 (科目代号);
CREATE INDEX ix_财务科目_上级科目代号 ON 财务科目 (上级科目代号);

-- Invoice subjects and the finance subject each converts to. The invoice code
-- is deliberately not unique: saving a new mapping always adds a row, and
-- rows are changed and deleted by their ID.
CREATE TABLE 票据科目转换 (
    ID {ID},
    发票科目代号 VARCHAR(50) NOT NULL, -- kind: code or empty
    发票科目名称 VARCHAR(200),
    会计科目代号 VARCHAR(30),
    会计科目名称 VARCHAR(200),
    备注 {TEXT},
    CzyDH VARCHAR(20),
    updatedate {DATETIME}
);
CREATE INDEX ix_票据科目转换_发票科目代号 ON 票据科目转换 (发票科目代号);

-- Fund categories of the school funds, each with the department and post
-- that review its reimbursement forms first (经费审批部门, 经费审批岗位).
-- 底色 is a colour value 00BBGGRR (0 = no colour). Soft end: 终止日期.
CREATE TABLE 经费类别设置 (
    ID {ID},
    经费类别编号 VARCHAR(20) NOT NULL, -- kind: code, box 类别编号
    经费类别名称 VARCHAR(100) NOT NULL,
    经费审批部门 VARCHAR(20),
    经费审批岗位 VARCHAR(20),
    用于报销 INTEGER DEFAULT 0,
    年度结转 INTEGER DEFAULT 0,
    开始日期 {DATETIME},
    终止日期 {DATETIME},
    说明 {TEXT},
    底色 INTEGER,
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
-- A code stays taken after its category has ended.
CREATE UNIQUE INDEX ux_经费类别设置_经费类别编号 ON 经费类别设置 (经费类别编号);
