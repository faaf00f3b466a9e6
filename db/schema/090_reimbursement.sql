-- Reimbursement forms: the header with its life-cycle columns, its lines by
-- finance subject, the receipts of a line, and the route frozen into the
-- form at submission.

-- The form header, numbered "BX" + year + "-" + 流水号 (six digits or
-- more; 流水号 runs over the whole table). The state is read from the
-- columns: 作废日期 set = voided; 报批日期 empty = not submitted;
-- 审批日期 empty = under review; else 审批通过 tells approved or rejected.
-- Payment: 报销支付单编号 set = paid, 出纳退回 = 1 = returned by the
-- cashier. 报销单类别 names the fund kind and 经费类别 the fund within it
-- (category code, 专项编号, 课题编号, quota 编号 or 代管编号).
-- 报销单类型, 制单人, 银行卡种类, 相关签报 and 合同编号 are filled by
-- other programs sharing the database. The analyses name 报销单类型,
-- 报销类型, 报销费用类别 and 制单人 without a table in joins of header and
-- lines, so each stands in exactly one of the two tables: the first and the
-- last here, the other two in 报销单明细.
CREATE TABLE 报销单表 (
    报销单ID {ID},
    报销单编号 VARCHAR(30) NOT NULL,
    流水号 INTEGER,
    部门代号 VARCHAR(20),
    报销单类别 VARCHAR(20),
    经费类别 VARCHAR(30),
    报销日期 {DATETIME}, -- kind: required date
    摘要 {TEXT},
    金额 {MONEY},
    付款方式 VARCHAR(20),
    发卡银行 VARCHAR(100),
    银行卡号 VARCHAR(50),
    对方单位名称 VARCHAR(200),
    对方帐号 VARCHAR(50),
    对方银行 VARCHAR(100),
    报销人姓名 VARCHAR(50),
    报销人 VARCHAR(20),
    CzyDH VARCHAR(20),
    updatedate {DATETIME},
    报批日期 {DATETIME},
    提交审批日期 {DATETIME},
    审批日期 {DATETIME},
    -- pending and payable lists select 0, so a new form must hold 0
    审批通过 INTEGER NOT NULL DEFAULT 0,
    作废日期 {DATETIME},
    报销单来源 VARCHAR(20),
    报销单类型 VARCHAR(20),
    对应编号 VARCHAR(50),
    对应ID INTEGER,
    报销支付单编号 VARCHAR(30),
    财务支付确认日期 {DATETIME},
    出纳退回 INTEGER NOT NULL DEFAULT 0,
    出纳退回日期 {DATETIME},
    出纳 VARCHAR(50),
    出纳退回原因 {TEXT},
    凭证编号 VARCHAR(30),
    凭证流水号 INTEGER,
    凭证打印日期 {DATETIME},
    银行卡种类 VARCHAR(50),
    相关签报 VARCHAR(50),
    合同编号 VARCHAR(50),
    制单人 VARCHAR(50)
);
CREATE UNIQUE INDEX ux_报销单表_报销单编号 ON 报销单表 (报销单编号);
-- The accounting voucher number "o" + YYYYMM + 凭证流水号, one per form
-- (empty until the cashier numbers the form).
CREATE UNIQUE INDEX ux_报销单表_凭证编号 ON 报销单表 (凭证编号);
-- The running numbers of forms and vouchers: the next one is the largest
-- plus one, read under the number's lock from these indexes (a scan would
-- hold every other workstation's save for its length).
CREATE INDEX ix_报销单表_流水号 ON 报销单表 (流水号);
CREATE INDEX ix_报销单表_凭证流水号 ON 报销单表 (凭证流水号);
CREATE INDEX ix_报销单表_经费 ON 报销单表 (报销单类别, 经费类别);
CREATE INDEX ix_报销单表_部门报批 ON 报销单表 (部门代号, 报批日期);
CREATE INDEX ix_报销单表_报批日期 ON 报销单表 (报批日期);
CREATE INDEX ix_报销单表_报销人 ON 报销单表 (报销人);
-- Paid forms only: the unpaid ones are found through the pending index, and
-- a planner that took this index for "not paid" would read every one of them.
CREATE INDEX ix_报销单表_已付 ON 报销单表 (报销支付单编号) WHERE 报销支付单编号 IS NOT NULL;
-- Retired: the full index on 报销支付单编号, replaced by ix_报销单表_已付 above
-- and the pending index (092_payment_pending.*.sql).
DROP INDEX IF EXISTS ix_报销单表_支付单;

