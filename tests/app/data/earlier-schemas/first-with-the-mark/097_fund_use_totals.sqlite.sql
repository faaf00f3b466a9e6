-- Keeps 经费使用月计 and 经费使用年计 (096_fund_use_totals.sql) equal to the
-- counted lines: every change of a line, or of a form's kind, fund, month or
-- whether it counts or was returned, takes out what the old row counted and
-- adds what the new one counts. A form's other changes (approval of a
-- pending form, payment) leave its totals alone and cost nothing here.
-- The SQLite and PostgreSQL files say the same; change both together. SQLite
-- runs triggers per row only; it updates a totals row in place, so a large
-- transaction stays linear here (PostgreSQL sums per statement instead).

-- Retired: the triggers that kept 经费使用月计 alone.
DROP TRIGGER IF EXISTS tr_经费使用_明细增;
DROP TRIGGER IF EXISTS tr_经费使用_明细删;
DROP TRIGGER IF EXISTS tr_经费使用_明细改;
DROP TRIGGER IF EXISTS tr_经费使用_报销单增;
DROP TRIGGER IF EXISTS tr_经费使用_报销单删;
DROP TRIGGER IF EXISTS tr_经费使用_报销单改;

CREATE TRIGGER tr_经费使用计_明细增 AFTER INSERT ON 报销单明细
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(NEW.科目代号, ''), strftime('%Y%m', f.报销日期),
           CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = NEW.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), strftime('%Y', f.报销日期),
           CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = NEW.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

CREATE TRIGGER tr_经费使用计_明细删 AFTER DELETE ON 报销单明细
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(OLD.科目代号, ''), strftime('%Y%m', f.报销日期),
           -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = OLD.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), strftime('%Y', f.报销日期),
           -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = OLD.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

CREATE TRIGGER tr_经费使用计_明细改 AFTER UPDATE OF 报销单ID, 科目代号, 金额 ON 报销单明细
WHEN OLD.报销单ID IS NOT NEW.报销单ID OR OLD.科目代号 IS NOT NEW.科目代号 OR OLD.金额 IS NOT NEW.金额
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(OLD.科目代号, ''), strftime('%Y%m', f.报销日期),
           -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = OLD.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), strftime('%Y', f.报销日期),
           -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE -CAST(ROUND(COALESCE(OLD.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = OLD.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(NEW.科目代号, ''), strftime('%Y%m', f.报销日期),
           CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = NEW.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT f.报销单类别, COALESCE(f.经费类别, ''), strftime('%Y', f.报销日期),
           CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT), CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(NEW.金额, 0) * 10000) AS BIGINT) END
    FROM 报销单表 f WHERE f.报销单ID = NEW.报销单ID AND f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

