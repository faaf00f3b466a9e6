#include "platform/db/LargeValues.h"

#include "platform/db/DriverHandles.h"
#include "platform/db/RowLock.h"
#include "platform/db/SqlNames.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

namespace {

void requirePlainNames(const LargeValueAt &at) {
    for (const QString &n : {at.table, at.column, at.keyColumn})
        if (!isPlainName(n))
            throw DbError(-1, QStringLiteral("大对象字段的名称不合规：%1").arg(n));
}

DbError noRow(const LargeValueAt &at) {
    return DbError(-1, QStringLiteral("记录不存在（%1 %2=%3）").arg(at.table, at.keyColumn, at.key.toString()));
}

// "SELECT <what> FROM table WHERE key = ?"
QString selectOne(const LargeValueAt &at, const QString &what) {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(what, at.table, at.keyColumn);
}

sqlite3 *requireSqlite(const Db &db) {
    sqlite3 *h = sqliteHandle(db.database());
    if (!h)
        throw DbError(-1, QStringLiteral("SQLite 连接不可用"));
    return h;
}

DbError sqliteFailure(sqlite3 *h, int rc) {
    return DbError(rc, QString::fromUtf8(sqlite3_errmsg(h)), QString::number(rc));
}

// The row's rowid and the byte length of its value (-1 for NULL) on SQLite.
// length() counts a text's characters, so a text value (written by another
// program) is measured as bytes.
std::pair<qint64, qint64> sqliteRowAndLength(const Db &db, const LargeValueAt &at) {
    const auto r = db.rows(selectOne(at, QStringLiteral("rowid, typeof(%1), length(%1)").arg(at.column)), {at.key});
    if (r.empty())
        throw noRow(at);
    const QString type = r.front().value(1).toString();
    if (type == QLatin1String("null"))
        return {r.front().value(0).toLongLong(), -1};
    if (type == QLatin1String("blob"))
        return {r.front().value(0).toLongLong(), r.front().value(2).toLongLong()};
    return {r.front().value(0).toLongLong(),
            db.scalar(selectOne(at, QStringLiteral("length(CAST(%1 AS BLOB))").arg(at.column)), {at.key}).toLongLong()};
}

// PostgreSQL: the pieces travel as bytes, not as the driver's escaped text
// of them (twice their size, and again as the statement's text), which made
// a piece cost ten times its size and most of the time of a transfer.
PGconn *requirePostgres(const Db &db) {
    const QVariant handle = db.database().driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn *const *>(handle.constData());
    throw DbError(-1, QStringLiteral("PostgreSQL 连接不可用"));
}

using PgResult = std::unique_ptr<PGresult, void (*)(PGresult *)>;

// Runs `sql` with the values $1, $2, ... (texts, and a last one of bytes
// when `bytes` is given), the result's values as bytes.
PgResult runBinary(const Db &db, const char *sql, const QList<QByteArray> &texts, const QByteArray *bytes = nullptr) {
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const QByteArray &t : texts) {
        values.push_back(t.constData());
        lengths.push_back(int(t.size()));
        formats.push_back(0);
    }
    if (bytes) {
        values.push_back(bytes->constData());
        lengths.push_back(int(bytes->size()));
        formats.push_back(1);
    }
    PgResult r(PQexecParams(requirePostgres(db), sql, int(values.size()), nullptr, values.data(), lengths.data(),
                            formats.data(), 1),
               &PQclear);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw DbError(-1, QString::fromUtf8(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(requirePostgres(db))).trimmed(),
                      r ? QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QString());
    return r;
}

QByteArray number(qint64 n) { return QByteArray::number(n); }

}  // namespace

struct LargeValueWriter::Impl {
    Db db;
    LargeValueAt at;
    qint64 length = 0;
    qint64 written = 0;
    bool postgres = false;
    // SQLite: the value opened for writing, and where the new bytes start.
    sqlite3_blob *blob = nullptr;
    qint64 start = 0;
    // PostgreSQL: the large object the pieces are gathered in.
    qint64 oid = 0;

    void openSqlite() {
        sqlite3 *h = requireSqlite(db);
        const auto [rowid, old] = sqliteRowAndLength(db, at);
        start = std::max<qint64>(old, 0);
        // Room for the new bytes, zeros that the pieces then overwrite: a
        // zeroblob is stored without being made in memory, as long as it is
        // the row's last value (the tables that take files keep them last;
        // in the middle of a row it is made whole, and the row with it).
        // Behind a value the old bytes are copied once into the longer one.
        const QString room = start == 0 ? QStringLiteral("zeroblob(?)")
                                        : QStringLiteral("CAST(%1 || zeroblob(?) AS BLOB)").arg(at.column);
        db.execAffected(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = ?").arg(at.table, at.column, room),
                        {length, rowid});
        const QByteArray table = at.table.toUtf8(), column = at.column.toUtf8();
        if (const int rc = sqlite3_blob_open(h, "main", table.constData(), column.constData(), rowid, 1, &blob);
            rc != SQLITE_OK) {
            blob = nullptr;
            throw sqliteFailure(h, rc);
        }
    }

    void openPostgres() {
        if (!lockRow(db, at.table, at.keyColumn, at.key, Lock::Update))
            throw noRow(at);
        oid = db.scalar(QStringLiteral("SELECT lo_create(0)")).toLongLong();
    }

    void closeBlob() {
        if (blob)
            sqlite3_blob_close(blob);
        blob = nullptr;
    }
};

