-- A step number is one step's under its path, from 1 (an index holds it
-- now). A path whose steps share a number, or carry one below 1 (a number
-- typed as "abc" was stored as 0, which the walk never reached), is
-- numbered again 1..n in its order: number, then the steps a plan waits at
-- before the others of their number, then the order the steps were added.
-- A plan waiting at a shared number had been asked by none of the other
-- steps of that number, and the walk used to pass them: numbered apart they
-- all come after the step it waits at, so that each is asked once. A plan
-- in approval step by step waits at the first step of its number (its own
-- approver's where he stands there and no other plan's approver of that
-- number was added before him; otherwise that step's approver's, so that
-- none is passed); a pending decision of a plan side by side stays its own
-- approver's, at his step. The new numbers are worked out from the numbers
-- as they were before any is written.
CREATE TEMPORARY TABLE 环节新序号 AS
SELECT s.ID, s.体系ID, s.环节序号 AS 原序号, s.部门编号, s.岗位编号, 0 AS 有待审, 0 AS 新序号
FROM 预算审核路径设置 s
WHERE s.体系ID IN (SELECT 体系ID FROM 预算审核路径设置 GROUP BY 体系ID, 环节序号 HAVING COUNT(*) > 1 OR MIN(环节序号) < 1);
UPDATE 环节新序号 SET 有待审 = 1 WHERE EXISTS (
    SELECT 1 FROM 预算计划审批 a
    INNER JOIN 预算计划 p ON p.计划编号 = a.计划编码
    INNER JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号
    WHERE i.ID = 环节新序号.体系ID AND p.审核状态 = '审核中' AND a.审核日期 IS NULL
      AND a.环节序号 = 环节新序号.原序号 AND a.部门代号 = 环节新序号.部门编号 AND a.岗位代号 = 环节新序号.岗位编号);
UPDATE 环节新序号 SET 新序号 = r.n
FROM (SELECT ID, ROW_NUMBER() OVER (PARTITION BY 体系ID ORDER BY 原序号, 有待审 DESC, ID) AS n FROM 环节新序号) r
WHERE r.ID = 环节新序号.ID;
-- Each pending decision: the new number of its own approver's step at its
-- number, and the first step at or after its number with that step's
-- approver.
CREATE TEMPORARY TABLE 待审新环节 AS
SELECT w.ID, w.平行, COALESCE(w.本环节, w.首环节) AS 本环节, w.首环节, f.ID AS 首环节ID, f.部门编号 AS 首部门,
       f.岗位编号 AS 首岗位
FROM (SELECT a.ID, i.ID AS 体系ID, COALESCE(i.平行审批, 0) AS 平行,
             (SELECT MIN(n.新序号) FROM 环节新序号 n WHERE n.体系ID = i.ID AND n.原序号 = a.环节序号
              AND n.部门编号 = a.部门代号 AND n.岗位编号 = a.岗位代号) AS 本环节,
             (SELECT COUNT(*) + 1 FROM 环节新序号 n WHERE n.体系ID = i.ID AND n.原序号 < a.环节序号) AS 首环节
      FROM 预算计划审批 a
      INNER JOIN 预算计划 p ON p.计划编号 = a.计划编码
      INNER JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号
      WHERE p.审核状态 = '审核中' AND a.审核日期 IS NULL AND i.ID IN (SELECT 体系ID FROM 环节新序号)) w
LEFT JOIN 环节新序号 f ON f.体系ID = w.体系ID AND f.新序号 = w.首环节;
-- A plan waits at the first step at or after the number it waited at, and
-- one step by step at its pending decision's.
UPDATE 预算计划 SET 审批环节序号 = 1 + (
    SELECT COUNT(*) FROM 环节新序号 n
    INNER JOIN 预算体系索引 i ON i.ID = n.体系ID
    WHERE i.体系编号 = 预算计划.预算体系编号 AND n.原序号 < 预算计划.审批环节序号)
WHERE 审核状态 = '审核中' AND 预算体系编号 IN (
    SELECT i.体系编号 FROM 预算体系索引 i WHERE i.ID IN (SELECT 体系ID FROM 环节新序号));
UPDATE 预算计划 SET 审批环节序号 = (
    SELECT MIN(t.首环节) FROM 待审新环节 t INNER JOIN 预算计划审批 a ON a.ID = t.ID
    WHERE a.计划编码 = 预算计划.计划编号 AND t.平行 = 0)
WHERE 审核状态 = '审核中' AND 计划编号 IN (
    SELECT a.计划编码 FROM 待审新环节 t INNER JOIN 预算计划审批 a ON a.ID = t.ID WHERE t.平行 = 0);
UPDATE 预算计划审批 SET
    环节序号 = CASE WHEN t.平行 = 0 THEN t.首环节 ELSE t.本环节 END,
    部门代号 = CASE WHEN t.平行 = 0 AND t.首环节ID IS NOT NULL THEN t.首部门 ELSE 预算计划审批.部门代号 END,
    岗位代号 = CASE WHEN t.平行 = 0 AND t.首环节ID IS NOT NULL THEN t.首岗位 ELSE 预算计划审批.岗位代号 END
FROM 待审新环节 t
WHERE t.ID = 预算计划审批.ID;
UPDATE 预算审核路径设置 SET 环节序号 = n.新序号
FROM 环节新序号 n
WHERE n.ID = 预算审核路径设置.ID;
DROP TABLE 待审新环节;
DROP TABLE 环节新序号;
UPDATE 预算调整审批路径 SET 审批序号 = r.n
FROM (SELECT ID, ROW_NUMBER() OVER (PARTITION BY 审批路径编号 ORDER BY 审批序号, ID) AS n FROM 预算调整审批路径
      WHERE 审批路径编号 IN (SELECT 审批路径编号 FROM 预算调整审批路径 GROUP BY 审批路径编号, 审批序号
                             HAVING COUNT(*) > 1 OR MIN(审批序号) < 1)) r
WHERE r.ID = 预算调整审批路径.ID;
-- The indexes that keep the numbers apart: a database whose index is gone
-- (a restore, a hand repair) is numbered again and gets it back.
CREATE UNIQUE INDEX ux_预算审核路径设置_环节 ON 预算审核路径设置 (体系ID, 环节序号);
CREATE UNIQUE INDEX ux_预算调整审批路径_序号 ON 预算调整审批路径 (审批路径编号, 审批序号);
