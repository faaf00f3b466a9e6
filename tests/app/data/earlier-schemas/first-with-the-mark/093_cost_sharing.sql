-- The cost sharing of a reimbursement form: one sheet per shared form and
-- one row per sharing department. Other programs write them; this system
-- only reads them. 分摊方式 "按数量分摊" makes 分摊比例 a quantity, any
-- other method a percentage. The form view names 分摊说明 without a table,
-- so no table it joins may carry a column of that name.
CREATE TABLE 分摊单表 (
    ID {ID},
    分摊单编号 VARCHAR(30) NOT NULL,
    报销单ID INTEGER NOT NULL,
    分摊方式 VARCHAR(20),
    分摊说明 {TEXT},
    CzyDH VARCHAR(20),
    updatedate {DATETIME}
);
CREATE UNIQUE INDEX ux_分摊单表_分摊单编号 ON 分摊单表 (分摊单编号);
CREATE INDEX ix_分摊单表_报销单 ON 分摊单表 (报销单ID);

CREATE TABLE 分摊单明细表 (
    ID {ID},
    分摊单编号 VARCHAR(30) NOT NULL,
    部门编号 VARCHAR(20),
    分摊比例 NUMERIC(19,4),
    分摊金额 {MONEY}
);
CREATE INDEX ix_分摊单明细表_分摊单 ON 分摊单明细表 (分摊单编号);

-- The department lists of forms by form date (status query, paid-forms list).
CREATE INDEX ix_报销单表_部门日期 ON 报销单表 (部门代号, 报销日期);
