-- The watch of the rows a session of this program changes beside those its
-- statements return (src/platform/db/HeldRows.h): a row changed by a
-- trigger, a foreign key's action or a function that writes is told to the
-- session as it is changed, by a notice of its own code (TSROW) that the
-- session reads with the statement's answer: the table, what was done (I, U,
-- D, T), the row's identity (its identity column, named first among the
-- trigger's arguments, or its whole row where that is empty), and of a row
-- added or changed its new values of the columns the other arguments name
-- (those it stands under records by, and is named by), each quoted as a
-- literal. Only a session whose setting tessaly.watch asks for it is told
-- anything: "on" for the rows changed inside a trigger (a trigger of the
-- table's, or a foreign key's action), "all" for every row (set by a
-- function that writes, for as long as it runs). Other programs sharing the
-- database never set it: for them the trigger is never called and costs
-- the test of its condition.
-- The triggers that call it, one for the rows and one for TRUNCATE on each
-- table that holds records, are made from the schema's tables
-- (src/platform/db/RowWatch.h), named after what they say.
CREATE FUNCTION tw_行变动() RETURNS trigger AS $$
DECLARE
    行 record;
    标识 text;
    值 text := '';
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        RAISE INFO USING ERRCODE = 'TSROW', MESSAGE = '', DETAIL = 'T', TABLE = TG_TABLE_NAME;
        RETURN NULL;
    END IF;
    IF TG_OP = 'INSERT' THEN
        行 := NEW;
    ELSE
        行 := OLD;
    END IF;
    IF TG_ARGV[0] = '' THEN
        EXECUTE format('SELECT concat_ws(chr(31), %s) FROM (SELECT ($1).*) AS r',
                       (SELECT string_agg(format('COALESCE(CAST(r.%I AS text), chr(30))', a.attname), ', ' ORDER BY a.attnum)
                        FROM pg_attribute a WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped))
            INTO 标识 USING 行;
    ELSE
        标识 := to_jsonb(行) ->> lower(TG_ARGV[0]);
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        FOR i IN 1 .. TG_NARGS - 1 LOOP
            值 := 值 || CASE WHEN i > 1 THEN ',' ELSE '' END || quote_nullable(to_jsonb(NEW) ->> lower(TG_ARGV[i]));
        END LOOP;
    END IF;
    RAISE INFO USING ERRCODE = 'TSROW', MESSAGE = COALESCE(标识, ''), DETAIL = left(TG_OP, 1), HINT = 值,
                     TABLE = TG_TABLE_NAME;
    RETURN NULL;
END
$$ LANGUAGE plpgsql;
