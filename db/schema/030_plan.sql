-- Budget plans of both shapes, the budget system rows that their readers
-- join, and the budget source documents that other programs sharing the
-- database fill (adjustments, income vouchers, personnel cost, material
-- requisitions).

-- Plan headers. Two shapes share the table:
--   the annual plan of the school funds, 计划编号 "JH-" + year, with its
--   rows by fund category and funding item (部门代号 and the approval
--   columns stay empty; 审核完成日期 = start of execution);
--   department plans under a budget system, numbered by the department-plan
--   functions (year, department, plan word, running number; never "JH-").
-- 年度 is an INTEGER for both shapes, and every reader and writer binds the
-- year as an integer (the department-plan functions compare ranges of years
-- with BETWEEN). A year bound as four-digit text still matches on both
-- databases, but the number is the one form to use.
CREATE TABLE 预算计划 (
    ID {ID},
    计划编号 VARCHAR(50) NOT NULL,
    年度 INTEGER NOT NULL,
    审核通过 INTEGER,
    审核完成日期 {DATETIME},
    部门代号 VARCHAR(20),
    预算体系编号 VARCHAR(30),
    预算类型 VARCHAR(20),
    审核状态 VARCHAR(20),
    审批环节序号 INTEGER,
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_预算计划_计划编号 ON 预算计划 (计划编号);
CREATE INDEX ix_预算计划_年度 ON 预算计划 (年度);
CREATE INDEX ix_预算计划_部门年度 ON 预算计划 (部门代号, 年度);
-- A budget system may be deleted or renumbered only while no department
-- plan names it: the guard finds a plan by its system number.
CREATE INDEX ix_预算计划_预算体系编号 ON 预算计划 (预算体系编号);

-- Plan rows. Annual rows carry 经费类别/经费编号 with copied names and a
-- yearly amount; department rows carry 序, 科目代码, the twelve monthly
-- amounts, 公式, 数据来源 and the extraction columns. The analyses select
-- every column with SELECT DISTINCT, so the texts stay VARCHAR.
-- rows under: 预算计划 by 计划编号
CREATE TABLE 预算详细 (
    ID {ID},
    计划编号 VARCHAR(50) NOT NULL,
    经费类别 VARCHAR(20),
    经费类别名称 VARCHAR(100),
    经费编号 VARCHAR(30),
    经费名称 VARCHAR(200),
    上年度结转 {MONEY},
    年度预算总额 {MONEY},
    本年度结存 {MONEY},
    备注 VARCHAR(1000),
    用于报销 INTEGER,
    是否结转 INTEGER,
    序 INTEGER,
    科目代码 VARCHAR(30),
    一月 {MONEY},
    二月 {MONEY},
    三月 {MONEY},
    四月 {MONEY},
    五月 {MONEY},
    六月 {MONEY},
    七月 {MONEY},
    八月 {MONEY},
    九月 {MONEY},
    十月 {MONEY},
    十一月 {MONEY},
    十二月 {MONEY},
    公式 VARCHAR(4000),
    数据来源 VARCHAR(20),
    数据代号 VARCHAR(20),
    -- a percentage: 10 means ten per cent
    提取比例 NUMERIC(9,4),
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_预算详细_计划编号 ON 预算详细 (计划编号, 序);
CREATE INDEX ix_预算详细_科目代码 ON 预算详细 (科目代码);
CREATE INDEX ix_预算详细_类别经费 ON 预算详细 (经费类别, 经费编号);
-- The rows of one plan in category and item order, as the annual plan's
-- readers and the running report take them: they bind the plan number, and
-- a bound value cannot use the partial index below.
CREATE INDEX ix_预算详细_计划类别经费 ON 预算详细 (计划编号, 经费类别, 经费编号);
-- One row per fund category and funding item in the annual plan of a year
-- (the year is part of its number "JH-" + year). Department plan rows are
-- left out by the condition: their numbers never start with "JH-", and
-- their rows may repeat a subject or leave category and item empty.
CREATE UNIQUE INDEX ux_预算详细_年度计划行 ON 预算详细 (计划编号, 经费类别, 经费编号)
    WHERE 计划编号 LIKE 'JH-%';

-- Budget systems: the headers under which departments draw up their plans
-- (预算计划.预算体系编号 = 体系编号). Soft end: 终止日期.
CREATE TABLE 预算体系索引 (
    ID {ID},
    体系编号 VARCHAR(30) NOT NULL, -- kind: code
    体系名称 VARCHAR(100),
    预算计划字 VARCHAR(10), -- kind: code or empty
    部门类别代号 VARCHAR(20),
    预算类型 VARCHAR(20), -- kind: one of 预算主表|预算附表, box 预算类别
    预算控制 VARCHAR(20), -- kind: one of 月度控制|年度控制, box 预算控制类型
    备注 VARCHAR(1000),
    起始日期 {DATETIME},
    终止日期 {DATETIME},
    平行审批 INTEGER,
    利润计算公式 VARCHAR(4000),
    利润计算对应科目 VARCHAR(30),
    czydh VARCHAR(20),
    updatedate {DATETIME}
);
CREATE UNIQUE INDEX ux_预算体系索引_体系编号 ON 预算体系索引 (体系编号);
-- Names are unique as numbers are: department plans look a system up by
-- its name. The plain index that stood here gives way to the unique one.
DROP INDEX IF EXISTS ix_预算体系索引_体系名称;
CREATE UNIQUE INDEX ux_预算体系索引_体系名称 ON 预算体系索引 (体系名称);

-- Subject rows of a budget system, numbered 1..n by 序 (formulas and
-- extraction references name rows by that number).
-- rows under: 预算体系索引 by 体系ID = ID
CREATE TABLE 预算体系明细表 (
    ID {ID},
    体系ID BIGINT NOT NULL,
    序 INTEGER,
    明细科目代号 VARCHAR(30),
    科目名称 VARCHAR(200),
    是否有公式 INTEGER DEFAULT 0,
    数据来源 VARCHAR(20), -- kind: one of 支出预算|收入预算|代收代付, box 预算类型
    对应数据名称 VARCHAR(100),
    对应数据代号 VARCHAR(20),
    是否结转 INTEGER DEFAULT 0,
    备注 VARCHAR(1000),
    公式 VARCHAR(4000),
    起始日期 {DATETIME},
    终止日期 {DATETIME},
    月度预算输入方式 VARCHAR(20),
    czydh VARCHAR(20),
    updatedate {DATETIME}
);
CREATE INDEX ix_预算体系明细表_体系 ON 预算体系明细表 (体系ID, 序);
CREATE INDEX ix_预算体系明细表_科目 ON 预算体系明细表 (明细科目代号);

-- Copies of row formulas, at most one per system row: a copied system
-- keeps its rows' formulas only here, so department plans take a row's own
-- formula and, where it has none, its copy.
-- rows under: 预算体系明细表 by 体系明细ID = ID, 预算体系索引 via 预算体系明细表
CREATE TABLE 公式表 (
    ID {ID},
    体系明细ID BIGINT NOT NULL,
    公式 VARCHAR(4000),
    起始日期 {DATETIME},
    czydh VARCHAR(20),
    updatedate {DATETIME}
);
CREATE UNIQUE INDEX ux_公式表_体系明细ID ON 公式表 (体系明细ID);

-- The approval steps a system's department plans pass, numbered 1..n by
-- 环节序号 without gaps; 平行审批 of the system says whether they are
-- passed in order or side by side.
-- rows under: 预算体系索引 by 体系ID = ID
CREATE TABLE 预算审核路径设置 (
    ID {ID},
    体系ID BIGINT NOT NULL,
    环节序号 INTEGER NOT NULL,
    部门编号 VARCHAR(20),
    岗位编号 VARCHAR(20),
    起始日期 {DATETIME},
    终止日期 {DATETIME},
    备注 VARCHAR(1000),
    czydh VARCHAR(20),
    updatedate {DATETIME}
);
-- A step number is one step's under its system: the walk passes the steps
-- in number order, and a second step of one number would pass unasked.
DROP INDEX IF EXISTS ix_预算审核路径设置_体系;
CREATE UNIQUE INDEX ux_预算审核路径设置_环节 ON 预算审核路径设置 (体系ID, 环节序号);
CREATE INDEX ix_预算审核路径设置_岗位 ON 预算审核路径设置 (部门编号, 岗位编号);

-- Budget adjustment requests on a department plan; only approved ones
-- (是否通过 = 1) count.
CREATE TABLE 预算调整审批单 (
    ID {ID},
    预算计划编号 VARCHAR(50),
    是否通过 INTEGER DEFAULT 0,
    提交审批日期 {DATETIME}
);
CREATE INDEX ix_预算调整审批单_计划 ON 预算调整审批单 (预算计划编号);

-- Lines of an adjustment request: the month (by its word "一月".."十二月")
-- and subject adjusted, with the new and the former amount.
CREATE TABLE 预算调整详细 (
    预算调整ID INTEGER NOT NULL,
    月份 VARCHAR(10),
    科目代码 VARCHAR(30),
    拟调整预算额 {MONEY},
    原预算金额 {MONEY}
);
CREATE INDEX ix_预算调整详细_调整 ON 预算调整详细 (预算调整ID);

-- Income vouchers of a receiving department.
CREATE TABLE 收入凭证 (
    ID {ID},
    收款部门编号 VARCHAR(20),
    凭证日期 {DATETIME},
    交审日期 {DATETIME},
    作废日期 {DATETIME},
    审批日期 {DATETIME},
    审批同意 INTEGER DEFAULT 0
);
CREATE INDEX ix_收入凭证_部门日期 ON 收入凭证 (收款部门编号, 凭证日期);

-- Lines of an income voucher; the credit amount is the income counted.
CREATE TABLE 收入凭证明细 (
    凭证ID INTEGER NOT NULL,
    科目代号 VARCHAR(30),
    科目名称 VARCHAR(200),
    贷方金额 {MONEY}
);
CREATE INDEX ix_收入凭证明细_凭证 ON 收入凭证明细 (凭证ID);

-- Personnel cost entries charged to a department's budget subject.
CREATE TABLE 人事费用 (
    预算科目 VARCHAR(30),
    金额 {MONEY},
    预算 INTEGER DEFAULT 0,
    预算部门 VARCHAR(20),
    日期 {DATETIME}
);
CREATE INDEX ix_人事费用_部门日期 ON 人事费用 (预算部门, 日期);

-- Material requisitions charged to a department's budget subject.
CREATE TABLE KC领用单 (
    科目代号 VARCHAR(30),
    金额 {MONEY},
    预算 INTEGER DEFAULT 0,
    部门编号 VARCHAR(20),
    提交日期 {DATETIME}
);
CREATE INDEX ix_KC领用单_部门日期 ON KC领用单 (部门编号, 提交日期);
