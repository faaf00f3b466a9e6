#include "common/BareReader.h"

#include <QFile>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace bench {

QStringList statementsOfFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(-1, QStringLiteral("cannot read ") + path);
    const QString text = QString::fromUtf8(f.readAll());
    QStringList out;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

struct BareReader::Handles {
    sqlite3 *lite = nullptr;
    std::vector<sqlite3_stmt *> liteStatements;
    PGconn *pg = nullptr;
    std::vector<QByteArray> pgNames;
};

namespace {

template <class T>
T handleOf(const db::Db &db, const char *typeName) {
    const QVariant h = db.database().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T const *>(h.constData());
}

}  // namespace

BareReader::BareReader(const db::Db &db, const QStringList &statements) : h_(std::make_unique<Handles>()) {
    if (db.dialect().isPostgres()) {
        h_->pg = handleOf<PGconn *>(db, "pg_conn*");
        if (!h_->pg)
            h_->pg = handleOf<PGconn *>(db, "PGconn*");
        if (!h_->pg)
            throw db::DbError(-1, QStringLiteral("no libpq connection under the driver"));
        for (int i = 0; i < statements.size(); ++i) {
            const QByteArray name = "bare_" + QByteArray::number(i);
            PGresult *r = PQprepare(h_->pg, name.constData(), statements[i].toUtf8().constData(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const QString error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            if (!ok)
                throw db::DbError(-1, error);
            h_->pgNames.push_back(name);
        }
        return;
    }
    h_->lite = handleOf<sqlite3 *>(db, "sqlite3*");
    if (!h_->lite)
        throw db::DbError(-1, QStringLiteral("no SQLite connection under the driver"));
    for (const QString &sql : statements) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h_->lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw db::DbError(-1, QString::fromUtf8(sqlite3_errmsg(h_->lite)));
        h_->liteStatements.push_back(st);
    }
}

BareReader::~BareReader() {
    for (sqlite3_stmt *st : h_->liteStatements)
        sqlite3_finalize(st);
    for (const QByteArray &name : h_->pgNames)
        PQclear(PQexec(h_->pg, ("DEALLOCATE " + name).constData()));
}

qint64 BareReader::pass() {
    qint64 bytes = 0;
    for (sqlite3_stmt *st : h_->liteStatements) {
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                const unsigned char *text = sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c) + (text ? text[0] : 0);
            }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw db::DbError(rc, QString::fromUtf8(sqlite3_errmsg(h_->lite)));
    }
    for (const QByteArray &name : h_->pgNames) {
        PGresult *r = PQexecPrepared(h_->pg, name.constData(), 0, nullptr, nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw db::DbError(-1, error);
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                bytes += PQgetlength(r, row, c) + PQgetvalue(r, row, c)[0];
        PQclear(r);
    }
    return bytes;
}

}  // namespace bench
