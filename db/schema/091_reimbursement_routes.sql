-- The approval routes of school-funds reimbursements: templates per fund
-- category and amount band, each with its ordered steps (a department and
-- one of its posts). Submission copies the steps of the one live template
-- whose band takes the form's largest line into the form's own route.

-- One row per template. 路径编号 is "B" + 流水号 with at least four digits.
-- A bound of 0 is no bound: the band takes M when (金额下限 = 0 or
-- 金额下限 <= M) and (金额上限 = 0 or M < 金额上限). Live templates of one
-- category have bands that do not overlap. 终止日期 set = ended: listed
-- nowhere and never routing a new form.
CREATE TABLE 经费报销路径设置 (
    ID {ID},
    路径编号 VARCHAR(20) NOT NULL,
    流水号 INTEGER NOT NULL,
    路径名称 VARCHAR(100) NOT NULL,
    经费类别编号 VARCHAR(20) NOT NULL,
    金额下限 {MONEY} NOT NULL DEFAULT 0,
    金额上限 {MONEY} NOT NULL DEFAULT 0,
    开始日期 {DATETIME},
    终止日期 {DATETIME},
    备注 {TEXT},
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE UNIQUE INDEX ux_经费报销路径设置_路径编号 ON 经费报销路径设置 (路径编号);
CREATE INDEX ix_经费报销路径设置_流水号 ON 经费报销路径设置 (流水号);
CREATE INDEX ix_经费报销路径设置_类别 ON 经费报销路径设置 (经费类别编号);

-- The steps of a template in 序 order (1 for the first). Rows with 终止日期
-- set are ignored everywhere.
-- rows under: 经费报销路径设置 by 路径编号
CREATE TABLE 经费报销审批路径详细 (
    ID {ID},
    路径编号 VARCHAR(20) NOT NULL,
    序 INTEGER NOT NULL,
    部门 VARCHAR(20) NOT NULL,
    岗位 VARCHAR(20) NOT NULL,
    开始日期 {DATETIME},
    终止日期 {DATETIME},
    CzyDH VARCHAR(20),
    UpdateDate {DATETIME}
);
CREATE INDEX ix_经费报销审批路径详细_路径 ON 经费报销审批路径详细 (路径编号, 序);
