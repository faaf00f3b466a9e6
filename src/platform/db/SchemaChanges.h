#pragma once
#include "platform/db/Db.h"
#include "platform/db/SchemaShape.h"

#include <QStringList>
#include <map>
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
// NNN_what.sqlite.sql. A change may also move a column to the end of its
// table's row ("ALTER TABLE t ALTER COLUMN c MOVE LAST": a rebuild on
// SQLite, a copy into a new last column on PostgreSQL), so that an upgraded
// table has its columns in the order of a new one.
// A fill may work in tables of its own (CREATE TEMPORARY TABLE), dropped
// before the change ends. A new table, index, trigger or function needs no
// change: adding it to its schema file is enough; one changed under the same
// name is dropped and made again by a change, and an index that a change's
// fill makes room for (numbers made apart, then the unique index that keeps
// them so) is made by the change as well, so that the fill runs again where
// the index is gone. A change never edits an earlier one; it is recorded as
// applied (table 结构变更) and runs again only where something it makes is
// not (or no longer) as it leaves it: a column it adds, retypes or moves, an
// index it makes (not one it drops first, whose being there says nothing);
// its fill statements must bear that.
//
// The record also tells a build that a later one upgraded the database: a
// number it does not have, or has under another name, makes it refuse the
// database (NewerDatabaseError, Schema.h) instead of making again what the
// later build retired. A build that retires or replaces an object an earlier
// build would make again (a trigger, a function, an index under another
// name) therefore adds a numbered change for it, even one whose file holds
// no statement but a comment saying so. The upgrade tests
// (tests/app/upgrade_test.cpp) then show that an upgraded database of each
// earlier build equals a new one.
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
// A unique index over rows that hold a value twice is refused before it is
// made, naming the index, the values with the keys of their rows (ID …) and
// what the administrator does; while a DuplicateKeyRefusals lives, it is
// not made but kept for that object to tell with every other such index.
void runSchemaStatement(const Db &db, const QString &file, const QString &statement);

// While it lives (on one thread), the unique indexes that rows would refuse
// are left unmade and remembered, so that an upgrade names every one of
// them at once rather than one a run: the upgrade calls throwIfAny before
// it commits, and where a later statement failed (it may have needed such
// an index), in place of that failure.
class DuplicateKeyRefusals {
public:
    DuplicateKeyRefusals();
    ~DuplicateKeyRefusals();
    DuplicateKeyRefusals(const DuplicateKeyRefusals &) = delete;
    DuplicateKeyRefusals &operator=(const DuplicateKeyRefusals &) = delete;
    void throwIfAny() const;

private:
    friend void runSchemaStatement(const Db &, const QString &, const QString &);
    QStringList lines_;
    DuplicateKeyRefusals *previous_;
};

// The changes of a folder for this database, by number.
std::vector<SchemaChange> readSchemaChanges(const Db &db, const QString &folder);

// The numbers a database records as held (in table 结构变更, which the
// caller knows it has), each with the name it was recorded under.
std::map<int, QString> recordedSchemaChanges(const Db &db);
void recordSchemaChange(const Db &db, const SchemaChange &change);

// How a database holds what a change makes on the tables it has (columns
// added, retyped or moved last, indexes): how many such objects the change
// makes, and how many are there as the numbered changes (`all`) leave them:
// a column of the type this one gives, or merely there where a later change
// retypes it again; an index there under its name.
struct ChangeHolding {
    int judged = 0;
    int held = 0;
    // Made by the build that made the database, or applied before.
    bool whole() const { return judged > 0 && held == judged; }
    bool lacksSome() const { return held < judged; }
};
ChangeHolding holdingOf(const SchemaChange &change, const SchemaShape &shape, const std::vector<SchemaChange> &all);

// Runs a change inside the caller's transaction, leaving out what the
// database already holds: a statement that names a table it does not have
// (the schema files make that table whole, in its current shape, afterwards:
// there is nothing to change or fill in it, nor to fill from it), a column
// or index it makes that is there as it makes it, and the whole change
// where everything it makes is (made by the build that made the database).
// Returns whether anything ran. A unique index it (or a schema file) makes
// over rows that hold a value twice stops it, naming the values and what to
// do (runSchemaStatement).
bool applySchemaChange(const Db &db, const SchemaChange &change, const std::vector<SchemaChange> &all);

}  // namespace db
