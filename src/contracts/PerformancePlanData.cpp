#include "contracts/PerformancePlanData.h"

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

db::WriteResult insertPerformanceNode(const db::Db &db, const QString &number, const PerformanceNode &n) {
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES (?, ?, ?, ?)"),
        {number, n.stage, db::orNull(n.requirement), db::orNull(n.deadline)});
    return db::WriteResult::done(id);
}

db::WriteResult updatePerformanceNode(const db::Db &db, const PerformanceNode &n) {
    return db::oneRowOrGone(db.execAffected(QStringLiteral("UPDATE 合同履行计划表 SET 阶段 = ?, 要求 = ?, 时间节点 = ? WHERE ID = ?"),
                                        {n.stage, db::orNull(n.requirement), db::orNull(n.deadline), n.id}));
}

db::WriteResult saveCompletionCheck(const db::Db &db, qint64 id, const QString &completion, const QString &checker,
                                    const QDate &checked) {
    return db::oneRowOrGone(
        db.execAffected(QStringLiteral("UPDATE 合同履行计划表 SET 完成情况 = ?, 检查人 = ?, 检查日期 = ? WHERE ID = ?"),
                        {completion, checker, db::orNull(checked), id}));
}

}  // namespace contracts
