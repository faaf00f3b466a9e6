-- Keeps 经费使用月计 and 经费使用年计 (096_fund_use_totals.sql) equal to the
-- counted lines: every change of a line, or of a form's kind, fund, month or
-- whether it counts or was returned, takes out what the old row counted and
-- adds what the new one counts. A form's other changes (approval of a
-- pending form, payment) leave its totals alone.
-- The SQLite and PostgreSQL files say the same; change both together.
--
-- Here the triggers run once per statement over the rows it changed, summed
-- per totals row first: a totals row is written once per statement, not once
-- per line. Updated once per line, one transaction that inserts many lines of
-- one fund and month (an import, an upgrade) left a version of that row per
-- line for every later update to walk, and slowed with the square of them.

-- Retired: the triggers and functions that kept 经费使用月计 alone.
DROP TRIGGER IF EXISTS tr_经费使用_明细增删 ON 报销单明细;
DROP TRIGGER IF EXISTS tr_经费使用_明细改 ON 报销单明细;
DROP TRIGGER IF EXISTS tr_经费使用_报销单增删 ON 报销单表;
DROP TRIGGER IF EXISTS tr_经费使用_报销单改 ON 报销单表;
DROP FUNCTION IF EXISTS tf_经费使用_明细();
DROP FUNCTION IF EXISTS tf_经费使用_报销单();

-- Retired: the triggers and functions that ran once per line and per form.
DROP TRIGGER IF EXISTS tr_经费使用计_明细增删 ON 报销单明细;
DROP TRIGGER IF EXISTS tr_经费使用计_明细改 ON 报销单明细;
DROP TRIGGER IF EXISTS tr_经费使用计_报销单增删 ON 报销单表;
DROP TRIGGER IF EXISTS tr_经费使用计_报销单改 ON 报销单表;
DROP FUNCTION IF EXISTS tf_经费使用计_明细();
DROP FUNCTION IF EXISTS tf_经费使用计_报销单();

-- Adds signed amounts (units of 1/10000) to the totals: the kinds, funds,
-- subjects, months ("YYYYMM"), amounts and returned amounts of the rows,
-- summed first per totals row, written in the order of the key so that two
-- writers meet the rows in the same order; what sums to nothing writes
-- nothing. (PL/pgSQL keeps its statements planned from call to call.)
CREATE FUNCTION fu_经费使用合计_记入(text[], text[], text[], text[], bigint[], bigint[]) RETURNS void AS $$
BEGIN
    IF $1 IS NULL THEN
        RETURN;  -- no counted line
    END IF;
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT d.类别, d.经费, d.科目, d.月, SUM(d.额), SUM(d.退)
    FROM unnest($1, $2, $3, $4, $5, $6) AS d(类别, 经费, 科目, 月, 额, 退)
    GROUP BY d.类别, d.经费, d.科目, d.月 HAVING SUM(d.额) <> 0 OR SUM(d.退) <> 0
    ORDER BY d.类别, d.经费, d.月, d.科目
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
    SET 计入金额 = 经费使用月计.计入金额 + EXCLUDED.计入金额, 出纳退回金额 = 经费使用月计.出纳退回金额 + EXCLUDED.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT d.类别, d.经费, substr(d.月, 1, 4), SUM(d.额), SUM(d.退)
    FROM unnest($1, $2, $3, $4, $5, $6) AS d(类别, 经费, 科目, 月, 额, 退)
    GROUP BY d.类别, d.经费, substr(d.月, 1, 4) HAVING SUM(d.额) <> 0 OR SUM(d.退) <> 0
    ORDER BY 1, 2, 3
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
    SET 计入金额 = 经费使用年计.计入金额 + EXCLUDED.计入金额, 出纳退回金额 = 经费使用年计.出纳退回金额 + EXCLUDED.出纳退回金额;
END
$$ LANGUAGE plpgsql;

