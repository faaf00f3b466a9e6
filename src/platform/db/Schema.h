#pragma once
#include "platform/db/Db.h"
#include "platform/db/SchemaShape.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace db {

// Splits a DDL file into statements at lines that end with ';', keeping a
// SQLite trigger's BEGIN … END; and a PostgreSQL $$ … $$ body whole.
QStringList splitStatements(const QString &ddl);

// Where the schema comes from: the files that make a new database whole
// (db/schema) and the numbered changes that bring an earlier one to the
// same shape (db/changes, SchemaChanges.h). Both are compiled in; tests
// name folders of their own.
struct SchemaFolders {
    QString schema = QStringLiteral(":/schema");
    QString changes = QStringLiteral(":/changes");
};

// Makes a new database: applies every "*.sql" file of the schema folder, in
// name order, inside one transaction, after filling in the dialect's type
// tokens ("*.pg.sql" and "*.sqlite.sql" only on their own database), and
// records every numbered change as held, since the files already give the
// shape the changes lead to. Returns the names of the files applied.
QStringList applySchema(const Db &db, const SchemaFolders &folders = {});

// What an upgrade did: the numbered changes it ran, those it recorded as
// held with nothing to run here (their statements are the other database's
// only, or the database held what they make), those the database recorded
// but lacked columns or indexes of, made again, how the database's structure
// differs from before (tables, columns, indexes, constraints, triggers and
// functions made, changed and dropped, named as the schema declares them),
// and on PostgreSQL the tables and functions it gave back to the database's
// owner.
struct UpgradeReport {
    QStringList changes;
    QStringList recorded;
    QStringList restored;
    std::vector<ShapeChange> objects;
    QStringList givenToOwner;
    QString owner;
    // On PostgreSQL, the triggers and functions that were not what a new
    // database has (SchemaDrift.h), dropped or made again.
    QStringList remade;
    // On PostgreSQL, the workstations' own role given its rights again
    // (WorkstationRole.h; describe() says so), and why it could not be (the
    // upgrade is done all the same: the caller tells it).
    QString workstationRole;
    std::optional<QString> workstationRoleRefused;

    bool isEmpty() const {
        return changes.isEmpty() && recorded.isEmpty() && restored.isEmpty() && objects.empty() && givenToOwner.isEmpty() &&
               remade.isEmpty();
    }
    // One line per kind: "新建了 2 个表：A、B", "改变了 1 个列：t.c（INTEGER → BIGINT）"
    // (other objects changed by their names alone: an index's or a
    // function's definition runs to pages);
    // where changes were newly recorded, that a workstation of an earlier
    // build is refused the database from now on.
    QStringList describe() const;
    // The names of the objects of every kind made (Added), changed or dropped,
    // as describe() lists them.
    QStringList names(ShapeChange::What what) const;

private:
    // The objects without the columns and constraints of a table made or
    // dropped whole, which go without saying, and without the triggers of
    // the watch of changed rows (RowWatch.h), told in one line.
    std::vector<ShapeChange> listed() const;
    QString rowWatchLine() const;
};

// A database that this system did not make, met where one of its own was
// expected: it is left exactly as it was.
class ForeignDatabaseError : public DbError {
public:
    ForeignDatabaseError();

protected:
    explicit ForeignDatabaseError(const QString &why);
};

// A database whose tables carry rules (CREATE RULE): a rule changes rows
// that no trigger of the watch tells, so the system does not know the
// database and leaves it as it is, at log-in and at its upgrade alike.
class UnknownRulesError : public ForeignDatabaseError {
public:
    explicit UnknownRulesError(const QStringList &rules);
};

// A database made or upgraded by a later build: its record (结构变更) holds
// a numbered change this build does not have, or has under another name.
// This build would make again what the later one retired (a trigger that
// counts every line a second time, say), so it leaves the database alone
// and the workstation must be upgraded first.
class NewerDatabaseError : public DbError {
public:
    NewerDatabaseError();
};

