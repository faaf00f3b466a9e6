-- The IDs of budget systems and of their rows are 64-bit; the columns that
-- name them were 32-bit in databases made before.
ALTER TABLE 预算体系明细表 ALTER COLUMN 体系ID TYPE BIGINT;
ALTER TABLE 公式表 ALTER COLUMN 体系明细ID TYPE BIGINT;
ALTER TABLE 预算审核路径设置 ALTER COLUMN 体系ID TYPE BIGINT;
