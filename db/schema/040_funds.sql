-- Research project (KT), special (ZX), managed (DG) and quota funds with
-- their plans, members and approval routes, and the receipt and allocation
-- records booked on them. Each numbered table has an index on 流水号: the
-- next number is its largest plus one, read under the number's lock.

-- ------------------------------------------------------------------
-- Research projects
-- ------------------------------------------------------------------

-- One row per research project, addressed everywhere by 课题编号. Open
-- while 锁定 is NULL or 0; locked (锁定 = 1, 锁定日期 set) it is usable
-- for booking and frozen. Soft end: 终止日期, set outside the system.
CREATE TABLE KT课题信息 (
    ID {ID},
    课题编号 VARCHAR(30) NOT NULL, -- kind: code
    课题名称 VARCHAR(200) NOT NULL, -- kind: required
    类别 VARCHAR(100),
    级别 VARCHAR(100),
    课题简介 {TEXT},
    负责人 VARCHAR(50), -- kind: required
    经费 {MONEY}, -- kind: required amount not zero, box 课题经费
    来源 VARCHAR(200),
    开始时间 {DATETIME}, -- kind: required date, box 立项日期
    周期 VARCHAR(50),
    课题完成形式 VARCHAR(100),
    锁定 INTEGER,
    锁定日期 {DATETIME},
    终止日期 {DATETIME},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_KT课题信息_课题编号 ON KT课题信息 (课题编号);

-- The plan of a project: one finance subject (经费代号) and amount a line;
-- a subject occurs at most once in a project's plan.
-- rows under: KT课题信息 by 课题编号
CREATE TABLE KT课题经费计划 (
    ID {ID},
    课题编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费 {MONEY}
);
CREATE UNIQUE INDEX ux_KT课题经费计划_课题科目 ON KT课题经费计划 (课题编号, 经费代号);
-- Retired: the plain index on the same columns, replaced by the unique one.
DROP INDEX IF EXISTS ix_KT课题经费计划_课题;

-- Members of a project's group, listed by 序 (1..n). The one member with
-- 报销 = 1 is the first reviewer of the project's reimbursement forms.
-- rows under: KT课题信息 by 课题编号
CREATE TABLE KT课题小组成员 (
    ID {ID},
    课题编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    工号 VARCHAR(20),
    姓名 VARCHAR(50),
    单位 VARCHAR(100),
    职务 VARCHAR(50),
    职称 VARCHAR(50),
    主要任务 VARCHAR(500),
    加入日期 {DATETIME},
    退出日期 {DATETIME},
    报销 INTEGER DEFAULT 0,
    UpdateDate {DATETIME}
);
CREATE INDEX ix_KT课题小组成员_课题 ON KT课题小组成员 (课题编号, 序);
CREATE INDEX ix_KT课题小组成员_工号 ON KT课题小组成员 (工号);

-- Approval steps of a project's reimbursement forms after the first review,
-- in the order of 序 (1..n).
-- rows under: KT课题信息 by 课题编号
CREATE TABLE KT课题报销审批路径 (
    ID {ID},
    课题编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    部门 VARCHAR(20),
    岗位 VARCHAR(20),
    审批人 VARCHAR(50)
);
CREATE INDEX ix_KT课题报销审批路径_课题 ON KT课题报销审批路径 (课题编号, 序);

-- The texts offered as a project's category and level.
CREATE TABLE KT课题类别信息 (
    ID {ID},
    类别 VARCHAR(100)
);

CREATE TABLE KT课题级别信息 (
    ID {ID},
    级别 VARCHAR(100)
);

-- ------------------------------------------------------------------
-- Special funds
-- ------------------------------------------------------------------

-- One row per special fund, numbered "ZX-" + 流水号 (eight digits or
-- more). Not started while 执行日期 is NULL. Soft end: 终止日期.
CREATE TABLE ZX专项信息 (
    ID {ID},
    专项编号 VARCHAR(30) NOT NULL, -- kind: code
    专项名称 VARCHAR(200) NOT NULL, -- kind: required, box 专项经费名称
    经费来源 VARCHAR(200),
    专项经费 {MONEY}, -- kind: required amount, box 专项额度
    说明 VARCHAR(500),
    开始日期 {DATETIME}, -- kind: required date
    终止日期 {DATETIME},
    执行日期 {DATETIME},
    负责部门 VARCHAR(20),
    负责岗位 VARCHAR(20),
    流水号 INTEGER,
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_ZX专项信息_专项编号 ON ZX专项信息 (专项编号);
CREATE INDEX ix_ZX专项信息_流水号 ON ZX专项信息 (流水号);

-- The plan of a special fund: one finance subject and amount a line.
-- rows under: ZX专项信息 by 专项编号
CREATE TABLE ZX专项经费计划 (
    ID {ID},
    专项编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费 {MONEY},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_ZX专项经费计划_专项 ON ZX专项经费计划 (专项编号, 经费代号);

-- The posts whose holders may file reimbursement forms against a fund.
-- rows under: ZX专项信息 by 专项编号
CREATE TABLE ZX专项经费经办人员 (
    ID {ID},
    专项编号 VARCHAR(30) NOT NULL,
    部门 VARCHAR(20),
    岗位 VARCHAR(20),
    开始日期 {DATETIME},
    终止日期 {DATETIME},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_ZX专项经费经办人员_专项 ON ZX专项经费经办人员 (专项编号);
CREATE INDEX ix_ZX专项经费经办人员_岗位 ON ZX专项经费经办人员 (岗位);

-- Approval steps of a fund's reimbursement forms after the first review.
-- rows under: ZX专项信息 by 专项编号
CREATE TABLE ZX专项经费报销审批路径 (
    ID {ID},
    专项编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    部门 VARCHAR(20),
    岗位 VARCHAR(20),
    审批人 VARCHAR(50),
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_ZX专项经费报销审批路径_专项 ON ZX专项经费报销审批路径 (专项编号, 序);

-- ------------------------------------------------------------------
-- Managed funds
-- ------------------------------------------------------------------

-- One row per managed fund, numbered "DG-" + 流水号 (six digits or more).
-- Started once 执行 = 1 (NULL before). 说明 holds the cooperating unit.
-- Soft end: 终止日期.
CREATE TABLE DG代管经费信息 (
    ID {ID},
    代管编号 VARCHAR(30) NOT NULL, -- kind: code
    代管名称 VARCHAR(200) NOT NULL, -- kind: required, box 代管经费名称
    经费来源 VARCHAR(200),
    代管经费 {MONEY}, -- kind: required amount not zero, box 经费额度
    说明 VARCHAR(500),
    开始日期 {DATETIME}, -- kind: required date
    终止日期 {DATETIME},
    执行 INTEGER,
    流水号 INTEGER,
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_DG代管经费信息_代管编号 ON DG代管经费信息 (代管编号);
CREATE INDEX ix_DG代管经费信息_流水号 ON DG代管经费信息 (流水号);

-- The plan of a managed fund: one finance subject and amount a line.
-- rows under: DG代管经费信息 by 代管编号
CREATE TABLE DG代管经费计划 (
    ID {ID},
    代管编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费 {MONEY},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_DG代管经费计划_代管 ON DG代管经费计划 (代管编号, 经费代号);

-- The group members of a managed fund (the fund's number is 代管经费编号
-- here); the member with 负责人 = 1 leads the group.
-- rows under: DG代管经费信息 by 代管经费编号 = 代管编号
CREATE TABLE DG小组成员 (
    ID {ID},
    代管经费编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    工号 VARCHAR(20),
    姓名 VARCHAR(50),
    单位 VARCHAR(100),
    职务 VARCHAR(50),
    主要任务 VARCHAR(500),
    职称 VARCHAR(50),
    加入日期 {DATETIME},
    退出日期 {DATETIME},
    负责人 INTEGER DEFAULT 0,
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_DG小组成员_代管 ON DG小组成员 (代管经费编号, 序);

-- The persons who approve a managed fund's expenses, in the order of 序.
-- rows under: DG代管经费信息 by 代管编号
CREATE TABLE DG代管经费报销审批路径 (
    ID {ID},
    代管编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    工号 VARCHAR(20),
    姓名 VARCHAR(50),
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_DG代管经费报销审批路径_代管 ON DG代管经费报销审批路径 (代管编号, 序);

-- ------------------------------------------------------------------
-- Quota funds
-- ------------------------------------------------------------------

-- Quota plans, numbered "ED-" + 流水号 (eight digits or more): part of one
-- fund category and funding item of the annual plan of 年份 (a four-digit
-- year as text), shared out as personal allowances. Started once 拨付日期
-- is set.
CREATE TABLE 额度计划 (
    ID {ID},
    编号 VARCHAR(30) NOT NULL,
    名称 VARCHAR(200),
    年份 VARCHAR(4),
    经费类别 VARCHAR(20),
    经费科目 VARCHAR(30),
    额度计划 {MONEY},
    说明 VARCHAR(500),
    开始日期 {DATETIME},
    终止日期 {DATETIME},
    拨付日期 {DATETIME},
    流水号 INTEGER,
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_额度计划_编号 ON 额度计划 (编号);
CREATE INDEX ix_额度计划_流水号 ON 额度计划 (流水号);
CREATE INDEX ix_额度计划_年份 ON 额度计划 (年份, 经费类别, 经费科目);

-- The allowance of each employee under a quota plan; an employee appears
-- at most once per plan.
-- rows under: 额度计划 by 编号
CREATE TABLE 额度计划详细 (
    ID {ID},
    编号 VARCHAR(30) NOT NULL,
    工号 VARCHAR(20) NOT NULL,
    姓名 VARCHAR(50),
    额度 {MONEY},
    czydh VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_额度计划详细_编号工号 ON 额度计划详细 (编号, 工号);
CREATE INDEX ix_额度计划详细_工号 ON 额度计划详细 (工号);

-- Approval steps of a quota plan's reimbursement forms, in the order of 序.
-- rows under: 额度计划 by 编号
CREATE TABLE 额度报销审批路径设置 (
    ID {ID},
    编号 VARCHAR(30) NOT NULL,
    序 INTEGER,
    部门 VARCHAR(20),
    岗位 VARCHAR(20),
    终止日期 {DATETIME},
    CzyDh VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_额度报销审批路径设置_编号 ON 额度报销审批路径设置 (编号, 序);

-- ------------------------------------------------------------------
-- Receipts and allocations
-- ------------------------------------------------------------------
-- Each receipt (or allocation) is a header, numbered "DK-" + 流水号
-- (eight digits or more) and counted per table, so the same number may
-- stand once in each header table, with one detail row per plan subject of
-- the fund. 计划 and 已到位 / 累计划拨金额 are snapshots taken at the insert.

-- Money arrived for a research project.
CREATE TABLE KT课题到款记录 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    课题编号 VARCHAR(30) NOT NULL,
    到款日期 {DATETIME}, -- kind: required date
    到款金额 {MONEY}, -- kind: required amount not zero
    流水号 INTEGER,
    CzyDh VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_KT课题到款记录_编号 ON KT课题到款记录 (到款记录编号);
CREATE INDEX ix_KT课题到款记录_流水号 ON KT课题到款记录 (流水号);
CREATE INDEX ix_KT课题到款记录_课题 ON KT课题到款记录 (课题编号, 到款日期);
CREATE INDEX ix_KT课题到款记录_日期 ON KT课题到款记录 (到款日期);

-- A research project receipt split over the project's plan subjects.
-- rows under: KT课题到款记录 by 到款记录编号
CREATE TABLE KT课题到款记录明细 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费名称 VARCHAR(200),
    计划 {MONEY},
    已到位 {MONEY},
    到位金额 {MONEY},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_KT课题到款记录明细_编号 ON KT课题到款记录明细 (到款记录编号);

-- Money arrived for a special fund.
CREATE TABLE ZX专项到款记录 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    专项编号 VARCHAR(30) NOT NULL,
    到款日期 {DATETIME}, -- kind: required date
    到款金额 {MONEY}, -- kind: required amount not zero
    流水号 INTEGER,
    CzyDh VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_ZX专项到款记录_编号 ON ZX专项到款记录 (到款记录编号);
CREATE INDEX ix_ZX专项到款记录_流水号 ON ZX专项到款记录 (流水号);
CREATE INDEX ix_ZX专项到款记录_专项 ON ZX专项到款记录 (专项编号, 到款日期);
CREATE INDEX ix_ZX专项到款记录_日期 ON ZX专项到款记录 (到款日期);

-- A special fund receipt split over the fund's plan subjects.
-- rows under: ZX专项到款记录 by 到款记录编号
CREATE TABLE ZX专项到款记录明细 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费名称 VARCHAR(200),
    计划 {MONEY},
    已到位 {MONEY},
    到位金额 {MONEY},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_ZX专项到款记录明细_编号 ON ZX专项到款记录明细 (到款记录编号);

-- Money arrived for a managed fund.
CREATE TABLE DG代管经费到款记录 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    代管编号 VARCHAR(30) NOT NULL,
    到款日期 {DATETIME}, -- kind: required date
    到款金额 {MONEY}, -- kind: required amount not zero
    流水号 INTEGER,
    CzyDh VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_DG代管经费到款记录_编号 ON DG代管经费到款记录 (到款记录编号);
CREATE INDEX ix_DG代管经费到款记录_流水号 ON DG代管经费到款记录 (流水号);
CREATE INDEX ix_DG代管经费到款记录_代管 ON DG代管经费到款记录 (代管编号, 到款日期);
CREATE INDEX ix_DG代管经费到款记录_日期 ON DG代管经费到款记录 (到款日期);

-- A managed fund receipt split over the fund's plan subjects.
-- rows under: DG代管经费到款记录 by 到款记录编号
CREATE TABLE DG代管经费到款记录明细 (
    ID {ID},
    到款记录编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费名称 VARCHAR(200),
    计划 {MONEY},
    已到位 {MONEY},
    到位金额 {MONEY},
    CZYDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_DG代管经费到款记录明细_编号 ON DG代管经费到款记录明细 (到款记录编号);

-- School funds of one fund category and funding item of the started annual
-- plan (计划编号) given to a research project.
CREATE TABLE KT课题划拨记录 (
    ID {ID},
    划拨记录编号 VARCHAR(30) NOT NULL,
    计划编号 VARCHAR(50),
    课题编号 VARCHAR(30) NOT NULL,
    经费类别 VARCHAR(20),
    经费类别名称 VARCHAR(100),
    经费编号 VARCHAR(30),
    经费名称 VARCHAR(200),
    划拨日期 {DATETIME},
    划拨金额 {MONEY},
    流水号 INTEGER,
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_KT课题划拨记录_编号 ON KT课题划拨记录 (划拨记录编号);
CREATE INDEX ix_KT课题划拨记录_流水号 ON KT课题划拨记录 (流水号);
CREATE INDEX ix_KT课题划拨记录_课题 ON KT课题划拨记录 (课题编号, 划拨日期);
CREATE INDEX ix_KT课题划拨记录_类别经费 ON KT课题划拨记录 (经费类别, 经费编号, 划拨日期);

-- An allocation split over the project's plan subjects.
-- rows under: KT课题划拨记录 by 划拨记录编号
CREATE TABLE KT课题划拨记录明细 (
    ID {ID},
    划拨记录编号 VARCHAR(30) NOT NULL,
    经费代号 VARCHAR(30),
    经费名称 VARCHAR(200),
    计划 {MONEY},
    累计划拨金额 {MONEY},
    金额 {MONEY},
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_KT课题划拨记录明细_编号 ON KT课题划拨记录明细 (划拨记录编号);
