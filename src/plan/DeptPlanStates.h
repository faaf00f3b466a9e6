#pragma once
#include "plan/DeptPlanData.h"
#include "platform/db/StateTable.h"

#include <QString>
#include <optional>

// The states of a department plan (预算计划.审核状态) and what each allows,
// written once; and the one hold that every write on a plan and on the rows
// under it (its lines, its approval rows) calls first: the plan locked,
// found, in a state that allows the action and as its window read it. The
// budget system a plan refers to is held with it, shared, for as long as the
// write reads the system and its approval path, so that no path write or
// delete of the system can slip in between.
namespace plan {

enum class PlanState { NotSubmitted, InApproval, Approved, Refused, Unknown };
enum class PlanAction { ChangeLines, Submit, Decide, SaveOpinion };

// 未审核: lines change, the plan is submitted; 审核中: decisions and
// opinions; an ended plan (审核通过, 审核未通过) or a state no window
// writes allows nothing.
const db::StateTable<PlanState, PlanAction> &planStateTable();

// The state a stored 审核状态 text stands for, and back.
PlanState planStateOf(const QString &stored);
QString planStateText(PlanState state);

using HeldPlan = db::HeldFor<PlanState, PlanAction>;

// The plan held for `action`: Gone when it does not exist; Refused, naming
// the state, when its state does not allow the action; ChangedMeanwhile when
// it is no longer as `asRead`. `stored` holds the shape's columns (its
// department and budget system among them). Inside the caller's transaction.
HeldPlan holdPlanFor(const db::Db &db, const db::Image<DepartmentPlan> &asRead, PlanAction action, db::Lock lock);
// The same for a plan acted on from a list (an in-tray): gone, or refused in
// a state that does not offer the action; nothing of it is compared.
HeldPlan holdPlanFor(const db::Db &db, const db::ListHandle<DepartmentPlan> &listed, PlanAction action,
                     db::Lock lock);

// "预算计划“number”", as refusals name a plan.
QString whichPlan(const QString &number);

// A budget system as a plan write reads it, held shared until the
// transaction ends: path writes (which hold it exclusively), a rename of its
// number and its delete wait for the plan write, or the plan write waits for
// them and reads what they wrote.
struct HeldSystem {
    qint64 id = 0;
    QString number;    // 体系编号
    QString name;      // 体系名称
    QString type;      // 预算类型
    QString planWord;  // 预算计划字
    bool parallel = false;  // 平行审批; NULL is step by step
};
// The system of that number, or of that name (the first one stored when
// several share it); nothing when there is none.
std::optional<HeldSystem> systemNumbered(const db::Db &db, const QString &number);
std::optional<HeldSystem> systemNamed(const db::Db &db, const QString &name);

}  // namespace plan
