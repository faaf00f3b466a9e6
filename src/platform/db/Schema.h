#pragma once
#include "platform/db/Db.h"

#include <QStringList>

namespace db {

// Splits a DDL file into statements at lines that end with ';', keeping a
// SQLite trigger's BEGIN … END; and a PostgreSQL $$ … $$ body whole.
QStringList splitStatements(const QString &ddl);

// Applies every "*.sql" file found under a resource or file folder, in name
// order, inside one transaction, after filling in the dialect's type tokens;
// "*.pg.sql" and "*.sqlite.sql" only on their own database.
// Returns the names of the files applied.
QStringList applySchema(const Db &db, const QString &folder = QStringLiteral(":/schema"));

// Brings a database made by an earlier build up to this one: creates, in one
// transaction, every table, index, trigger and function the schema files
// declare that the database does not hold yet (one added to a file later is
// picked up too), runs the other statements of each file that had such an
// object (the fill of what it made), and returns the objects' names; a
// current database costs one catalog read and no write. Columns added to an existing table are not
// found this way: such a change needs an ALTER statement of its own.
// An object a file retires with "DROP <kind> IF EXISTS <name>" (a new
// database runs it and finds nothing) is dropped, in the same transaction,
// from a database that still holds it; its name goes to `dropped`.
// Workstations upgrading at once are serialised (the write lock on SQLite,
// an advisory lock on PostgreSQL).
QStringList upgradeSchema(const Db &db, const QString &folder = QStringLiteral(":/schema"),
                          QStringList *dropped = nullptr);

// A database that this system did not make, met where one of its own was
// expected: it is left exactly as it was.
class ForeignDatabaseError : public DbError {
public:
    ForeignDatabaseError();
};

// Whether this system made the database: it carries the mark that a new
// database gets from the schema (a row of 系统设置), or, made by a build
// before the mark existed, it holds the tables the log-in reads (员工档案,
// 岗位员工new, 岗位信息new, 职能部门new). Any other file or database is
// foreign, an empty one included.
bool isSystemDatabase(const Db &db);

// upgradeSchema() for a database this system made, which also gets the mark
// if it was made before the mark existed (in the same transaction). A
// foreign database is refused with ForeignDatabaseError before anything is
// written to it.
QStringList upgradeSystemDatabase(const Db &db, QStringList *dropped = nullptr);

}  // namespace db
