-- The bytes of the files attached to contracts stand last in their rows in
-- a new database on both databases; change 006 moved them on SQLite only,
-- so that a PostgreSQL database an earlier build made kept them before who
-- stored the file and when. They move to the end there too, every file
-- kept as it is: an upgraded database has the columns of a new one, in its
-- order.
ALTER TABLE 合同附件 ALTER COLUMN 附件 MOVE LAST;
ALTER TABLE 合同信息附件 ALTER COLUMN 附件 MOVE LAST;
