#include "funds/FundTables.h"

#include "platform/util/Dates.h"

#include <QSqlQuery>
#include <QSqlRecord>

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

Money planTotal(const std::vector<PlanLine> &lines) {
    Money sum;
    for (const PlanLine &l : lines)
        sum += l.amount;
    return sum;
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

QSqlQuery selectFunds(const db::Db &db, const QString &select, const QString &endColumn, const QDate &notEndedBefore,
                      const QString &orderBy) {
    QString sql = select;
    QVariantList params;
    if (notEndedBefore.isValid()) {
        sql += QStringLiteral("WHERE %1 IS NULL OR %1 >= ? ").arg(endColumn);
        params << notEndedBefore;
    }
    return db.exec(sql + QStringLiteral("ORDER BY ") + orderBy, params);
}

db::WriteResult whyNotWritable(const db::Db &db, const FundTable &t, const QString &keyColumn, const QVariant &key) {
    const int exists =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.table, keyColumn), {key}).toInt();
    return exists > 0 ? db::WriteResult::changedMeanwhile() : db::WriteResult::gone();
}

db::WriteResult startFund(const db::Db &db, const FundTable &t, qint64 id, const QString &userId) {
    const QDateTime now = serverNow(db);
    QVariantList params;
    for (qsizetype i = t.startedMark.count(QLatin1Char('?')); i > 0; --i)
        params << now;
    params << userId << now << id;
    const int n = db.execAffected(QStringLiteral("UPDATE %1 SET %2, CZYDH = ?, UpdateDate = ? WHERE ID = ? AND %3")
                                      .arg(t.table, t.startedMark, t.notStarted),
                                  params);
    return n == 1 ? db::WriteResult::done() : whyNotWritable(db, t, QStringLiteral("ID"), id);
}

db::WriteResult deleteUnbookedFund(const db::Db &db, const FundTable &t, qint64 id, const QString &number) {
    db::Transaction tx(db);
    if (db.execAffected(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE ID = ? AND %2 = ? AND %3")
                            .arg(t.table, t.numberColumn, t.notStarted),
                        {id, number}) != 1)
        return whyNotWritable(db, t, QStringLiteral("ID"), id);
    if (isBookedOn(db, t.receiptTable, t.numberColumn, t.formKind, number))
        return db::WriteResult::refused(QStringLiteral("该%1已有到款记录或报销记录，不能删除").arg(t.formKind));
    for (const auto &[table, column] : t.parts)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {number});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {id});
    tx.commit();
    return db::WriteResult::done();
}

void numberOtherSteps(const db::Db &db, const QString &table, const QString &numberColumn, const QString &number,
                      const QSet<qint64> &written, int lastStep) {
    for (const QSqlRecord &rec :
         db.rows(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ? ORDER BY 序, ID").arg(table, numberColumn), {number})) {
        const qint64 id = rec.value(0).toLongLong();
        if (!written.contains(id))
            db.exec(QStringLiteral("UPDATE %1 SET 序 = ? WHERE ID = ?").arg(table), {++lastStep, id});
    }
}

QDateTime serverNow(const db::Db &db) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    if (!now.isValid())
        throw db::DbError(-1, QStringLiteral("无法读取服务器时间"));
    return now;
}

QString notesTooLongText() { return QStringLiteral("说明最多只能有%1个字").arg(kNotesMaxChars); }

}  // namespace funds
