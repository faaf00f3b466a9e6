-- The employee archive: work history, education and relations (one row per
-- entry, keyed by ID), the employee's photo (one row per employee) and the
-- entries of the edit lists.

-- rows under: 员工档案 by 工号
CREATE TABLE 工作经历new (
    ID {ID},
    工号 VARCHAR(20) NOT NULL,
    工作时间 {TEXT},
    职位描述 {TEXT},
    公司名称 {TEXT},
    离职原因 {TEXT},
    证明人 {TEXT},
    updatedate {DATETIME}
);
CREATE INDEX ix_工作经历new_工号 ON 工作经历new (工号);

-- rows under: 员工档案 by 工号
CREATE TABLE 教育经历new (
    ID {ID},
    工号 VARCHAR(20) NOT NULL,
    学习时间 {TEXT},
    毕业学校 {TEXT},
    专业 {TEXT},
    学历 {TEXT},
    updatedate {DATETIME}
);
CREATE INDEX ix_教育经历new_工号 ON 教育经历new (工号);

-- rows under: 员工档案 by 工号
CREATE TABLE 社会关系new (
    ID {ID},
    工号 VARCHAR(20) NOT NULL,
    姓名 {TEXT},
    关系 {TEXT},
    职业 {TEXT},
    工作单位 {TEXT},
    家庭地址 {TEXT},
    联系电话 {TEXT},
    updatedate {DATETIME}
);
CREATE INDEX ix_社会关系new_工号 ON 社会关系new (工号);

-- At most one photo per employee: replacing it deletes and inserts in one
-- transaction, and the index keeps two workstations from both inserting.
-- rows under: 员工档案 by 工号
CREATE TABLE 员工照片 (
    ID {ID},
    工号 VARCHAR(20) NOT NULL,
    照片 {BLOB}
);
CREATE UNIQUE INDEX ux_员工照片_工号 ON 员工照片 (工号);

CREATE TABLE 编辑列表信息 (
    ID {ID},
    NewAdd_Text {TEXT},
    Index_Text {TEXT}
);
