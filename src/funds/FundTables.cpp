#include "funds/FundTables.h"

#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace funds {

std::vector<PlanLine> loadPlanLines(const db::Db &db, const PlanTable &t, const QString &number, PlanOrder order) {
    const db::RecordShape shape{t.table, QStringLiteral("ID"), {QStringLiteral("经费代号"), QStringLiteral("经费")}};
    QSqlQuery q = db.exec(QStringLiteral("SELECT l.ID, l.经费代号, s.科目名称, l.经费 FROM %1 l "
                                         "INNER JOIN 财务科目 s ON l.经费代号 = s.科目代号 WHERE l.%2 = ? ORDER BY %3")
                              .arg(t.table, t.fundColumn,
                                   order == PlanOrder::BySubject ? QStringLiteral("length(l.经费代号), l.经费代号")
                                                                 : QStringLiteral("l.ID")),
                          {number});
    std::vector<PlanLine> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       Money::fromVariant(q.value(3)), db::RecordImage(shape, q.record())});
    return out;
}

Money planTotal(const std::vector<PlanLine> &lines) {
    Money sum;
    for (const PlanLine &l : lines)
        sum += l.amount;
    return sum;
}

std::optional<db::WriteResult> rowHeldAsRead(const db::Db &db, const db::RecordImage &asRead, const QString &fundColumn,
                                             const QString &number, const QString &which) {
    if (asRead.isNull())
        return db::WriteResult::refused(QStringLiteral("没有读出要修改的行，不能保存，请重新打开后再试"));
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which, {fundColumn});
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return held.refusal;
    if (held.stored.value(fundColumn).toString() != number)
        return db::WriteResult::gone(which);
    return held.refusal;
}

std::optional<db::WriteResult> sameRowTwice(const std::vector<qint64> &ids) {
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (id == 0)
            continue;
        if (seen.contains(id))
            return db::WriteResult::refused(QStringLiteral("同一行在一次保存中出现了两次，请重新打开后再保存"));
        seen.insert(id);
    }
    return std::nullopt;
}

std::optional<db::WriteResult> amountAtDoor(const Money &amount, const QString &caption) {
    if (const auto why = door::amountRefusal(amount, caption))
        return db::WriteResult::refused(*why);
    return std::nullopt;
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

std::optional<db::WriteResult> unstartedFundAsRead(const db::Db &db, const FundTable &t, const db::RecordImage &asRead) {
    const QString which = t.formKind + QStringLiteral("“%1”").arg(asRead.value(t.numberColumn).toString());
    if (asRead.isNull())
        return db::WriteResult::refused(QStringLiteral("没有读出要修改的%1，请重新打开后再试").arg(t.formKind));
    // A fund started since it was read meets "changed meanwhile" (the window
    // shows it anew); one read as started was never offered the write.
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which);
    if (!held)
        return held.refusal;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ? AND %2").arg(t.table, t.notStarted), {asRead.key()})
            .toInt() != 1)
        return db::WriteResult::refused(which + QStringLiteral("已经开始执行，不能再修改、删除或开始执行"));
    return std::nullopt;
}

db::WriteResult startFund(const db::Db &db, const FundTable &t, const db::RecordImage &asRead, const QString &userId) {
    db::Transaction tx(db);
    if (const auto refusal = unstartedFundAsRead(db, t, asRead))
        return *refusal;
    const QDateTime now = serverNow(db);
    QVariantList params;
    for (qsizetype i = t.startedMark.count(QLatin1Char('?')); i > 0; --i)
        params << now;
    params << userId << now << asRead.key();
    db.exec(QStringLiteral("UPDATE %1 SET %2, CZYDH = ?, UpdateDate = ? WHERE ID = ?").arg(t.table, t.startedMark), params);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteUnbookedFund(const db::Db &db, const FundTable &t, const db::RecordImage &asRead) {
    db::Transaction tx(db);
    if (const auto refusal = unstartedFundAsRead(db, t, asRead))
        return *refusal;
    const QString number =
        db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(t.numberColumn, t.table), {asRead.key()}).toString();
    if (isBookedOn(db, t.receiptTable, t.numberColumn, t.formKind, number))
        return db::WriteResult::refused(QStringLiteral("该%1已有到款记录或报销记录，不能删除").arg(t.formKind));
    for (const auto &[table, column] : t.parts)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {number});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {asRead.key()});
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
