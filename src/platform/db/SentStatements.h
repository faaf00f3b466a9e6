#pragma once
// The statements a piece of work sends to the database, each with the values
// given with it: what the tests count and the benchmarks read again.
#include <QString>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace db {

// The statements that `work` runs on any connection, in order, each with its
// values as the caller gave them.
std::vector<std::pair<QString, QVariantList>> statementsSentBy(const std::function<void()> &work);

// Binds one value to SQLite's own statement as the driver binds it (after
// toBindable): integers, reals, bytes, and every other value as its text.
void bindSqlite(sqlite3_stmt *st, int index, const QVariant &value);

}  // namespace db