// The upgrade was not tried, and the database is as it was: the connected
// role, or the user on a SQLite file, may not do what it needs. On
// PostgreSQL a role that may not act as the owner, told which role to use;
// on SQLite a file, or its folder, that this user may not write, told what
// to do. `couldNotTell`: it could not even read whether anything is to do
// (the mark and the record, on PostgreSQL; on SQLite a file in write-ahead
// logging cannot be read without writing beside it); otherwise the database
// needs an upgrade.
class UpgradeNotAllowedError : public DbError {
public:
    UpgradeNotAllowedError(const DbError &why, bool couldNotTell) : DbError(why), couldNotTell_(couldNotTell) {}
    bool couldNotTell() const { return couldNotTell_; }

private:
    bool couldNotTell_;
};

// A SQLite error saying that the SQLite `file` may not be written
// (SQLITE_READONLY and its kinds), as an UpgradeNotAllowedError saying what
// to do; nothing for any other error.
std::optional<UpgradeNotAllowedError> fileNotWritable(const QString &file, const DbError &e, bool couldNotTell);

// Whether SQLite opened the file of the connection `db` for reading only:
// it does so, without an error, for a user who may not write the file while
// another connection keeps the -wal and -shm beside it, and every write then
// fails. False on PostgreSQL.
bool openedForReadingOnly(const Db &db);

// A SQLite error that says the disk of the SQLite `file` is full, however
// SQLite or its driver said it (database or disk full, the -shm file that
// cannot grow, an I/O error on a disk with almost nothing left), as an error
// that says so and what to do; nothing for any other error.
std::optional<DbError> diskFull(const QString &file, const DbError &e);

// Whether this system made the database: it carries the mark that a new
// database gets from the schema (a row of 系统设置), or, made by a build
// before the mark existed, it holds what every such build made with the
// columns each gave it: the tables the log-in reads (员工档案, 岗位员工new,
// 岗位信息new, 职能部门new), which other programs sharing the database keep
// too, and this system's own tables of forms, subjects, fund categories,
// budget systems and plans. Any other file or database is foreign, an empty
// one included, and so is one holding only the log-in's tables.
bool isSystemDatabase(const Db &db);

// Brings a database made by an earlier build up to this one, so that it
// equals a new one, in one transaction:
//  1. the numbered changes it does not record as held run in order (see
//     applySchemaChange: a database made before the record existed is
//     recognised by the columns and indexes it holds) and are recorded; a
//     change it records whose columns or indexes are not there as the
//     change leaves them runs again (the record alone is not trusted);
//  2. every table, index, trigger and function the schema files declare that
//     it lacks is made, and the other statements of a file that made one run
//     (the fill of what it made: the kept totals are filled again from the
//     lines when they or their triggers are made); an object a file retires
//     with "DROP <kind> IF EXISTS <name>" is dropped where it is still held,
//     and where that is a trigger or function (which may have written what
//     the file's fill makes: an earlier build's workstation that made its
//     triggers of the kept totals again beside this build's), the file's
//     other statements run too;
//  3. it gets the mark if it was made before the mark existed;
//  4. every column the schema files declare must then be there: a database
//     lacking one that no change adds is refused.
// Whether anything is to do is read on every call, the declared columns
// included. On PostgreSQL what the upgrade makes is the owner's whoever runs
// it (SchemaOwner.h), and a role that may not act as the owner is told which
// role to use before anything it may not read is read; so is a user who may
// not write a SQLite file or its folder told what to do (both as an
// UpgradeNotAllowedError: not tried, rather than failed). Anything failing
// rolls the whole upgrade back and leaves the database as it was, on SQLite
// byte for byte: the file is put in write-ahead logging once its upgrade
// went through, and what a failure on a full disk wrote into the file is
// played back from the journal before the failure is told (the error says
// when the disk was full, and what to do should the journal still be there). The error names the file and
// statement's fault. A current database costs a few catalog reads and no
// write. Workstations upgrading at once are serialised (the write lock on
// SQLite, waited for as long as the other upgrade takes; an advisory lock on
// PostgreSQL), and the one that comes second finds nothing left to do. A
// foreign database is refused with ForeignDatabaseError, and one a later
// build upgraded with NewerDatabaseError, before anything is written to it.
UpgradeReport upgradeSystemDatabase(const Db &db, const SchemaFolders &folders = {});

// Whether upgradeSystemDatabase would change anything, read without writing,
// refused as it refuses (a foreign database, a later build's, a role that may
// not tell or may not upgrade: UpgradeNotAllowedError).
bool isUpgradeNeeded(const Db &db, const SchemaFolders &folders = {});

}  // namespace db
