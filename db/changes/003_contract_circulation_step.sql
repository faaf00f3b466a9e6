-- The step a contract's countersign circulation started at, stamped by its
-- submission.
ALTER TABLE 合同信息 ADD COLUMN 环节序号 INTEGER;
-- A contract submitted before: the step of its first countersign record
-- (0 on every record of a parallel circulation).
UPDATE 合同信息 SET 环节序号 = (SELECT MIN(r.环节序号) FROM 合同流转信息表 r WHERE r.合同编号 = 合同信息.合同编号)
WHERE 提交日期 IS NOT NULL;
