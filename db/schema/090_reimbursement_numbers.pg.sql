-- A new form saved under a provisional number (db::provisionalNumber: "~"
-- and hex digits) takes its number when its transaction commits
-- (tf_编号于提交, 006_numbers.pg.sql).
CREATE CONSTRAINT TRIGGER tr_报销单表_编号于提交 AFTER INSERT ON 报销单表 DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW WHEN (NEW.流水号 IS NULL AND NEW.报销单编号 LIKE '~%') EXECUTE FUNCTION tf_编号于提交();
