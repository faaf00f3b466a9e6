-- Organisation and privilege tables. The system reads them and writes none of
-- them: they are kept by the programs that share the database (and filled by
-- `tessaly-admin demo` for a demonstration).

CREATE TABLE 员工档案 (
    ID {ID},
    工号 VARCHAR(20) NOT NULL,
    姓名 VARCHAR(50) NOT NULL,
    帐号密码 VARCHAR(200),
    离职日期 {DATETIME}
);
CREATE UNIQUE INDEX ux_员工档案_工号 ON 员工档案 (工号);

CREATE TABLE 职能部门类别 (
    ID INTEGER,
    部门类别代号 VARCHAR(20) NOT NULL PRIMARY KEY,
    部门类别名称 VARCHAR(50) NOT NULL
);

CREATE TABLE 职能部门new (
    职能部门编号 VARCHAR(20) NOT NULL PRIMARY KEY,
    职能部门名称 VARCHAR(100) NOT NULL,
    职能部门类别代号 VARCHAR(20),
    终止日期 {DATETIME},
    显示协调位置 INTEGER,
    职能部门ID INTEGER,
    发票领用 INTEGER DEFAULT 0,
    帐号 VARCHAR(50)
);

CREATE TABLE 上级部门new (
    职能部门编号 VARCHAR(20) NOT NULL,
    上级部门编号 VARCHAR(20) NOT NULL,
    起始日期 {DATETIME},
    终止日期 {DATETIME}
);
CREATE INDEX ix_上级部门new_部门 ON 上级部门new (职能部门编号);

CREATE TABLE 岗位类别 (
    岗位类别编号 VARCHAR(20) NOT NULL PRIMARY KEY,
    岗位类别名称 VARCHAR(50) NOT NULL
);

CREATE TABLE 岗位信息new (
    岗位代号 VARCHAR(20) NOT NULL PRIMARY KEY,
    岗位名称 VARCHAR(100) NOT NULL,
    职能部门代号 VARCHAR(20),
    岗位类别代号 VARCHAR(20),
    工号 VARCHAR(20),
    起始日期 {DATETIME},
    终止日期 {DATETIME},
    主要职责 {TEXT},
    备注 {TEXT}
);
CREATE INDEX ix_岗位信息new_部门 ON 岗位信息new (职能部门代号);
CREATE INDEX ix_岗位信息new_工号 ON 岗位信息new (工号);

CREATE TABLE 岗位员工new (
    员工代号 VARCHAR(20) NOT NULL,
    岗位代号 VARCHAR(20) NOT NULL,
    主要岗位 INTEGER DEFAULT 0,
    入岗日期 {DATETIME},
    离岗日期 {DATETIME}
);
CREATE INDEX ix_岗位员工new_员工 ON 岗位员工new (员工代号);

CREATE TABLE GroupPrivilege (
    GroupID VARCHAR(20) NOT NULL,
    FormName VARCHAR(100) NOT NULL,
    Popedom INTEGER DEFAULT 0
);
CREATE INDEX ix_GroupPrivilege_GroupID ON GroupPrivilege (GroupID);

CREATE TABLE 岗位权限设置 (
    ID {ID},
    组代号 VARCHAR(20) NOT NULL,
    岗位代号 VARCHAR(20) NOT NULL,
    授权 INTEGER DEFAULT 0
);

CREATE TABLE 专项审核权限表 (
    ID {ID},
    类型 VARCHAR(20) NOT NULL,
    部门代号 VARCHAR(20) NOT NULL,
    岗位代号 VARCHAR(20)
);
