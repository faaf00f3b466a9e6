#include "contracts/PerformancePlanData.h"

#include "contracts/ContractState.h"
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

// A write to a stored milestone, with its contract held for the action:
// Gone when either is no longer there.
db::WriteResult writeToNode(const db::Db &db, qint64 id, ContractAction action, const QString &set,
                            QVariantList values) {
    const QVariant number = db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同履行计划表 WHERE ID = ?"), {id});
    if (number.isNull())
        return db::WriteResult::gone();
    return writeOnContract(db, contractNumbered(number.toString()), action, db::Lock::Share, [&](const HeldContract &) {
        values << id << number;
        return db::oneRowOrGone(db.execAffected(
            QStringLiteral("UPDATE 合同履行计划表 SET ") + set + QStringLiteral(" WHERE ID = ? AND 合同编号 = ?"), values));
    });
}

}  // namespace

db::WriteResult insertPerformanceNode(const db::Db &db, const QString &number, const PerformanceNode &n) {
    return writeOnContract(db, contractNumbered(number), ContractAction::EditRegister, db::Lock::Share,
                           [&](const HeldContract &) {
                               return db::WriteResult::done(db.insertReturningId(
                                   QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点)"
                                                  " VALUES (?, ?, ?, ?)"),
                                   {number, n.stage, db::orNull(n.requirement), db::orNull(n.deadline)}));
                           });
}

db::WriteResult updatePerformanceNode(const db::Db &db, const PerformanceNode &n) {
    return writeToNode(db, n.id, ContractAction::EditRegister, QStringLiteral("阶段 = ?, 要求 = ?, 时间节点 = ?"),
                       {n.stage, db::orNull(n.requirement), db::orNull(n.deadline)});
}

db::WriteResult saveCompletionCheck(const db::Db &db, qint64 id, const QString &completion, const QString &checker,
                                    const QDate &checked) {
    return writeToNode(db, id, ContractAction::CheckCompletion, QStringLiteral("完成情况 = ?, 检查人 = ?, 检查日期 = ?"),
                       {completion, checker, db::orNull(checked)});
}

}  // namespace contracts
