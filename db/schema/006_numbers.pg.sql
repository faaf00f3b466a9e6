-- Writes the next free number into one row, under the lock of the numbers of
-- its table (the lock of the transaction that the program takes for them,
-- keys 锁 and 表锁), in one call: a workstation holds the lock from here to
-- its commit, and a lock taken and numbers read and written statement by
-- statement from the workstation kept every other one waiting for each
-- answer to cross the network and for the workstation to send the next.
-- Each statement below reads the table as committed when it starts, so the
-- largest number is read after the lock is held.
-- 表, 编号列, 流水号列 and 键列 are the program's own table and column names,
-- never a user's text. The number is 前缀 and the running number with at
-- least 位数 digits; one that another program wrote without its running
-- number is stepped over. NULL when the row 键 is not there. The row it
-- numbers is told to this program's session as the watch tells every row a
-- function changes (tessaly.watch "all" while it runs: 008_row_watch.pg.sql).
CREATE FUNCTION fu_写入编号(锁 integer, 表锁 integer, 表 text, 编号列 text, 流水号列 text, 键列 text, 键 bigint,
                            前缀 text, 位数 integer) RETURNS bigint AS $$
DECLARE
    n bigint;
    t text;
    written integer;
    watch text := current_setting('tessaly.watch', true);
BEGIN
    IF watch = 'on' THEN
        PERFORM set_config('tessaly.watch', 'all', true);
    END IF;
    PERFORM pg_advisory_xact_lock(锁, 表锁);
    EXECUTE format('SELECT COALESCE(MAX(%s), 0) + 1 FROM %s', 流水号列, 表) INTO n;
    LOOP
        t := 前缀 || lpad(n::text, greatest(位数, length(n::text)), '0');
        EXECUTE format('UPDATE %1$s SET %2$s = $1, %3$s = $2 WHERE %4$s = $3 AND NOT EXISTS (SELECT 1 FROM %1$s WHERE %2$s = $1)',
                       表, 编号列, 流水号列, 键列)
            USING t, n, 键;
        GET DIAGNOSTICS written = ROW_COUNT;
        EXIT WHEN written = 1;
        EXECUTE format('SELECT COUNT(*) FROM %s WHERE %s = $1', 表, 键列) USING 键 INTO written;
        IF written = 0 THEN
            n := NULL;
            EXIT;
        END IF;
        n := n + 1;
    END LOOP;
    IF watch = 'on' THEN
        PERFORM set_config('tessaly.watch', 'on', true);
    END IF;
    RETURN n;
END
$$ LANGUAGE plpgsql;

-- Writes the number of a row inserted under a provisional number when its
-- transaction commits (a constraint trigger deferred to the commit calls it
-- on the tables that number their rows so). The program asks for it with
-- the transaction's setting tessaly.编号于提交_<table>, "锁|表锁|编号列|
-- 流水号列|键列|前缀|位数" (fu_写入编号's arguments); a row inserted without
-- it is left as it is. The lock of the table's numbers is then held by the
-- server alone, from here to the end of the commit: a workstation that took
-- it before sending its commit kept every other one waiting for its turn on
-- a busy machine between the two.
CREATE FUNCTION tf_编号于提交() RETURNS trigger AS $$
DECLARE
    asked text := current_setting('tessaly.编号于提交_' || TG_TABLE_NAME, true);
    p text[];
BEGIN
    IF asked IS NULL OR asked = '' THEN
        RETURN NULL;
    END IF;
    p := string_to_array(asked, '|');
    PERFORM fu_写入编号(p[1]::integer, p[2]::integer, TG_TABLE_NAME, p[3], p[4], p[5],
                        (to_jsonb(NEW) ->> lower(p[5]))::bigint, p[6], p[7]::integer);
    RETURN NULL;
END
$$ LANGUAGE plpgsql;
