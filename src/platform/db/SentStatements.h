#pragma once
// The statements a piece of work sends to the database, each with the values
// given with it: what the tests count and the benchmarks read again.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace db {

class Db;

// The statements that `work` runs on any connection, in order, each with its
// values as the caller gave them.
std::vector<std::pair<QString, QVariantList>> statementsSentBy(const std::function<void()> &work);

// What `work` asks of the database beneath the program's statements, on the
// connection `db`, in order: on PostgreSQL each message the workstation
// waits for the server's answer to, a round trip each (a statement, BEGIN
// and COMMIT, what the driver sends of its own: PREPARE, EXECUTE and
// DEALLOCATE of a statement with values, its catalogue reads; the column
// lengths read before a write), by the text sent; on SQLite each statement
// the library starts on the file (the driver's and the catalogue reads
// included, the triggers' own statements left out). What the tests count
// where a statement count alone would not show a read the driver makes.
QStringList databaseCallsBy(const Db &db, const std::function<void()> &work);

// Binds one value to SQLite's own statement as the driver binds it (after
// toBindable): integers, reals, bytes, and every other value as its text.
void bindSqlite(sqlite3_stmt *st, int index, const QVariant &value);

}  // namespace db
