#include "funds/FundTables.h"

#include "platform/util/Dates.h"

namespace funds {

qint64 nextFreeSerial(const db::Db &db, const QString &table, const QString &numberColumn,
                      const std::function<QString(qint64)> &numberOf) {
    qint64 n = db.scalar(QStringLiteral("SELECT MAX(流水号) FROM %1").arg(table)).toLongLong() + 1;
    const QString taken = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, numberColumn);
    while (db.scalar(taken, {numberOf(n)}).toInt() > 0)
        ++n;
    return n;
}

db::WriteResult retryWhenNumberTaken(const db::Db &db, const std::function<db::WriteResult()> &attempt) {
    for (int tries = 1;; ++tries) {
        try {
            return attempt();
        } catch (const db::DbError &e) {
            if (!db::isUniqueViolation(e) || tries >= 5 || db.transactionDepth() > 0)
                throw;
        }
    }
}

bool isBookedOn(const db::Db &db, const QString &receiptTable, const QString &fundColumn, const QString &formKind,
                const QString &number) {
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(receiptTable, fundColumn), {number})
            .toInt() > 0)
        return true;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单明细 m INNER JOIN 报销单表 b ON m.报销单ID = b.报销单ID "
                                    "WHERE b.报销单类别 = ? AND b.经费类别 = ?"),
                     {formKind, number})
               .toInt() > 0;
}

QDateTime serverNow(const db::Db &db) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    if (!now.isValid())
        throw db::DbError(-1, QStringLiteral("无法读取服务器时间"));
    return now;
}

}  // namespace funds
