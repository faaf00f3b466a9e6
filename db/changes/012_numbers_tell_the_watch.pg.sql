-- fu_写入编号 tells this program's session the row it numbers (the watch of
-- 008_row_watch.pg.sql): made again, as the schema file makes it now.
DROP FUNCTION IF EXISTS fu_写入编号(integer, integer, text, text, text, text, bigint, text, integer);
