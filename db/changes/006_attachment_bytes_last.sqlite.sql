-- A file goes into its row in pieces: room for it is made first (a value of
-- zeros of its length), then written over piece by piece. SQLite keeps that
-- room unmade in memory only as the row's last value: with the columns
-- written after it holding anything (who stored the file, and when), it
-- made the zeros and the row in memory, over twice the file's size. The
-- bytes of the files attached to contracts move to the end of their rows,
-- every file kept. PostgreSQL keeps a large value apart from its row
-- wherever it stands: nothing changes there.
ALTER TABLE 合同附件 ALTER COLUMN 附件 MOVE LAST;
ALTER TABLE 合同信息附件 ALTER COLUMN 附件 MOVE LAST;
