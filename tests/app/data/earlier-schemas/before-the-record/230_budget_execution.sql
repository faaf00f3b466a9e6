-- Applied after the plan (030), reimbursement (090) and property-fee (220)
-- tables it indexes.

-- The economic indicators follow each fee charge of an office up through
-- its household, room and building; these two steps are taken by key from
-- the building down, so that an office's charges are found without reading
-- every household.
CREATE INDEX ix_室表_L_ID ON 室表 (L_ID);
CREATE INDEX ix_业主表_S_ID ON 业主表 (S_ID);
-- A household's charges with every column the indicator sums read, so that
-- they are summed from the index alone.
CREATE INDEX ix_WYZJ_户费 ON WYZJ (ZH_ID, ZJ_LX, ZJ_CNY, ZJ_SKRQ, ZJ_JE);

-- The execution analyses sum a department's forms of one year by the day
-- they were submitted, with the state columns that decide whether a form
-- counts, read from the index alone.
CREATE INDEX ix_报销单表_部门报批状态 ON 报销单表 (部门代号, 报批日期, 审批通过, 审批日期, 作废日期, 出纳退回, 报销单类型, 报销单ID);

-- The department's personnel cost of a year, with subject and amount.
CREATE INDEX ix_人事费用_部门日期科目 ON 人事费用 (预算部门, 日期, 预算, 预算科目, 金额);
