-- One row for every log-on handed over on the command line that a
-- workstation accepted (the administrator's switch in 系统设置 on): who, at
-- which post, when by the server's clock, from which machine and account of
-- it; on PostgreSQL also the address and the role the server saw. The
-- administrator reads it with `tessaly-admin hand-overs`. On PostgreSQL the
-- workstations' own role may only add rows to it, neither read nor change
-- them (tessaly-admin workstation-role).
-- not a record: a log, each row written once by the hand-over it records and never changed
CREATE TABLE 命令行登录记录 (
    ID {ID},
    登录时间 {DATETIME} NOT NULL,
    员工代号 VARCHAR(20) NOT NULL,
    姓名 VARCHAR(50),
    职能部门代号 VARCHAR(20),
    职能部门名称 VARCHAR(100),
    岗位代号 VARCHAR(20),
    岗位名称 VARCHAR(100),
    机器名 VARCHAR(100),
    系统帐户 VARCHAR(100),
    客户端地址 VARCHAR(60),
    数据库角色 VARCHAR(100)
);
CREATE INDEX ix_命令行登录记录_时间 ON 命令行登录记录 (登录时间);
