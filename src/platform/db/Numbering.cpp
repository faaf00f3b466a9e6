#include "platform/db/Numbering.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace db {

NewNumber nextNumber(const Db &db, const Numbering &n) {
    QString largest = QStringLiteral("SELECT MAX(%1) FROM %2").arg(n.runningColumn, n.table);
    if (!n.scope.isEmpty())
        largest += QStringLiteral(" WHERE ") + n.scope;
    NewNumber out;
    out.running = db.scalar(largest, n.scopeValues).toLongLong() + 1;
    out.text = n.format(out.running);
    const QString taken = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n.table, n.numberColumn);
    while (db.scalar(taken, {out.text}).toInt() > 0)
        out.text = n.format(++out.running);
    return out;
}

namespace {

// The advisory locks of numbers: the first key names them, the second the
// numbered table and column. Two-key locks never meet the one-key lock of
// the schema upgrade.
constexpr qint32 kNumberLocks = 4120714;

// A stable key of the table and column (32-bit FNV-1a of their UTF-8 text):
// every workstation, whatever its version, derives the same one.
qint32 lockKeyOf(const Numbering &n) {
    quint32 hash = 2166136261u;
    for (const char c : (n.table + QLatin1Char('.') + n.numberColumn).toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return qint32(hash);
}

WriteResult writeUnderNumberLock(const Db &db, const Numbering &n, const NumberedWrite &write) {
    Transaction tx(db);  // on SQLite BEGIN IMMEDIATE: the write lock from here on
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
                {kNumberLocks, lockKeyOf(n)});
    const WriteResult r = write(nextNumber(db, n));
    if (r.isDone())
        tx.commit();
    return r;
}

}  // namespace

WriteResult writeWithNewNumber(const Db &db, const Numbering &numbering, const NumberedWrite &write) {
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return writeUnderNumberLock(db, numbering, write);
        } catch (const DbError &e) {
            if (!isUniqueViolation(e) || db.transactionDepth() > 0 || attempt >= kAttempts)
                throw;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(1u + 3u * unsigned(std::min(attempt, 10))));
    }
}

}  // namespace db
