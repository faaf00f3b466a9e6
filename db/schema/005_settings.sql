-- Settings of the whole installation, shared by every workstation and written
-- only by `tessaly-admin` (the superuser's password hash, for one): no user of
-- a workstation can change them by editing a file of his own.

-- not a record: settings of the installation, each a key and its value written whole by the admin tool
CREATE TABLE 系统设置 (
    设置项 VARCHAR(60) NOT NULL PRIMARY KEY,
    设置值 {TEXT}
);

-- The mark of a database this system made: the program upgrades only a
-- database that carries it, never another program's file it was pointed at.
INSERT INTO 系统设置 (设置项, 设置值) VALUES ('数据库', 'Tessaly');
