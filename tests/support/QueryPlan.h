#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

// How the database would run a statement of the program, for tests that
// keep a statement on its index.
namespace test {

// The database's plan of one statement, a line a step; on PostgreSQL with
// the table scan priced out, so that any usable index shows.
QStringList planOf(const QString &sql, const QVariantList &values);

// Whether a plan reads a whole table.
bool scansATable(const QStringList &plan);

}  // namespace test
