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

}  // namespace db