-- The lines a statement added or took away (the insert and delete triggers
-- both call them 变动明细), or of an update the lines as they were taken away
-- and as they are added: summed per form and subject, counted as their form
-- counts them now. A line an update left alone cancels out. A form not yet
-- submitted counts nothing, and its lines cost one statement here.
CREATE FUNCTION tf_经费使用合计_明细() RETURNS trigger AS $$
BEGIN
    IF TG_OP = 'UPDATE' THEN
        PERFORM fu_经费使用合计_记入(array_agg(f.报销单类别), array_agg(COALESCE(f.经费类别, '')), array_agg(l.科目),
                                     array_agg(to_char(f.报销日期, 'YYYYMM')), array_agg(l.units),
                                     array_agg(CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE l.units END))
        FROM (SELECT 报销单ID, COALESCE(科目代号, '') AS 科目, CAST(SUM(CAST(ROUND(COALESCE(金额, 0) * 10000) AS BIGINT)) AS BIGINT) AS units
              FROM (SELECT 报销单ID, 科目代号, -金额 AS 金额 FROM 旧明细 UNION ALL SELECT 报销单ID, 科目代号, 金额 FROM 变动明细) d
              GROUP BY 1, 2) l
        INNER JOIN 报销单表 f ON f.报销单ID = l.报销单ID
        WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1);
    ELSE
        PERFORM fu_经费使用合计_记入(array_agg(f.报销单类别), array_agg(COALESCE(f.经费类别, '')), array_agg(l.科目),
                                     array_agg(to_char(f.报销日期, 'YYYYMM')), array_agg(l.units),
                                     array_agg(CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE l.units END))
        FROM (SELECT 报销单ID, COALESCE(科目代号, '') AS 科目,
                     CASE TG_OP WHEN 'DELETE' THEN -1 ELSE 1 END * CAST(SUM(CAST(ROUND(COALESCE(金额, 0) * 10000) AS BIGINT)) AS BIGINT) AS units
              FROM 变动明细 GROUP BY 1, 2) l
        INNER JOIN 报销单表 f ON f.报销单ID = l.报销单ID
        WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1);
    END IF;
    RETURN NULL;
END
$$ LANGUAGE plpgsql;

-- The forms a statement added or took away (变动报销单 to the insert and
-- delete triggers), each with its lines; of an update only the forms whose
-- kind, fund, month, counting or return changed, taken away as they were and
-- added as they are. Approving a pending form or paying one moves no money
-- between totals and costs one statement here.
CREATE FUNCTION tf_经费使用合计_报销单() RETURNS trigger AS $$
DECLARE
    去 报销单表[] := '{}';
    来 报销单表[] := '{}';
BEGIN
    IF TG_OP = 'UPDATE' THEN
        SELECT COALESCE(array_agg(o), '{}'), COALESCE(array_agg(n), '{}') INTO 去, 来
        FROM 旧报销单 o INNER JOIN 变动报销单 n ON n.报销单ID = o.报销单ID
        WHERE o.报销单类别 IS DISTINCT FROM n.报销单类别
           OR o.经费类别 IS DISTINCT FROM n.经费类别
           OR to_char(o.报销日期, 'YYYYMM') IS DISTINCT FROM to_char(n.报销日期, 'YYYYMM')
           OR (o.报销单类别 IS NOT NULL AND o.报销日期 IS NOT NULL AND o.报批日期 IS NOT NULL AND (o.审批日期 IS NULL OR o.审批通过 = 1))
              IS DISTINCT FROM (n.报销单类别 IS NOT NULL AND n.报销日期 IS NOT NULL AND n.报批日期 IS NOT NULL AND (n.审批日期 IS NULL OR n.审批通过 = 1))
           OR (o.出纳退回日期 IS NULL) IS DISTINCT FROM (n.出纳退回日期 IS NULL);
        IF cardinality(去) = 0 THEN
            RETURN NULL;
        END IF;
        PERFORM fu_经费使用合计_记入(array_agg(f.报销单类别), array_agg(COALESCE(f.经费类别, '')),
                                     array_agg(COALESCE(l.科目代号, '')), array_agg(to_char(f.报销日期, 'YYYYMM')),
                                     array_agg(f.符号 * CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)),
                                     array_agg(CASE WHEN f.出纳退回日期 IS NULL THEN 0
                                               ELSE f.符号 * CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT) END))
        FROM (SELECT -1 AS 符号, o.* FROM unnest(去) o UNION ALL SELECT 1, n.* FROM unnest(来) n) f
        INNER JOIN 报销单明细 l ON l.报销单ID = f.报销单ID
        WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1);
    ELSE
        PERFORM fu_经费使用合计_记入(array_agg(f.报销单类别), array_agg(COALESCE(f.经费类别, '')),
                                     array_agg(COALESCE(l.科目代号, '')), array_agg(to_char(f.报销日期, 'YYYYMM')),
                                     array_agg(f.符号 * CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)),
                                     array_agg(CASE WHEN f.出纳退回日期 IS NULL THEN 0
                                               ELSE f.符号 * CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT) END))
        FROM (SELECT CASE TG_OP WHEN 'DELETE' THEN -1 ELSE 1 END AS 符号, n.* FROM 变动报销单 n) f
        INNER JOIN 报销单明细 l ON l.报销单ID = f.报销单ID
        WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1);
    END IF;
    RETURN NULL;
