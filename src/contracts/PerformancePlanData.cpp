#include "contracts/PerformancePlanData.h"

#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QSqlRecord>

namespace contracts {

std::vector<PerformanceNode> loadPerformancePlan(const db::Db &db, const QString &number) {
    std::vector<PerformanceNode> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 阶段, 要求, 时间节点, 完成情况, 检查人, 检查日期"
                                                      " FROM 合同履行计划表 WHERE 合同编号 = ? ORDER BY ID"),
                                       {number})) {
        PerformanceNode n;
        n.id = r.value(0).toLongLong();
        n.stage = r.value(1).toString();
        n.requirement = r.value(2).toString();
        n.deadline = dates::dateFromDb(r.value(3));
        n.completion = r.value(4).toString();
        n.checker = r.value(5).toString();
        n.checked = dates::dateFromDb(r.value(6));
        out.push_back(n);
    }
    return out;
}

namespace {

// Holds the contract for the rest of the transaction, so that it is not
// deleted under the milestone written for it.
bool holdContract(const db::Db &db, const QString &number) {
    return db::lockRow(db, QStringLiteral("合同信息"), QStringLiteral("合同编号"), number, db::Lock::Share);
}

// A write to a stored milestone, with its contract held: Gone when either
// is no longer there.
db::WriteResult writeToNode(const db::Db &db, qint64 id, const QString &set, QVariantList values) {
    db::Transaction tx(db);
    const QVariant number = db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同履行计划表 WHERE ID = ?"), {id});
    if (number.isNull() || !holdContract(db, number.toString()))
        return db::WriteResult::gone();
    values << id;
    const db::WriteResult r = db::oneRowOrGone(
        db.execAffected(QStringLiteral("UPDATE 合同履行计划表 SET ") + set + QStringLiteral(" WHERE ID = ?"), values));
    if (r.isDone())
        tx.commit();
    return r;
}

}  // namespace

db::WriteResult insertPerformanceNode(const db::Db &db, const QString &number, const PerformanceNode &n) {
    db::Transaction tx(db);
    if (!holdContract(db, number))
        return db::WriteResult::gone(QStringLiteral("合同%1").arg(number));
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES (?, ?, ?, ?)"),
        {number, n.stage, db::orNull(n.requirement), db::orNull(n.deadline)});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updatePerformanceNode(const db::Db &db, const PerformanceNode &n) {
    return writeToNode(db, n.id, QStringLiteral("阶段 = ?, 要求 = ?, 时间节点 = ?"),
                       {n.stage, db::orNull(n.requirement), db::orNull(n.deadline)});
}

db::WriteResult saveCompletionCheck(const db::Db &db, qint64 id, const QString &completion, const QString &checker,
                                    const QDate &checked) {
    return writeToNode(db, id, QStringLiteral("完成情况 = ?, 检查人 = ?, 检查日期 = ?"),
                       {completion, checker, db::orNull(checked)});
}

}  // namespace contracts
