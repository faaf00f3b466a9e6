#include "plan/PlanApprovalPathData.h"

#include "core/PostHolders.h"
#include "plan/DeptPlanData.h"
#include "platform/db/RowLock.h"

#include <QDate>
#include <functional>
#include <variant>

namespace plan::budgetsystem {

namespace {

// Where a kind of step is kept: fixed names, never outside text.
struct StepTable {
    QString table;         // the steps
    QString numberColumn;  // their place, 1..n under one parent
    QString parentColumn;  // the column naming the parent
    QString parentTable;   // the parent's row, locked by its ID
    QString parentKey;     // the parent's column that parentColumn holds
    bool hasRemark;        // steps carry a 备注, and a start date
};

const StepTable kPlanSteps{QStringLiteral("预算审核路径设置"), QStringLiteral("环节序号"), QStringLiteral("体系ID"),
                           QStringLiteral("预算体系索引"), QStringLiteral("ID"), true};
const StepTable kAdjustmentSteps{QStringLiteral("预算调整审批路径"), QStringLiteral("审批序号"),
                                 QStringLiteral("审批路径编号"), QStringLiteral("预算调整审批路径设置"),
                                 QStringLiteral("审批路径编号"), false};

// A refusal that depends on the parent, read after its row is held; empty
// when the change may go on.
using Guard = std::function<QString(const db::Db &)>;

// Holds the parent's row for the rest of the transaction and gives the
// value its steps name it by; null when the parent is gone.
QVariant holdParent(const db::Db &db, const StepTable &t, qint64 parentId) {
    if (!db::lockRow(db, t.parentTable, QStringLiteral("ID"), parentId, db::Lock::Update))
        return {};
    return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(t.parentKey, t.parentTable), {parentId});
}

// A step names a department in force and one of its posts in force.
QString refusedChoice(const db::Db &db, const StepInput &in) {
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
                  {in.departmentCode})
            .toInt() == 0)
        return QStringLiteral("部门“%1”已不存在，请重新选择").arg(in.departmentCode);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new p WHERE 岗位代号 = ? AND 职能部门代号 = ? AND %1")
                      .arg(core::postInForce(db, QStringLiteral("p"))),
                  {in.postCode, in.departmentCode})
            .toInt() == 0)
        return QStringLiteral("岗位“%1”已不存在或不属于该部门，请重新选择").arg(in.postCode);
    return QString();
}

// Opens a step write inside the caller's transaction: holds the parent and
// runs the guard. The value the steps name the parent by, or the result that
// ends the write (Gone, or Refused with the guard's reason).
std::variant<QVariant, db::WriteResult> openStepWrite(const db::Db &db, const StepTable &t, qint64 parentId,
                                                      const Guard &guard) {
    const QVariant parent = holdParent(db, t, parentId);
    if (parent.isNull())
        return db::WriteResult::gone();
    if (const QString why = guard ? guard(db) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return parent;
}

Guard choiceOf(const StepInput &in) {
    return [&in](const db::Db &db) { return refusedChoice(db, in); };
}

// The first refusal of two guards, in their order.
Guard bothOf(Guard first, Guard second) {
    return [first = std::move(first), second = std::move(second)](const db::Db &db) {
        const QString why = first(db);
        return why.isEmpty() ? second(db) : why;
    };
}

// The number a step holds now under its parent; 0 when it is not there.
int storedNumber(const db::Db &db, const StepTable &t, const QVariant &parent, qint64 stepId) {
    return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ? AND %3 = ?").arg(t.numberColumn, t.table, t.parentColumn),
                     {stepId, parent})
        .toInt();
}

std::vector<PathStep> loadSteps(const db::Db &db, const StepTable &t, const QVariant &parent) {
    std::vector<PathStep> out;
    const QString sql = QStringLiteral(
        "SELECT a.ID, a.%1, a.部门编号, b.职能部门名称, a.岗位编号, c.岗位名称, %2 FROM %3 a "
        "LEFT JOIN 职能部门new b ON a.部门编号 = b.职能部门编号 LEFT JOIN 岗位信息new c ON a.岗位编号 = c.岗位代号 "
        "WHERE a.%4 = ? ORDER BY a.%1, a.ID").arg(t.numberColumn, t.hasRemark ? QStringLiteral("a.备注") : QStringLiteral("NULL"),
                                                 t.table, t.parentColumn);
    for (const QSqlRecord &r : db.rows(sql, {parent}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), r.value(5).toString(), r.value(6).toString()});
    return out;
}

