/*
 * Decides whether a write on a department plan may go ahead, and holds the budget system such a
 * write reads. Stored state text becomes an enum value, a table says which actions that value
 * allows, and both holdPlanFor overloads hand these rules to db::holdFor together with the wording
 * of a refusal. The system look-ups share one routine that finds a row, locks it and reads it
 * again. Locks belong to the caller's transaction, so a transaction must be open before a plan or
 * system is held.
 */
#include "plan/DeptPlanStates.h"

#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "plan/DeptPlanWrites.h"

namespace plan {

namespace {

const QString kTable = QStringLiteral("预算计划");
const QString kKey = QStringLiteral("计划编号");
const QString kState = QStringLiteral("审核状态");

// Only the decision and opinion texts name the plan and its state: deciding on an approved plan
// numbered X gives “X” and “审核通过”. Both values go into a single arg call, so a "%2" inside a plan
// number is not replaced in turn.
QString refusalOf(const QString &plan, PlanState state, PlanAction action) {
    switch (action) {
    case PlanAction::ChangeLines: return kPlanLinesLocked;
    case PlanAction::Submit: return kAlreadySubmitted;
    case PlanAction::Decide:
        return QStringLiteral("预算计划“%1”现在是“%2”状态，不能审批！").arg(plan, planStateText(state));
    case PlanAction::SaveOpinion:
        return QStringLiteral("预算计划“%1”现在是“%2”状态，不能保存审批意见！").arg(plan, planStateText(state));
    }
    return {};
}

// How a plan's state is read and what a refused action is told.
db::RecordStates<PlanState, PlanAction> planStates(const QString &plan) {
    // The state depends on the stored text alone, so the date is ignored and callers pass an empty
    // one. The plan number is captured by copy, which keeps the refusal lambda independent of the
    // caller's string.
    return {&planStateTable(),
            {kState, QStringLiteral("审批环节序号"), QStringLiteral("部门代号"), QStringLiteral("预算体系编号")},
            [](const QSqlRecord &stored, const QDate &) { return planStateOf(stored.value(kState).toString()); },
            [plan](PlanState state, PlanAction a) { return refusalOf(plan, state, a); }};
}

// The first system the condition finds, held, and read again under the lock:
// nothing when it went, or no longer matches, before the lock was taken.
std::optional<HeldSystem> heldSystem(const db::Db &db, const QString &column, const QString &value) {
    static const QString read = QStringLiteral(
        "SELECT ID, 体系编号, 体系名称, 预算类型, COALESCE(预算计划字, ''), COALESCE(平行审批, 0) FROM 预算体系索引 ");
    const QString where = QStringLiteral("WHERE %1 = ?").arg(column);
    // This read takes no lock and only picks the ID. With IDs 4 and 9 both matching, 4 is chosen;
    // if 4 is renamed before the lock, the result is nothing, and 9 is not tried.
    const QVariant id = db.scalar(read + where + QStringLiteral(" ORDER BY ID LIMIT 1"), {value});
    if (id.isNull() || !db::lockRow(db, QStringLiteral("预算体系索引"), QStringLiteral("ID"), id, db::Lock::Share))
        return std::nullopt;
    const auto r = db.rows(read + where + QStringLiteral(" AND ID = ?"), {value, id});
    if (r.empty())
        return std::nullopt;
    return HeldSystem{r[0].value(0).toLongLong(), r[0].value(1).toString(), r[0].value(2).toString(),
                      r[0].value(3).toString(),   r[0].value(4).toString(), r[0].value(5).toInt() != 0};
}

}  // namespace

const db::StateTable<PlanState, PlanAction> &planStateTable() {
    // An action missing from a state's set is refused, so a new PlanAction must be entered here
    // before any plan accepts it.
    static const db::StateTable<PlanState, PlanAction> table{
        {PlanState::NotSubmitted, {PlanAction::ChangeLines, PlanAction::Submit}},
        {PlanState::InApproval, {PlanAction::Decide, PlanAction::SaveOpinion}},
        {PlanState::Approved, {}},
        {PlanState::Refused, {}},
        {PlanState::Unknown, {}},
    };
    return table;
}

// The match is exact: NULL, empty or differently spelled text becomes Unknown, which allows no
// action.
PlanState planStateOf(const QString &stored) {
    if (stored == kPlanNotSubmitted)
        return PlanState::NotSubmitted;
    if (stored == kPlanInApproval)
        return PlanState::InApproval;
    if (stored == kPlanApproved)
        return PlanState::Approved;
    if (stored == kPlanRefused)
        return PlanState::Refused;
    return PlanState::Unknown;
}

QString planStateText(PlanState state) {
    switch (state) {
    case PlanState::NotSubmitted: return kPlanNotSubmitted;
    case PlanState::InApproval: return kPlanInApproval;
    case PlanState::Approved: return kPlanApproved;
    case PlanState::Refused: return kPlanRefused;
    case PlanState::Unknown: break;
    }
    return QStringLiteral("未知");
}

const db::RecordShape &DepartmentPlan::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kTable, kKey);
    return shape;
}

QString whichPlan(const QString &number) { return QStringLiteral("预算计划“%1”").arg(number); }

HeldPlan holdPlanFor(const db::Db &db, const db::Image<DepartmentPlan> &asRead, PlanAction action, db::Lock lock) {
    const QString plan = asRead.key().toString();
    return db::holdFor(db, planStates(plan), asRead, action, lock, QDate(), whichPlan(plan));
}

HeldPlan holdPlanFor(const db::Db &db, const db::ListHandle<DepartmentPlan> &listed, PlanAction action,
                     db::Lock lock) {
    const QString plan = listed.key().toString();
    return db::holdFor(db, planStates(plan), listed, action, lock, QDate(), whichPlan(plan));
}

std::optional<HeldSystem> systemNumbered(const db::Db &db, const QString &number) {
    return heldSystem(db, QStringLiteral("体系编号"), number);
}

std::optional<HeldSystem> systemNamed(const db::Db &db, const QString &name) {
    return heldSystem(db, QStringLiteral("体系名称"), name);
}

}  // namespace plan
