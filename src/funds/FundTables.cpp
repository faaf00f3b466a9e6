#include "funds/FundTables.h"

#include "platform/util/Dates.h"

#include <QSqlQuery>

namespace funds {

std::vector<PlanLine> loadPlanLines(const db::Db &db, const PlanTable &t, const QString &number, PlanOrder order) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT l.ID, l.经费代号, s.科目名称, l.经费 FROM %1 l "
                                         "INNER JOIN 财务科目 s ON l.经费代号 = s.科目代号 WHERE l.%2 = ? ORDER BY %3")
                              .arg(t.table, t.fundColumn,
                                   order == PlanOrder::BySubject ? QStringLiteral("length(l.经费代号), l.经费代号")
                                                                 : QStringLiteral("l.ID")),
                          {number});
    std::vector<PlanLine> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       Money::fromVariant(q.value(3))});
    return out;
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
