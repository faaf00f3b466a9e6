-- The contract a receipt window issued a bill for, on the bill's printed
-- line: a contract whose bill was issued ahead of the money is not deleted
-- under it.
ALTER TABLE 票据开票数据 ADD COLUMN 合同ID BIGINT;
