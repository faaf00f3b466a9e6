#pragma once
// What the database plans for a statement of the program: the plan read
// with EXPLAIN QUERY PLAN on SQLite and EXPLAIN on PostgreSQL, for the tests
// that check that a statement run under a lock or on every opening of a
// window reads its rows through an index, never by a scan of a whole table.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

namespace test {

// The statements that `work` runs on any connection, each with its values.
std::vector<std::pair<QString, QVariantList>> statementsOf(const std::function<void()> &work);

// The shared connection's plan of one statement, a line a step; on
// PostgreSQL with the table scan priced out, so that any usable index shows.
QStringList planOf(const QString &sql, const QVariantList &values);

// Whether a plan reads a table whole (SQLite's "SCAN t", PostgreSQL's
// "Seq Scan").
bool scansATable(const QStringList &plan);

}  // namespace test
