-- A step number is one step's under its path, from 1 (an index holds it
-- now). A path whose steps share a number, or carry one below 1 (a number
-- typed as "abc" was stored as 0, which the walk never reached), is
-- numbered again 1..n in its order (number, then the order the steps were
-- added); a plan in approval waiting at a number shared waits at the first
-- step of it, and the step after it is no longer passed unasked. First the
-- plans and their pending decisions, by the numbers as they were, then the
-- steps. The new numbers are read whole before any is written (UPDATE …
-- FROM), so that the numbering never reads a number it has just written.
UPDATE 预算计划审批 SET 环节序号 = 1 + (
    SELECT COUNT(*) FROM 预算审核路径设置 s
    INNER JOIN 预算体系索引 i ON i.ID = s.体系ID
    INNER JOIN 预算计划 p ON p.预算体系编号 = i.体系编号
    WHERE p.计划编号 = 预算计划审批.计划编码 AND s.环节序号 < 预算计划审批.环节序号)
WHERE 审核日期 IS NULL AND 计划编码 IN (
    SELECT p.计划编号 FROM 预算计划 p INNER JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号
    WHERE p.审核状态 = '审核中' AND i.ID IN (
        SELECT 体系ID FROM 预算审核路径设置 GROUP BY 体系ID, 环节序号 HAVING COUNT(*) > 1 OR MIN(环节序号) < 1));
UPDATE 预算计划 SET 审批环节序号 = 1 + (
    SELECT COUNT(*) FROM 预算审核路径设置 s
    INNER JOIN 预算体系索引 i ON i.ID = s.体系ID
    WHERE i.体系编号 = 预算计划.预算体系编号 AND s.环节序号 < 预算计划.审批环节序号)
WHERE 审核状态 = '审核中' AND 预算体系编号 IN (
    SELECT i.体系编号 FROM 预算体系索引 i WHERE i.ID IN (
        SELECT 体系ID FROM 预算审核路径设置 GROUP BY 体系ID, 环节序号 HAVING COUNT(*) > 1 OR MIN(环节序号) < 1));
UPDATE 预算审核路径设置 SET 环节序号 = r.n
FROM (SELECT ID, ROW_NUMBER() OVER (PARTITION BY 体系ID ORDER BY 环节序号, ID) AS n FROM 预算审核路径设置
      WHERE 体系ID IN (SELECT 体系ID FROM 预算审核路径设置 GROUP BY 体系ID, 环节序号
                       HAVING COUNT(*) > 1 OR MIN(环节序号) < 1)) r
WHERE r.ID = 预算审核路径设置.ID;
UPDATE 预算调整审批路径 SET 审批序号 = r.n
FROM (SELECT ID, ROW_NUMBER() OVER (PARTITION BY 审批路径编号 ORDER BY 审批序号, ID) AS n FROM 预算调整审批路径
      WHERE 审批路径编号 IN (SELECT 审批路径编号 FROM 预算调整审批路径 GROUP BY 审批路径编号, 审批序号
                             HAVING COUNT(*) > 1 OR MIN(审批序号) < 1)) r
WHERE r.ID = 预算调整审批路径.ID;
