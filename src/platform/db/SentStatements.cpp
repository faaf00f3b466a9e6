/*
 * Records what a piece of work sends to the database, at two depths. statementsSentBy() listens to
 * the program's own statement observer, while databaseCallsBy() goes to the client library beneath
 * the driver: libpq's protocol trace or SQLite's statement trace. In each case the recording is
 * switched on, the work is run, and the recording is switched off again, also when the work
 * throws.
 */
#include "platform/db/SentStatements.h"

#include "platform/db/Db.h"
#include "platform/db/DriverHandles.h"

#include <QSqlDriver>
#include <QScopeGuard>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

std::vector<std::pair<QString, QVariantList>> statementsSentBy(const std::function<void()> &work) {
    std::vector<std::pair<QString, QVariantList>> statements;
    setStatementObserver([&](const QString &sql, const QVariantList &values) { statements.push_back({sql, values}); });
    try {
        work();
    } catch (...) {
        // The observer refers to the local list, so it has to be removed before an exception
        // leaves the function.
        setStatementObserver({});
        throw;
    }
    setStatementObserver({});
    return statements;
}

namespace {

PGconn *pgHandle(const Db &db) {
    const QVariant h = db.isOpen() ? db.database().driver()->handle() : QVariant();
    // The driver's handle is an untyped variant holding the pointer, and its type may go by either
    // spelling, so both are accepted before the cast.
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

// The messages of libpq's trace ("F\tLENGTH\tQuery\t\"TEXT\"", one a line,
// without timestamps) that end a request: a simple query, or the Sync
// after the parts of an extended one.
QStringList requestsIn(const QByteArray &trace) {
    QStringList out;
    for (const QByteArray &line : trace.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[0] != "F")
            continue;
        // The text starts after "Query" and its tab, six characters; it is cut from the whole line
        // because the statement may itself contain tabs.
        if (fields[2] == "Query")
            out << QString::fromUtf8(line.mid(line.indexOf("Query\t") + 6)).trimmed();
        else if (fields[2] == "Sync")
            out << QStringLiteral("Sync");
    }
    return out;
}

QStringList pgRequestsBy(PGconn *conn, const std::function<void()> &work) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *trace = open_memstream(&buffer, &size);
    if (!trace)
        throw DbError(-1, QStringLiteral("cannot trace the connection"));
    PQtrace(conn, trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    {
        // open_memstream settles buffer and size when the stream is closed, so this scope must end
        // before they are read below.
        const auto stop = qScopeGuard([&] {
            PQuntrace(conn);
            std::fclose(trace);
        });
        work();
    }
    const QByteArray text(buffer, qsizetype(size));
    std::free(buffer);
    return requestsIn(text);
}

int noteStatement(unsigned, void *context, void *, void *text) {
    const char *sql = static_cast<const char *>(text);
    if (sql && std::strncmp(sql, "--", 2) != 0)  // a trigger's comment
        static_cast<QStringList *>(context)->append(QString::fromUtf8(sql));
    return 0;
}

QStringList sqliteStatementsBy(sqlite3 *h, const std::function<void()> &work) {
    QStringList out;
    // The library keeps the address of the list as its context, so the trace must be off before
    // the list goes away.
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &noteStatement, &out);
    const auto stop = qScopeGuard([h] { sqlite3_trace_v2(h, 0, nullptr, nullptr); });
    work();
    return out;
}

}  // namespace

QStringList databaseCallsBy(const Db &db, const std::function<void()> &work) {
    if (PGconn *conn = pgHandle(db))
        return pgRequestsBy(conn, work);
    if (sqlite3 *h = sqliteHandle(db.database()))
        return sqliteStatementsBy(h, work);
    throw DbError(-1, QStringLiteral("the connection is not open"));
}

}  // namespace db
