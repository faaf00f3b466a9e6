#include "platform/db/RowLock.h"

#include "platform/db/HeldRows.h"
#include "platform/db/InLists.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace db {

namespace {

void requirePlainName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    if (!re.match(name).hasMatch())
        throw DbError(-1, QStringLiteral("不能锁定的名称：%1").arg(name));
}

void requireLockable(const Db &db, const QString &table, const QString &keyColumn) {
    requirePlainName(table);
    requirePlainName(keyColumn);
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("锁定%1的行须在事务中进行").arg(table));
}

// The advisory locks of takeTurn: the first key names them (the numbers'
// are 4120714), the second the kind of row and its parent.
constexpr qint32 kTurnLocks = 4120715;

}  // namespace

qint32 advisoryKeyOf(const QString &text) {
    quint32 hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return qint32(hash);
}

void takeTurn(const Db &db, const QString &what, const QString &key) {
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("%1须在事务中轮流写入").arg(what));
    if (db.dialect().isPostgres())
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
                  {kTurnLocks, advisoryKeyOf(what + QLatin1Char('|') + key)});
}

QString lockClause(const Db &db, Lock lock) {
    if (!db.dialect().isPostgres())
        return {};
    return lock == Lock::Update ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE");
}

bool lockRow(const Db &db, const QString &table, const QString &keyColumn, const QVariant &key, Lock lock) {
    requireLockable(db, table, keyColumn);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(heldRowSelect(db, table), table, keyColumn) +
                        lockClause(db, lock);
    // All matching rows are locked on PostgreSQL, so the rows are read to the end.
    const std::vector<QSqlRecord> rows = db.rows(sql, {key});
    // A row locked for update is held by the write: it may change the row
    // (a balance, a total kept beside the record) and add rows under it. A
    // row locked shared may have rows added under it, and is not changed.
    for (const QSqlRecord &row : rows)
        RowHolds::noteLockedRow(db, table, row, lock);
    return !rows.empty();
}

std::vector<qint64> lockRowsInKeyOrder(const Db &db, const QString &table, const QString &keyColumn,
                                       std::vector<qint64> keys, Lock lock) {
    requireLockable(db, table, keyColumn);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // A few hundred keys to a statement, each read in key order: the rows
    // are locked in the order they are read.
    QSet<qint64> found;
    inLists(valuesOf(keys), [&](const QString &marks, const QVariantList &part) {
        const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4) ORDER BY %1")
                                .arg(keyColumn, heldRowSelect(db, table), table, marks) +
                            lockClause(db, lock);
        for (const QSqlRecord &row : db.rows(sql, part)) {
            RowHolds::noteLockedRow(db, table, row, lock);
            found.insert(row.value(0).toLongLong());
        }
    });
    std::vector<qint64> missing;
    for (qint64 key : keys)
        if (!found.contains(key))
            missing.push_back(key);
    return missing;
}

QStringList lockRowsInKeyOrder(const Db &db, const QString &table, const QString &keyColumn, QStringList keys,
                               Lock lock) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QStringList missing;
    for (const QString &key : keys)
        if (!lockRow(db, table, keyColumn, key, lock))
            missing.push_back(key);
    return missing;
}

}  // namespace db
