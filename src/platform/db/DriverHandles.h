#pragma once
#include <QSqlDatabase>

struct sqlite3;
struct pg_conn;

// The database library's own connection under the Qt driver's, for the few
// things the driver cannot do (waiting for a writer, reading rows in place,
// a large value written or read piece by piece).
namespace db {

// The SQLite connection of `qdb`, or null when it is not a SQLite one.
sqlite3 *sqliteHandle(const QSqlDatabase &qdb);
// libpq's connection of `qdb`, or null when it is not a PostgreSQL one.
pg_conn *pgHandle(const QSqlDatabase &qdb);

}  // namespace db
