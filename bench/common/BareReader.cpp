/*
 * Records the SQL a piece of work sends and replays it directly through the SQLite or libpq C
 * interface. statementsOf gathers the statements, and writeStatements and readStatements carry
 * them through a file. A BareReader prepares them once on the raw handle under the open
 * connection, and each pass runs them in order and sums what it reads. Its Handles hold either the
 * SQLite lists or the PostgreSQL ones, never both, so in pass and the destructor the loop for the
 * other database has nothing to do. The connection stays the driver's and must outlive the reader.
 */
#include "common/BareReader.h"

#include "platform/db/SentStatements.h"

#include <QDataStream>
#include <QFile>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace bench {

std::vector<Statement> statementsOf(const std::function<void()> &work) {
    // Compared with the whole text sent, so only a statement that is exactly one of these is
    // dropped.
    static const QStringList transactions = {QStringLiteral("BEGIN"), QStringLiteral("BEGIN IMMEDIATE"),
                                             QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK")};
    std::vector<Statement> out;
    for (const auto &[sql, values] : db::statementsSentBy(work)) {
        if (transactions.contains(sql))
            continue;
        QVariantList bound;
        for (const QVariant &v : values)
            bound << db::toBindable(v);
        out.push_back({sql, bound});
    }
    return out;
}

void writeStatements(const std::vector<Statement> &statements, const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::DbError(-1, QStringLiteral("cannot write ") + path);
    QDataStream out(&f);
    // The count goes first so that the reader knows how many pairs follow: two statements are
    // stored as 2, sql, values, sql, values.
    out << qint32(statements.size());
    for (const Statement &s : statements)
        out << s.sql << s.values;
}

std::vector<Statement> readStatements(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(-1, QStringLiteral("cannot read ") + path);
    QDataStream in(&f);
    qint32 n = 0;
    in >> n;
    // A negative count is taken as 0, since converted to size_t it would ask for an enormous
    // vector.
    std::vector<Statement> out(size_t(std::max(n, 0)));
    for (Statement &s : out)
        in >> s.sql >> s.values;
    // One check after the loop is enough: a QDataStream keeps its first error, so a file cut short
    // anywhere still shows here.
    if (in.status() != QDataStream::Ok)
        throw db::DbError(-1, QStringLiteral("unreadable statements in ") + path);
    return out;
}

// Entry i of each list in use belongs to the same statement, so the lists must grow together.
struct BareReader::Handles {
    sqlite3 *lite = nullptr;
    std::vector<sqlite3_stmt *> liteStatements;
    PGconn *pg = nullptr;
    std::vector<QByteArray> pgNames;
    std::vector<std::vector<QByteArray>> pgValues;  // as text, each statement's
    std::vector<std::vector<bool>> pgNulls;
    std::vector<QVariantList> liteValues;
};

namespace {

template <class T>
T handleOf(const db::Db &db, const char *typeName) {
    // The driver hands out its handle as a QVariant holding the pointer. The cast below is valid
    // only if the type name matches, so any other type gives nullptr, which the constructor turns
    // into an error.
    const QVariant h = db.database().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T const *>(h.constData());
}

// "?" outside quotes numbered "$1", "$2" …, as the driver sends a statement
// with values to PostgreSQL.
QByteArray numberedPlaceholders(const QString &sql) {
    QString out;
    int n = 0;
    bool quoted = false;
    for (QChar c : sql) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was. "a = ?
        // AND b = 'it''s ?' AND c = ?" becomes "a = $1 AND b = 'it''s ?' AND c = $2".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}

}  // namespace

BareReader::BareReader(const db::Db &db, const std::vector<Statement> &statements) : h_(std::make_unique<Handles>()) {
    if (db.dialect().isPostgres()) {
        // The same libpq pointer type can be registered under its struct name or its typedef name,
        // so both are tried.
        h_->pg = handleOf<PGconn *>(db, "pg_conn*");
        if (!h_->pg)
            h_->pg = handleOf<PGconn *>(db, "PGconn*");
        if (!h_->pg)
            throw db::DbError(-1, QStringLiteral("no libpq connection under the driver"));
        for (size_t i = 0; i < statements.size(); ++i) {
            const QByteArray name = "bare_" + QByteArray::number(qulonglong(i));
            // No parameter types are given, so the server infers them from the statement. The
            // names bare_0, bare_1 … belong to the connection, and a second reader on it would
            // collide with them while this one lives.
            PGresult *r = PQprepare(h_->pg, name.constData(), numberedPlaceholders(statements[i].sql).constData(), 0,
                                    nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const QString error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            if (!ok)
                throw db::DbError(-1, error);
            h_->pgNames.push_back(name);
            std::vector<QByteArray> texts;
            std::vector<bool> nulls;
            for (const QVariant &v : statements[i].values) {
                // Kept apart from the text because a null value also turns into an empty string,
                // and pass must send the two differently.
                nulls.push_back(!v.isValid() || v.isNull());
                texts.push_back(v.toString().toUtf8());
            }
            h_->pgValues.push_back(texts);
            h_->pgNulls.push_back(nulls);
        }
        return;
    }
    h_->lite = handleOf<sqlite3 *>(db, "sqlite3*");
    if (!h_->lite)
        throw db::DbError(-1, QStringLiteral("no SQLite connection under the driver"));
    for (const Statement &s : statements) {
        const QByteArray text = s.sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h_->lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw db::DbError(-1, QString::fromUtf8(sqlite3_errmsg(h_->lite)));
        h_->liteStatements.push_back(st);
        h_->liteValues.push_back(s.values);
    }
}

BareReader::~BareReader() {
    // Must happen before the connection closes: SQLite won't fully close a connection that still
    // has unfinalized statements.
    for (sqlite3_stmt *st : h_->liteStatements)
        sqlite3_finalize(st);
    for (const QByteArray &name : h_->pgNames)
        PQclear(PQexec(h_->pg, ("DEALLOCATE " + name).constData()));
}

qint64 BareReader::pass() {
    qint64 bytes = 0;
    for (size_t i = 0; i < h_->liteStatements.size(); ++i) {
        sqlite3_stmt *st = h_->liteStatements[i];
        const QVariantList &values = h_->liteValues[i];
        // SQLite numbers its parameters from 1, the list from 0.
        for (int v = 0; v < values.size(); ++v)
            db::bindSqlite(st, v + 1, values[v]);
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                const unsigned char *text = sqlite3_column_text(st, c);
                // Adds the length and the first byte's code, so the sum depends on the data
                // itself: "abc" adds 3 + 97 = 100. A NULL column has no text and adds 0.
                bytes += sqlite3_column_bytes(st, c) + (text ? text[0] : 0);
            }
        // Reset before the result is checked, so that a failed statement is released too. Without
        // it the next pass could not bind new values.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw db::DbError(rc, QString::fromUtf8(sqlite3_errmsg(h_->lite)));
    }
    for (size_t i = 0; i < h_->pgNames.size(); ++i) {
        std::vector<const char *> params;
        // The pointers lead into pgValues, which doesn't change after construction. A null pointer
        // is how libpq is told of an SQL NULL.
        for (size_t v = 0; v < h_->pgValues[i].size(); ++v)
            params.push_back(h_->pgNulls[i][v] ? nullptr : h_->pgValues[i][v].constData());
        // The last argument, 0, asks for the results as text.
        PGresult *r = PQexecPrepared(h_->pg, h_->pgNames[i].constData(), int(params.size()), params.data(), nullptr,
                                     nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw db::DbError(-1, error);
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        // A NULL needs no test here: libpq returns an empty string for it, so length and first
        // byte are both 0.
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                bytes += PQgetlength(r, row, c) + PQgetvalue(r, row, c)[0];
        PQclear(r);
    }
    return bytes;
}

}  // namespace bench