END
$$ LANGUAGE plpgsql;

CREATE TRIGGER tr_经费使用合计_明细增 AFTER INSERT ON 报销单明细
    REFERENCING NEW TABLE AS 变动明细 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_明细();
CREATE TRIGGER tr_经费使用合计_明细改 AFTER UPDATE ON 报销单明细
    REFERENCING OLD TABLE AS 旧明细 NEW TABLE AS 变动明细 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_明细();
CREATE TRIGGER tr_经费使用合计_明细删 AFTER DELETE ON 报销单明细
    REFERENCING OLD TABLE AS 变动明细 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_明细();

CREATE TRIGGER tr_经费使用合计_报销单增 AFTER INSERT ON 报销单表
    REFERENCING NEW TABLE AS 变动报销单 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_报销单();
CREATE TRIGGER tr_经费使用合计_报销单改 AFTER UPDATE ON 报销单表
    REFERENCING OLD TABLE AS 旧报销单 NEW TABLE AS 变动报销单 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_报销单();
CREATE TRIGGER tr_经费使用合计_报销单删 AFTER DELETE ON 报销单表
    REFERENCING OLD TABLE AS 变动报销单 FOR EACH STATEMENT EXECUTE FUNCTION tf_经费使用合计_报销单();

-- Rebuilt from the lines whenever this file's triggers are (re)created, while
-- their creation keeps other writers out; on an empty database it finds nothing.
-- The years are summed from the months.
DELETE FROM 经费使用月计;
INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(l.科目代号, ''), to_char(f.报销日期, 'YYYYMM'),
       SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), SUM(CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT) END)
FROM 报销单表 f INNER JOIN 报销单明细 l ON l.报销单ID = f.报销单ID
WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
GROUP BY f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(l.科目代号, ''), to_char(f.报销日期, 'YYYYMM');
DELETE FROM 经费使用年计;
INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
SELECT 报销单类别, 经费类别, substr(月份, 1, 4), SUM(计入金额), SUM(出纳退回金额)
FROM 经费使用月计 GROUP BY 报销单类别, 经费类别, substr(月份, 1, 4);

-- The school list groups a year of its kind's months by fund and subject:
-- the planner, which takes the columns for unrelated, expected several times
-- the groups there are and sorted a hundred thousand rows on disk instead of
-- hashing them. Told how many pairs there are, it hashes.
CREATE STATISTICS IF NOT EXISTS st_经费使用月计_类别经费科目 (ndistinct) ON 报销单类别, 经费类别, 科目代号 FROM 经费使用月计;
ANALYZE 经费使用月计;
