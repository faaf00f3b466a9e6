#pragma once
#include "platform/db/Db.h"

#include <QStringList>

namespace db {

// Splits a DDL file into statements at lines that end with ';'.
QStringList splitStatements(const QString &ddl);

// Applies every "*.sql" file found under a resource or file folder, in name
// order, inside one transaction, after filling in the dialect's type tokens.
// Returns the names of the files applied.
QStringList applySchema(const Db &db, const QString &folder = QStringLiteral(":/schema"));

// Brings a database made by an earlier build up to this one: creates, in one
// transaction, every table and index the schema files declare that the
// database does not hold yet (a table or index added to a file later is
// picked up too), and returns their names; a current database costs one
// catalog read and no write. Columns added to an existing table are not
// found this way: such a change needs an ALTER statement of its own.
// Workstations upgrading at once are serialised (the write lock on SQLite,
// an advisory lock on PostgreSQL).
QStringList upgradeSchema(const Db &db, const QString &folder = QStringLiteral(":/schema"));

}  // namespace db
