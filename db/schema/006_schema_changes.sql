-- The numbered changes of db/changes that the database holds: a new database
-- all of those its build knew, since the schema files already give their
-- shape; an upgraded one each change as the upgrade applied it or found it
-- made. The upgrade runs only the changes not recorded here.
-- not a record: the record of the schema changes an upgrade applied
CREATE TABLE 结构变更 (
    变更号 INTEGER NOT NULL PRIMARY KEY,
    名称 VARCHAR(200) NOT NULL,
    应用日期 {DATETIME}
);