db::WriteResult addStep(const db::Db &db, const StepTable &t, qint64 parentId, const StepInput &in,
                        const Guard &guard = {}) {
    db::Transaction tx(db);
    const auto opened = openStepWrite(db, t, parentId, guard ? bothOf(guard, choiceOf(in)) : choiceOf(in));
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    // After the last stored step, hidden ones too: counting the listed steps
    // gave a number a hidden step already held.
    const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3 = ?")
                                     .arg(t.numberColumn, t.table, t.parentColumn),
                                 {parent})
                           .toInt();
    const qint64 id =
        t.hasRemark
            ? db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号, 起始日期, 备注) VALUES (?, ?, ?, ?, ?, ?)")
                                       .arg(t.table, t.parentColumn, t.numberColumn),
                                   {parent, number, in.departmentCode, in.postCode, QDate::currentDate(),
                                    db::orNull(in.remark)})
            : db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)")
                                       .arg(t.table, t.parentColumn, t.numberColumn),
                                   {parent, number, in.departmentCode, in.postCode});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateStep(const db::Db &db, const StepTable &t, qint64 parentId, qint64 stepId, const StepInput &in,
                           const Guard &guard = {}) {
    db::Transaction tx(db);
    const auto opened = openStepWrite(db, t, parentId, guard ? bothOf(guard, choiceOf(in)) : choiceOf(in));
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    const int changed =
        t.hasRemark ? db.execAffected(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ?, 备注 = ? WHERE ID = ? AND %2 = ?")
                                          .arg(t.table, t.parentColumn),
                                      {in.departmentCode, in.postCode, db::orNull(in.remark), stepId, parent})
                    : db.execAffected(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ? WHERE ID = ? AND %2 = ?")
                                          .arg(t.table, t.parentColumn),
                                      {in.departmentCode, in.postCode, stepId, parent});
    if (changed != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteStep(const db::Db &db, const StepTable &t, qint64 parentId, qint64 stepId, int number,
                           const Guard &guard) {
    db::Transaction tx(db);
    const auto opened = openStepWrite(db, t, parentId, guard);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    if (storedNumber(db, t, parent, stepId) != number)
        return db::WriteResult::changedMeanwhile();
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {stepId});
    db.exec(QStringLiteral("UPDATE %1 SET %2 = %2 - 1 WHERE %3 = ? AND %2 > ?").arg(t.table, t.numberColumn, t.parentColumn),
            {parent, number});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult swapSteps(const db::Db &db, const StepTable &t, qint64 parentId, qint64 stepId, int number,
                          qint64 otherId, int otherNumber, const Guard &guard) {
    db::Transaction tx(db);
    const auto opened = openStepWrite(db, t, parentId, guard);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    if (storedNumber(db, t, parent, stepId) != number || storedNumber(db, t, parent, otherId) != otherNumber)
        return db::WriteResult::changedMeanwhile();
    const QString set = QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(t.table, t.numberColumn);
    db.exec(set, {otherNumber, stepId});
    db.exec(set, {number, otherId});
    tx.commit();
    return db::WriteResult::done();
}

// A plan in approval walks the live path: a change would skip a step or end
// the plan early.
Guard noPlanInApproval(qint64 systemId) {
    return [systemId](const db::Db &db) {
        const bool inApproval =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 p INNER JOIN 预算体系索引 s ON p.预算体系编号 = s.体系编号 "
                                     "WHERE s.ID = ? AND p.审核状态 = ?"),
                      {systemId, kPlanInApproval})
                .toInt() > 0;
        return inApproval ? kPlanInApprovalRefusal : QString();
    };
}

}  // namespace

std::vector<PathStep> loadPlanSteps(const db::Db &db, qint64 systemId) { return loadSteps(db, kPlanSteps, systemId); }

std::vector<PostChoice> postsInForce(const db::Db &db, const QString &departmentCode) {
    std::vector<PostChoice> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new p WHERE 职能部门代号 = ? "
                                                      "AND %1 ORDER BY 岗位代号")
                                           .arg(core::postInForce(db, QStringLiteral("p"))),
                                       {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

std::optional<db::WriteResult> openPlanPathWrite(const db::Db &db, qint64 systemId, const StepInput *choice) {
    const Guard guard = choice ? bothOf(noPlanInApproval(systemId), choiceOf(*choice)) : noPlanInApproval(systemId);
    const auto opened = openStepWrite(db, kPlanSteps, systemId, guard);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    return std::nullopt;
}

db::WriteResult addPlanStep(const db::Db &db, qint64 systemId, const StepInput &in) {
    return addStep(db, kPlanSteps, systemId, in, noPlanInApproval(systemId));
}

db::WriteResult updatePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, const StepInput &in) {
    return updateStep(db, kPlanSteps, systemId, stepId, in, noPlanInApproval(systemId));
}

db::WriteResult deletePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, int number) {
    return deleteStep(db, kPlanSteps, systemId, stepId, number, noPlanInApproval(systemId));
}

db::WriteResult swapPlanSteps(const db::Db &db, qint64 systemId, qint64 stepId, int number, qint64 otherId,
                              int otherNumber) {
    return swapSteps(db, kPlanSteps, systemId, stepId, number, otherId, otherNumber, noPlanInApproval(systemId));
}

db::WriteResult setParallelApproval(const db::Db &db, qint64 systemId, bool parallel) {
    db::Transaction tx(db);
    if (const auto refusal = openPlanPathWrite(db, systemId))
        return *refusal;
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 平行审批 = ? WHERE ID = ?"), {parallel ? 1 : 0, systemId});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<PathStep> loadAdjustmentSteps(const db::Db &db, qint64 pathId) {
    const QVariant number = db.scalar(QStringLiteral("SELECT 审批路径编号 FROM 预算调整审批路径设置 WHERE ID = ?"), {pathId});
    return number.isNull() ? std::vector<PathStep>{} : loadSteps(db, kAdjustmentSteps, number);
}

db::WriteResult addAdjustmentStep(const db::Db &db, qint64 pathId, const StepInput &in) {
    return addStep(db, kAdjustmentSteps, pathId, in);
}

db::WriteResult updateAdjustmentStep(const db::Db &db, qint64 pathId, qint64 stepId, const StepInput &in) {
    return updateStep(db, kAdjustmentSteps, pathId, stepId, in);
}

db::WriteResult deleteAdjustmentStep(const db::Db &db, qint64 pathId, qint64 stepId, int number) {
    return deleteStep(db, kAdjustmentSteps, pathId, stepId, number, {});
}

db::WriteResult swapAdjustmentSteps(const db::Db &db, qint64 pathId, qint64 stepId, int number, qint64 otherId,
                                    int otherNumber) {
    return swapSteps(db, kAdjustmentSteps, pathId, stepId, number, otherId, otherNumber, {});
}

}  // namespace plan::budgetsystem
