-- Property-fee tables. Other programs that share the database fill them; this
-- program reads them for the economic indicators and only ever clears the
-- refund marks of WYZJ when the refund form is voided.

-- Management offices. The codes are numbers.
CREATE TABLE 设置管理处 (
    GYD_DH INTEGER NOT NULL PRIMARY KEY,
    Gyd_name VARCHAR(100),
    对应部门代号 VARCHAR(20)
);

-- Buildings, each in the charge of one management office.
CREATE TABLE 楼表 (
    L_ID BIGINT NOT NULL PRIMARY KEY,
    管理处 INTEGER
);
CREATE INDEX ix_楼表_管理处 ON 楼表 (管理处);

-- Rooms, each in one building.
CREATE TABLE 室表 (
    S_ID BIGINT NOT NULL PRIMARY KEY,
    L_ID BIGINT
);

-- Owner accounts (households), each for one room.
CREATE TABLE 业主表 (
    ZH_ID BIGINT NOT NULL PRIMARY KEY,
    S_ID BIGINT
);

-- One fee charge of a household for one month. ZJ_CNY is the month as six
-- digits (YYYYMM), compared as text; ZJ_LX the fee type ("01", "02", "03");
-- ZJ_SKRQ the day it was collected, NULL while outstanding. A refunded charge
-- carries the refund form's number in 退款凭证编号 and the three refund dates.
-- not a record: the fee system's charges, which no window of this system reads and writes back; a form's reversal only clears the refund stamps its voucher left on them, under the form it holds
CREATE TABLE WYZJ (
    ZH_ID BIGINT,
    ZJ_CNY VARCHAR(6),
    ZJ_JE {MONEY},
    ZJ_LX VARCHAR(50),
    ZJ_SKRQ {DATETIME},
    退款凭证编号 VARCHAR(50),
    ZJ_Jzrq {DATETIME},
    ZJ_Tzrq {DATETIME},
    ZJ_Tkrq {DATETIME},
    updatedate {DATETIME}
);
CREATE INDEX ix_WYZJ_ZH_ID ON WYZJ (ZH_ID);
CREATE INDEX ix_WYZJ_退款凭证编号 ON WYZJ (退款凭证编号);