CREATE TRIGGER tr_经费使用计_报销单增 AFTER INSERT ON 报销单表
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT NEW.报销单类别, COALESCE(NEW.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', NEW.报销日期),
           SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN NEW.出纳退回日期 IS NULL THEN 0 ELSE SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = NEW.报销单ID AND NEW.报销单类别 IS NOT NULL AND NEW.报销日期 IS NOT NULL AND NEW.报批日期 IS NOT NULL AND (NEW.审批日期 IS NULL OR NEW.审批通过 = 1)
    GROUP BY COALESCE(l.科目代号, '') ORDER BY 3
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT NEW.报销单类别, COALESCE(NEW.经费类别, ''), strftime('%Y', NEW.报销日期),
           SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN NEW.出纳退回日期 IS NULL THEN 0 ELSE SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = NEW.报销单ID AND NEW.报销单类别 IS NOT NULL AND NEW.报销日期 IS NOT NULL AND NEW.报批日期 IS NOT NULL AND (NEW.审批日期 IS NULL OR NEW.审批通过 = 1)
    GROUP BY l.报销单ID
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

CREATE TRIGGER tr_经费使用计_报销单删 AFTER DELETE ON 报销单表
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT OLD.报销单类别, COALESCE(OLD.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', OLD.报销日期),
           -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN OLD.出纳退回日期 IS NULL THEN 0 ELSE -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = OLD.报销单ID AND OLD.报销单类别 IS NOT NULL AND OLD.报销日期 IS NOT NULL AND OLD.报批日期 IS NOT NULL AND (OLD.审批日期 IS NULL OR OLD.审批通过 = 1)
    GROUP BY COALESCE(l.科目代号, '') ORDER BY 3
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT OLD.报销单类别, COALESCE(OLD.经费类别, ''), strftime('%Y', OLD.报销日期),
           -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN OLD.出纳退回日期 IS NULL THEN 0 ELSE -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = OLD.报销单ID AND OLD.报销单类别 IS NOT NULL AND OLD.报销日期 IS NOT NULL AND OLD.报批日期 IS NOT NULL AND (OLD.审批日期 IS NULL OR OLD.审批通过 = 1)
    GROUP BY l.报销单ID
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

CREATE TRIGGER tr_经费使用计_报销单改 AFTER UPDATE OF 报销单类别, 经费类别, 报销日期, 报批日期, 审批日期, 审批通过, 出纳退回日期 ON 报销单表
WHEN OLD.报销单类别 IS NOT NEW.报销单类别
    OR OLD.经费类别 IS NOT NEW.经费类别
    OR strftime('%Y%m', OLD.报销日期) IS NOT strftime('%Y%m', NEW.报销日期)
    OR (OLD.报销单类别 IS NOT NULL AND OLD.报销日期 IS NOT NULL AND OLD.报批日期 IS NOT NULL AND (OLD.审批日期 IS NULL OR OLD.审批通过 = 1)) IS NOT (NEW.报销单类别 IS NOT NULL AND NEW.报销日期 IS NOT NULL AND NEW.报批日期 IS NOT NULL AND (NEW.审批日期 IS NULL OR NEW.审批通过 = 1))
    OR (OLD.出纳退回日期 IS NULL) IS NOT (NEW.出纳退回日期 IS NULL)
BEGIN
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT OLD.报销单类别, COALESCE(OLD.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', OLD.报销日期),
           -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN OLD.出纳退回日期 IS NULL THEN 0 ELSE -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = OLD.报销单ID AND OLD.报销单类别 IS NOT NULL AND OLD.报销日期 IS NOT NULL AND OLD.报批日期 IS NOT NULL AND (OLD.审批日期 IS NULL OR OLD.审批通过 = 1)
    GROUP BY COALESCE(l.科目代号, '') ORDER BY 3
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT OLD.报销单类别, COALESCE(OLD.经费类别, ''), strftime('%Y', OLD.报销日期),
           -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN OLD.出纳退回日期 IS NULL THEN 0 ELSE -SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = OLD.报销单ID AND OLD.报销单类别 IS NOT NULL AND OLD.报销日期 IS NOT NULL AND OLD.报批日期 IS NOT NULL AND (OLD.审批日期 IS NULL OR OLD.审批通过 = 1)
    GROUP BY l.报销单ID
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
    SELECT NEW.报销单类别, COALESCE(NEW.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', NEW.报销日期),
           SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN NEW.出纳退回日期 IS NULL THEN 0 ELSE SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = NEW.报销单ID AND NEW.报销单类别 IS NOT NULL AND NEW.报销日期 IS NOT NULL AND NEW.报批日期 IS NOT NULL AND (NEW.审批日期 IS NULL OR NEW.审批通过 = 1)
    GROUP BY COALESCE(l.科目代号, '') ORDER BY 3
    ON CONFLICT (报销单类别, 经费类别, 月份, 科目代号) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
    INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
    SELECT NEW.报销单类别, COALESCE(NEW.经费类别, ''), strftime('%Y', NEW.报销日期),
           SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), CASE WHEN NEW.出纳退回日期 IS NULL THEN 0 ELSE SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)) END
    FROM 报销单明细 l WHERE l.报销单ID = NEW.报销单ID AND NEW.报销单类别 IS NOT NULL AND NEW.报销日期 IS NOT NULL AND NEW.报批日期 IS NOT NULL AND (NEW.审批日期 IS NULL OR NEW.审批通过 = 1)
    GROUP BY l.报销单ID
    ON CONFLICT (报销单类别, 经费类别, 年份) DO UPDATE
        SET 计入金额 = 计入金额 + excluded.计入金额, 出纳退回金额 = 出纳退回金额 + excluded.出纳退回金额;
END;

-- Rebuilt from the lines whenever this file's triggers are (re)created, while
-- their creation keeps other writers out; on an empty database it finds nothing.
-- The years are summed from the months.
DELETE FROM 经费使用月计;
INSERT INTO 经费使用月计 (报销单类别, 经费类别, 科目代号, 月份, 计入金额, 出纳退回金额)
SELECT f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', f.报销日期),
       SUM(CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT)), SUM(CASE WHEN f.出纳退回日期 IS NULL THEN 0 ELSE CAST(ROUND(COALESCE(l.金额, 0) * 10000) AS BIGINT) END)
FROM 报销单表 f INNER JOIN 报销单明细 l ON l.报销单ID = f.报销单ID
WHERE f.报销单类别 IS NOT NULL AND f.报销日期 IS NOT NULL AND f.报批日期 IS NOT NULL AND (f.审批日期 IS NULL OR f.审批通过 = 1)
GROUP BY f.报销单类别, COALESCE(f.经费类别, ''), COALESCE(l.科目代号, ''), strftime('%Y%m', f.报销日期);
DELETE FROM 经费使用年计;
INSERT INTO 经费使用年计 (报销单类别, 经费类别, 年份, 计入金额, 出纳退回金额)
SELECT 报销单类别, 经费类别, substr(月份, 1, 4), SUM(计入金额), SUM(出纳退回金额)
FROM 经费使用月计 GROUP BY 报销单类别, 经费类别, substr(月份, 1, 4);