-- The lines of a form, one finance subject (科目代号) each; listed in the
-- order stored (ascending ID). 报销类型 is the kind word of the line's
-- subject (预算, 非预算, 冲成本, 向公司借款 or 其他) and 报销费用类别 the
-- subject's 费用类别; the budget analyses and the contract budget check
-- count only lines whose 报销类型 is filled. Other programs fill them too,
-- and what they wrote is kept.
-- rows under: 报销单表 by 报销单ID
CREATE TABLE 报销单明细 (
    ID {ID},
    报销单ID INTEGER NOT NULL,
    摘要 {TEXT},
    科目代号 VARCHAR(30),
    金额 {MONEY},
    报销类型 VARCHAR(20),
    报销费用类别 VARCHAR(50),
    CzyDH VARCHAR(20),
    updatedate {DATETIME}
);
CREATE INDEX ix_报销单明细_报销单 ON 报销单明细 (报销单ID);
CREATE INDEX ix_报销单明细_科目 ON 报销单明细 (科目代号);

-- Receipts and other attachments recorded against one line. 附件类型 is
-- "发票", "收据", "合同" or "其他"; 采购单编号 and 采购清单ID come from
-- the purchasing programs.
-- rows under: 报销单明细 by 报销单明细ID = ID
CREATE TABLE 报销附件 (
    ID {ID},
    报销单明细ID INTEGER NOT NULL,
    附件类型 VARCHAR(10),
    项目 VARCHAR(200),
    品名 VARCHAR(200),
    型号 VARCHAR(200),
    签报号 VARCHAR(50),
    数量 NUMERIC(19,4),
    单价 {MONEY},
    金额 {MONEY},
    附件数量 INTEGER DEFAULT 0,
    票据编号 VARCHAR(50),
    合同编号 VARCHAR(50),
    备注 {TEXT},
    出票单位 VARCHAR(200),
    采购单编号 VARCHAR(50),
    采购清单ID INTEGER,
    CzyDH VARCHAR(20),
    updatedate {DATETIME}
);
CREATE INDEX ix_报销附件_明细 ON 报销附件 (报销单明细ID);

-- The route of a submitted form, one row per step, written once at
-- submission and never changed. Step 0 is the first review (not on quota
-- forms); the step after n is the one with the next higher 审批环节序号.
-- rows under: 报销单表 by 报销单ID
CREATE TABLE 报销审批路径 (
    报销单ID INTEGER NOT NULL,
    部门代号 VARCHAR(20),
    岗位代号 VARCHAR(20),
    审批环节序号 INTEGER NOT NULL
);
CREATE INDEX ix_报销审批路径_报销单 ON 报销审批路径 (报销单ID, 审批环节序号);
CREATE INDEX ix_报销审批路径_岗位 ON 报销审批路径 (岗位代号);

-- The travel of a submitted form along its route: one row per step reached,
-- copied from 报销审批路径. A row is pending while 审批日期 is empty (the
-- in-tray lists pending rows by 岗位代号); a form has at most one pending
-- row, and a decided row is never written again. 同意: 1 agreed, 0 not
-- (meaningful once decided). 审批人 holds the approver's name; 姓名 is
-- filled by other programs and read by voucher printing.
-- rows under: 报销单表 by 报销单ID
CREATE TABLE 报销单审批 (
    ID {ID},
    报销单ID INTEGER NOT NULL,
    部门代号 VARCHAR(20),
    岗位代号 VARCHAR(20),
    审批环节序号 INTEGER NOT NULL,
    审批意见 {TEXT},
    同意 INTEGER NOT NULL DEFAULT 0,
    审批人 VARCHAR(50),
    审批日期 {DATETIME},
    CzyDH VARCHAR(20),
    updatedate {DATETIME},
    姓名 VARCHAR(50)
);
CREATE INDEX ix_报销单审批_报销单 ON 报销单审批 (报销单ID, 审批环节序号);
CREATE INDEX ix_报销单审批_岗位 ON 报销单审批 (岗位代号, 审批日期);

-- Each approver's common approval phrases, one row per phrase, owned by the
-- employee number in 员工编号; listed in the order of entry (ID).
CREATE TABLE 个性化设置 (
    ID {ID},
    员工编号 VARCHAR(20) NOT NULL,
    关联信息 {TEXT}
);
CREATE INDEX ix_个性化设置_员工 ON 个性化设置 (员工编号);

-- Employees' salary cards, filled by other programs that share the
-- database; entry proposes the first card of the user for cash payment.
CREATE TABLE 银行卡设置 (
    ID {ID},
    员工编号 VARCHAR(20) NOT NULL,
    银行 VARCHAR(100),
    卡号 VARCHAR(50)
);
CREATE INDEX ix_银行卡设置_员工编号 ON 银行卡设置 (员工编号);
