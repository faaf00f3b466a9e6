-- Approval paths of budget adjustments: each belongs to a budget system by
-- its 体系编号, applies to a band of the profit adjustment amount (下限 to
-- 上限, yuan) and to one subject category (a 预算调整科目类别.科目类别, or
-- "全部科目"). 审批路径编号 is unique over all systems; 终止日期 ends a path
-- without removing it.
-- rows under: 预算体系索引 by 体系编号
CREATE TABLE 预算调整审批路径设置 (
    ID {ID},
    审批路径编号 VARCHAR(30) NOT NULL,
    审批路径名称 VARCHAR(100) NOT NULL,
    上限 {MONEY} NOT NULL,
    下限 {MONEY} NOT NULL,
    说明 VARCHAR(1000),
    设置日期 {DATETIME},
    终止日期 {DATETIME},
    体系编号 VARCHAR(30) NOT NULL,
    科目类别 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX ux_预算调整审批路径设置_编号 ON 预算调整审批路径设置 (审批路径编号);
CREATE INDEX ix_预算调整审批路径设置_体系 ON 预算调整审批路径设置 (体系编号);

-- The steps of an adjustment path, numbered 1..n by 审批序号 under the
-- path's number; a number is one step's, as on a plan's path.
-- rows under: 预算调整审批路径设置 by 审批路径编号, 预算体系索引 via 预算调整审批路径设置
CREATE TABLE 预算调整审批路径 (
    ID {ID},
    审批路径编号 VARCHAR(30) NOT NULL,
    审批序号 INTEGER NOT NULL,
    部门编号 VARCHAR(20),
    岗位编号 VARCHAR(20)
);
DROP INDEX IF EXISTS ix_预算调整审批路径_路径;
CREATE UNIQUE INDEX ux_预算调整审批路径_序号 ON 预算调整审批路径 (审批路径编号, 审批序号);

-- The subject categories an adjustment path may apply to; paths name a
-- category by its text.
CREATE TABLE 预算调整科目类别 (
    ID {ID},
    科目类别 VARCHAR(50) NOT NULL,
    说明 VARCHAR(200)
);
CREATE UNIQUE INDEX ux_预算调整科目类别_科目类别 ON 预算调整科目类别 (科目类别);
