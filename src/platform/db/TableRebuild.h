#pragma once
#include "platform/db/Db.h"

#include <QStringList>
#include <vector>

namespace db {

// The items between the parentheses of a CREATE TABLE statement: its column
// definitions and table constraints, each as written.
QStringList tableItems(const QString &createTable);

// The column names a CREATE TABLE statement declares, in order.
QStringList declaredColumns(const QString &createTable);

// One change of a column that SQLite's ALTER TABLE cannot make, in the
// words of PostgreSQL's ALTER COLUMN: "TYPE BIGINT", "SET DATA TYPE …",
// "SET DEFAULT 0", "DROP DEFAULT", "SET NOT NULL", "DROP NOT NULL"; and
// "MOVE LAST", which puts the column after the others (on PostgreSQL by
// moveColumnLastOnPostgres).
struct ColumnAlteration {
    QString column;
    QString action;
};

// Makes the changes on SQLite by rebuilding the table as SQLite's
// documentation describes: a table of the new shape is created and filled
// with every row, the old one dropped and the new one renamed to its name,
// and the old table's indexes and triggers and its AUTOINCREMENT counter
// restored. Runs inside the caller's transaction; rows that the new shape
// refuses (NULL where NOT NULL is set) fail it.
void rebuildSqliteTable(const Db &db, const QString &table, const std::vector<ColumnAlteration> &alterations);

// Puts a column after the others on PostgreSQL, whose ALTER TABLE cannot
// reorder columns: a new column of its type is added at the end, given
// every row's value as it is, the old one dropped and the new one given its
// name, default and NOT NULL. Runs inside the caller's transaction. A column
// an index uses is refused (dropping it would drop the index).
void moveColumnLastOnPostgres(const Db &db, const QString &table, const QString &column);

}  // namespace db
