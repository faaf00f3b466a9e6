#pragma once
#include "platform/db/Db.h"

#include <QStringList>
#include <set>
#include <vector>

namespace db {

// The numbered changes of the schema (db/changes): what takes a database of
// an earlier build to the shape the schema files (db/schema) give a new one,
// where making the missing tables and indexes is not enough: a column added,
// retyped, given another default, a fill of it.
//
// Adding a change: change the CREATE TABLE in db/schema (a new database gets
// the new shape from there), then add db/changes/NNN_what.sql, NNN one above
// the highest, with one ALTER TABLE per column, in PostgreSQL's words, and
// any statement that fills what it added:
//     ALTER TABLE t ADD COLUMN c INTEGER DEFAULT 0;
//     ALTER TABLE t ALTER COLUMN c TYPE BIGINT;   (also SET/DROP DEFAULT, SET/DROP NOT NULL)
// SQLite makes what its own ALTER TABLE cannot by rebuilding the table. A
// statement only one database reads goes into NNN_what.pg.sql or
// NNN_what.sqlite.sql. A new table, index, trigger or function needs no
// change: adding it to its schema file is enough; one changed under the same
// name is dropped and made again by a change. A change never edits an
// earlier one; it is recorded as applied (table 结构变更) and never runs
// twice. The upgrade tests (tests/app/upgrade_test.cpp) then show that an
// upgraded database of each earlier build equals a new one.
struct SchemaChange {
    int number = 0;
    QString name;  // "002_contract_register_columns"
    struct Statement {
        QString file, sql;
    };
    std::vector<Statement> statements;  // of every file of the number this database reads, in name order
};

// Whether this database reads a schema or change file: "x.pg.sql" and
// "x.sqlite.sql" hold what only one of them does, "x.sql" what both do.
bool isForThisDatabase(const Db &db, const QString &fileName);

// Runs one statement of a schema or change file; a failure names the file.
void runSchemaStatement(const Db &db, const QString &file, const QString &statement);

// The changes of a folder for this database, by number.
std::vector<SchemaChange> readSchemaChanges(const Db &db, const QString &folder);

// The numbers a database records as held; none where it has no record.
std::set<int> recordedSchemaChanges(const Db &db);
void recordSchemaChange(const Db &db, const SchemaChange &change);

// Runs a change inside the caller's transaction, leaving out what the
// database already holds: a statement that names a table it does not have
// (the schema files make that table whole, in its current shape, afterwards:
// there is nothing to change or fill in it, nor to fill from it),
// and the whole change where every column it adds or retypes is already
// there as it makes it (made by the build that made the database). Returns
// whether anything ran.
bool applySchemaChange(const Db &db, const SchemaChange &change);

}  // namespace db
