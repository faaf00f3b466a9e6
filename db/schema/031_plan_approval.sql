-- Department plans on their way through approval, their numbering, and the
-- last comparison of two plans.

-- One approver (a department and a post) of a department plan: pending while
-- 审核日期 is empty, agreed when it is set and 是否通过 = 1, refused when it
-- is set and 是否通过 = 0. Every row carries the 环节序号 of its step on the
-- plan's path; a sequential plan holds one pending row at a time, a parallel
-- plan one per step from its submission on. No operation deletes a row.
-- rows under: 预算计划 by 计划编码 = 计划编号
CREATE TABLE 预算计划审批 (
    ID {ID},
    计划编码 VARCHAR(50) NOT NULL,
    环节序号 INTEGER,
    部门代号 VARCHAR(20),
    岗位代号 VARCHAR(20),
    审批记录 VARCHAR(2000),
    是否通过 INTEGER NOT NULL DEFAULT 0,
    审核日期 {DATETIME},
    updatedate {DATETIME},
    czydh VARCHAR(20)
);
-- A plan's rows in step order (the approvals grid, the step found by a
-- decision).
CREATE INDEX ix_预算计划审批_计划 ON 预算计划审批 (计划编码, 环节序号);
-- A post's in-tray: the pending rows of one department and post.
CREATE INDEX ix_预算计划审批_岗位 ON 预算计划审批 (部门代号, 岗位代号, 审核日期);

-- The running number of department plans, one row per year, plan word and
-- department: the last number given out. No window shows it: a write that
-- gives out a number locks its row for update.
-- rows under: 职能部门new by 部门代号 = 职能部门编号
CREATE TABLE 预算流水号 (
    ID {ID},
    年 INTEGER NOT NULL,
    计划字 VARCHAR(10) NOT NULL,
    部门代号 VARCHAR(20) NOT NULL,
    流水号 INTEGER NOT NULL
);
CREATE UNIQUE INDEX ux_预算流水号_键 ON 预算流水号 (年, 计划字, 部门代号);

-- The lines of the two plans of the last comparison, for the subjects they
-- share; refilled whole by every comparison.
-- not a record: a result refilled whole by every comparison
CREATE TABLE 预算比较结果表 (
    计划编号 VARCHAR(50),
    科目代码 VARCHAR(30),
    年度预算总额 {MONEY},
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
    备注 VARCHAR(1000)
);

-- A plan line's subject name is looked up in its own system's rows.
CREATE INDEX ix_预算体系明细表_体系科目 ON 预算体系明细表 (体系ID, 明细科目代号);
