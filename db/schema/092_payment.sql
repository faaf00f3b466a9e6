-- Payment sheets of the cashier: one row per confirmation, numbered
-- "现金-" + year + "-" + six digits or "网上银行-" + year + "-" + five
-- digits. 流水号 counts per 支付方式 and per year of 支付日期; the unique
-- index keeps two workstations from writing one number. 金额 is the sum of
-- the sheet's lines.
-- not a record: a payment sheet is written once, whole, by the confirmation that makes it, and never changed
CREATE TABLE 报销支付确认单 (
    ID {ID},
    报销支付单编号 VARCHAR(30) NOT NULL,
    流水号 INTEGER NOT NULL,
    支付日期 {DATETIME},
    确认人 VARCHAR(50),
    支付方式 VARCHAR(20),
    金额 {MONEY}
);
CREATE UNIQUE INDEX ux_报销支付确认单_编号 ON 报销支付确认单 (报销支付单编号);
-- The sheets of a method by date, with 流水号 read from the index alone:
-- the next sheet number is the largest of the method's year.
CREATE INDEX ix_报销支付确认单_方式日期流水号 ON 报销支付确认单 (支付方式, 支付日期, 流水号);
-- Retired: the same without 流水号, which the index above serves.
DROP INDEX IF EXISTS ix_报销支付确认单_方式日期;
CREATE INDEX ix_报销支付确认单_日期 ON 报销支付确认单 (支付日期);

-- One line per paid form. 凭证编号 holds the paid form's 报销单编号 (not a
-- voucher number): the bank list files and the sheets browser join it back
-- to 报销单表.报销单编号. Cash lines carry the reimburser's card and name,
-- online-bank lines the payee's bank, account and organisation. 支票号码 and
-- 用途 belong to cheque sheets, which other programs write.
-- rows under: 报销支付确认单 by 报销支付单编号
CREATE TABLE 报销支付确认清单 (
    ID {ID},
    报销支付单编号 VARCHAR(30) NOT NULL,
    凭证编号 VARCHAR(30),
    银行 VARCHAR(100),
    卡号 VARCHAR(50),
    姓名 VARCHAR(50),
    单位 VARCHAR(200),
    金额 {MONEY},
    支票号码 VARCHAR(50),
    用途 VARCHAR(200)
);
CREATE INDEX ix_报销支付确认清单_单 ON 报销支付确认清单 (报销支付单编号);
CREATE INDEX ix_报销支付确认清单_凭证 ON 报销支付确认清单 (凭证编号);

-- The forms waiting for the cashier have an index of their own in each
-- database (092_payment_pending.*.sql).
-- Retired: the first index of unpaid forms, replaced by those.
DROP INDEX IF EXISTS ix_报销单表_待支付;
