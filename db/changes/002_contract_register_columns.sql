-- The contract register's columns of 合同信息: the running number, the
-- counterpart as a qualified supplier with its bank, the term, the renewal
-- and the countersign circulation.
ALTER TABLE 合同信息 ADD COLUMN 流水号 BIGINT;
ALTER TABLE 合同信息 ADD COLUMN 客户编号 VARCHAR(30);
ALTER TABLE 合同信息 ADD COLUMN 是否是合格供方 INTEGER;
ALTER TABLE 合同信息 ADD COLUMN 合格供方代码 VARCHAR(30);
ALTER TABLE 合同信息 ADD COLUMN 对方开户行 VARCHAR(200);
ALTER TABLE 合同信息 ADD COLUMN 对方帐号 VARCHAR(100);
ALTER TABLE 合同信息 ADD COLUMN 合同期限 VARCHAR(20);
ALTER TABLE 合同信息 ADD COLUMN 字 VARCHAR(10);
ALTER TABLE 合同信息 ADD COLUMN 对应续约合同编号 VARCHAR(50);
ALTER TABLE 合同信息 ADD COLUMN 提交日期 {DATETIME};
ALTER TABLE 合同信息 ADD COLUMN 流转结束日期 {DATETIME};
ALTER TABLE 合同信息 ADD COLUMN 流转通过 INTEGER;
ALTER TABLE 合同信息 ADD COLUMN 作废日期 {DATETIME};