LargeValueWriter::LargeValueWriter(const Db &db, const LargeValueAt &at, qint64 length) : d_(std::make_unique<Impl>()) {
    requirePlainNames(at);
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("写入%1的大对象须在事务中进行").arg(at.table));
    d_->db = db;
    d_->at = at;
    d_->length = length;
    d_->postgres = db.dialect().isPostgres();
    if (d_->postgres)
        d_->openPostgres();
    else
        d_->openSqlite();
}

LargeValueWriter::~LargeValueWriter() { d_->closeBlob(); }

void LargeValueWriter::write(const QByteArray &piece) {
    if (d_->written + piece.size() > d_->length)
        throw DbError(-1, QStringLiteral("写入%1的字节多于预定的 %2 字节").arg(d_->at.table).arg(d_->length));
    if (piece.isEmpty())
        return;
    if (d_->postgres) {
        runBinary(d_->db, "SELECT lo_put($1::oid, $2::bigint, $3::bytea)", {number(d_->oid), number(d_->written)}, &piece);
    } else if (const int rc = sqlite3_blob_write(d_->blob, piece.constData(), int(piece.size()),
                                                 int(d_->start + d_->written));
               rc != SQLITE_OK) {
        throw sqliteFailure(requireSqlite(d_->db), rc);
    }
    d_->written += piece.size();
}

void LargeValueWriter::finish() {
    if (d_->written != d_->length)
        throw DbError(-1, QStringLiteral("写入%1的字节少于预定的 %2 字节").arg(d_->at.table).arg(d_->length));
    if (!d_->postgres) {
        d_->closeBlob();
        return;
    }
    const LargeValueAt &at = d_->at;
    d_->db.execAffected(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, CAST('' AS BYTEA)) || lo_get(?) WHERE %3 = ?")
                            .arg(at.table, at.column, at.keyColumn),
                        {d_->oid, at.key});
    d_->db.scalar(QStringLiteral("SELECT lo_unlink(?)"), {d_->oid});
}

namespace {

bool readSqlite(const Db &db, const LargeValueAt &at, const std::function<void(const QByteArray &)> &take) {
    sqlite3 *h = requireSqlite(db);
    const auto r = db.rows(selectOne(at, QStringLiteral("rowid, typeof(%1)").arg(at.column)), {at.key});
    if (r.empty())
        throw noRow(at);
    const QString type = r.front().value(1).toString();
    if (type == QLatin1String("null"))
        return false;
    if (type != QLatin1String("blob") && type != QLatin1String("text")) {
        // A number another program stored: short, and read as it is.
        take(db.scalar(selectOne(at, at.column), {at.key}).toByteArray());
        return true;
    }
    const QByteArray table = at.table.toUtf8(), column = at.column.toUtf8();
    sqlite3_blob *blob = nullptr;
    if (const int rc = sqlite3_blob_open(h, "main", table.constData(), column.constData(),
                                         r.front().value(0).toLongLong(), 0, &blob);
        rc != SQLITE_OK)
        throw sqliteFailure(h, rc);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob *)> open(blob, &sqlite3_blob_close);
    const qint64 size = sqlite3_blob_bytes(blob);
    for (qint64 at = 0; at < size; at += kLargeValuePiece) {
        QByteArray piece(int(std::min(kLargeValuePiece, size - at)), Qt::Uninitialized);
        if (const int rc = sqlite3_blob_read(blob, piece.data(), int(piece.size()), int(at)); rc != SQLITE_OK)
            throw sqliteFailure(h, rc);
        take(piece);
    }
    return true;
}

// The value is copied once, on the server, into a large object that is read
// in pieces and dropped: a piece of a compressed value would make the
// server decompress everything before it, again for every piece.
bool readPostgres(const Db &db, const LargeValueAt &at, const std::function<void(const QByteArray &)> &take) {
    Transaction tx(db);
    const auto r = db.rows(selectOne(at, QStringLiteral("lo_from_bytea(0, %1), octet_length(%1)").arg(at.column)),
                           {at.key});
    if (r.empty())
        throw noRow(at);
    if (r.front().isNull(0))
        return false;
    const qint64 oid = r.front().value(0).toLongLong(), size = r.front().value(1).toLongLong();
    for (qint64 offset = 0; offset < size; offset += kLargeValuePiece) {
        const PgResult piece = runBinary(db, "SELECT lo_get($1::oid, $2::bigint, $3::integer)",
                                         {number(oid), number(offset), number(std::min(kLargeValuePiece, size - offset))});
        take(QByteArray::fromRawData(PQgetvalue(piece.get(), 0, 0), PQgetlength(piece.get(), 0, 0)));
    }
    db.scalar(QStringLiteral("SELECT lo_unlink(?)"), {oid});
    tx.commit();
    return true;
}

}  // namespace

std::optional<qint64> largeValueLength(const Db &db, const LargeValueAt &at) {
    requirePlainNames(at);
    if (!db.dialect().isPostgres()) {
        const qint64 length = sqliteRowAndLength(db, at).second;
        return length < 0 ? std::nullopt : std::optional<qint64>(length);
    }
    const auto r = db.rows(selectOne(at, QStringLiteral("octet_length(%1)").arg(at.column)), {at.key});
    if (r.empty())
        throw noRow(at);
    return r.front().isNull(0) ? std::nullopt : std::optional<qint64>(r.front().value(0).toLongLong());
}

bool readLargeValue(const Db &db, const LargeValueAt &at, const std::function<void(const QByteArray &)> &take) {
    requirePlainNames(at);
    return db.dialect().isPostgres() ? readPostgres(db, at, take) : readSqlite(db, at, take);
}

}  // namespace db
