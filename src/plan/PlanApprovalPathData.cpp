#include "plan/PlanApprovalPathData.h"

#include "core/LogonContext.h"
#include "plan/DeptPlanData.h"
#include "platform/db/RowLock.h"

#include <QDate>

namespace plan::budgetsystem {

namespace {

const QString kSystems = QStringLiteral("预算体系索引");

// Holds the system's row for the rest of the transaction; false when the
// system is gone.
bool holdSystem(const db::Db &db, qint64 systemId) {
    return db::lockRow(db, kSystems, QStringLiteral("ID"), systemId, db::Lock::Update);
}

// A plan in approval walks the live path: a change would skip a step or end
// the plan early.
bool planInApproval(const db::Db &db, qint64 systemId) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 p INNER JOIN 预算体系索引 s ON p.预算体系编号 = s.体系编号 "
                                    "WHERE s.ID = ? AND p.审核状态 = ?"),
                     {systemId, kPlanInApproval})
               .toInt() > 0;
}

QString refusedStep(const db::Db &db, const StepInput &in) {
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
                  {in.departmentCode})
            .toInt() == 0)
        return QStringLiteral("部门“%1”已不存在，请重新选择").arg(in.departmentCode);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ? "
                                 "AND 终止日期 IS NULL"),
                  {in.postCode, in.departmentCode})
            .toInt() == 0)
        return QStringLiteral("岗位“%1”已不存在或不属于该部门，请重新选择").arg(in.postCode);
    return QString();
}

// The number a step holds now, 0 when it is not the system's.
int storedNumber(const db::Db &db, qint64 systemId, qint64 stepId) {
    return db.scalar(QStringLiteral("SELECT 环节序号 FROM 预算审核路径设置 WHERE ID = ? AND 体系ID = ?"), {stepId, systemId})
        .toInt();
}

}  // namespace

std::vector<PathStep> loadPlanSteps(const db::Db &db, qint64 systemId) {
    std::vector<PathStep> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT a.ID, a.环节序号, a.部门编号, b.职能部门名称, a.岗位编号, c.岗位名称, a.备注 "
                                "FROM 预算审核路径设置 a LEFT JOIN 职能部门new b ON a.部门编号 = b.职能部门编号 "
                                "LEFT JOIN 岗位信息new c ON a.岗位编号 = c.岗位代号 WHERE a.体系ID = ? "
                                "ORDER BY a.环节序号, a.ID"),
                 {systemId}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), r.value(5).toString(), r.value(6).toString()});
    return out;
}

std::vector<PostChoice> postsInForce(const db::Db &db, const QString &departmentCode) {
    std::vector<PostChoice> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new WHERE 职能部门代号 = ? "
                                                      "AND 终止日期 IS NULL ORDER BY 岗位代号"),
                                       {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

db::WriteResult addPlanStep(const db::Db &db, qint64 systemId, const StepInput &in) {
    db::Transaction tx(db);
    if (!holdSystem(db, systemId))
        return db::WriteResult::gone();
    if (const QString why = refusedStep(db, in); !why.isEmpty())
        return db::WriteResult::refused(why);
    // After the last stored step, hidden ones too: the listed count gave
    // a number a hidden step already held.
    const int number =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(环节序号), 0) + 1 FROM 预算审核路径设置 WHERE 体系ID = ?"), {systemId})
            .toInt();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期, 备注) VALUES (?, ?, ?, ?, ?, ?)"),
        {systemId, number, in.departmentCode, in.postCode, QDate::currentDate(), db::orNull(in.remark)});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updatePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, const StepInput &in) {
    db::Transaction tx(db);
    if (!holdSystem(db, systemId))
        return db::WriteResult::gone();
    if (const QString why = refusedStep(db, in); !why.isEmpty())
        return db::WriteResult::refused(why);
    const int changed = db.execAffected(
        QStringLiteral("UPDATE 预算审核路径设置 SET 部门编号 = ?, 岗位编号 = ?, 备注 = ? WHERE ID = ? AND 体系ID = ?"),
        {in.departmentCode, in.postCode, db::orNull(in.remark), stepId, systemId});
    if (changed != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deletePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, int number) {
    db::Transaction tx(db);
    if (!holdSystem(db, systemId))
        return db::WriteResult::gone();
    if (planInApproval(db, systemId))
        return db::WriteResult::refused(kPlanInApprovalRefusal);
    if (storedNumber(db, systemId, stepId) != number)
        return db::WriteResult::changedMeanwhile();
    db.exec(QStringLiteral("DELETE FROM 预算审核路径设置 WHERE ID = ?"), {stepId});
    db.exec(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = 环节序号 - 1 WHERE 体系ID = ? AND 环节序号 > ?"),
            {systemId, number});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult swapPlanSteps(const db::Db &db, qint64 systemId, qint64 stepId, int number, qint64 otherId,
                              int otherNumber) {
    db::Transaction tx(db);
    if (!holdSystem(db, systemId))
        return db::WriteResult::gone();
    if (planInApproval(db, systemId))
        return db::WriteResult::refused(kPlanInApprovalRefusal);
    if (storedNumber(db, systemId, stepId) != number || storedNumber(db, systemId, otherId) != otherNumber)
        return db::WriteResult::changedMeanwhile();
    db.exec(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = ? WHERE ID = ?"), {otherNumber, stepId});
    db.exec(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = ? WHERE ID = ?"), {number, otherId});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult setParallelApproval(const db::Db &db, qint64 systemId, bool parallel) {
    db::Transaction tx(db);
    if (!holdSystem(db, systemId))
        return db::WriteResult::gone();
    if (planInApproval(db, systemId))
        return db::WriteResult::refused(kPlanInApprovalRefusal);
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 平行审批 = ? WHERE ID = ?"), {parallel ? 1 : 0, systemId});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace plan::budgetsystem
