#pragma once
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

// What a window keeps of a plan it acts on: the state and the step it saw.
// Its readers select the shape's columns under their own names.
const db::RecordShape &planShape();

// The plan held for `action`: Gone when it does not exist or is the annual
// plan ("JH-" + year, which shares the table); Refused, naming the state,
// when its state does not allow the action; ChangedMeanwhile when it is no
// longer as `asRead` (a null image: as stored now, for callers that name
// the plan by its number and keep no window). `stored` holds the shape's
// columns and 部门代号 and 预算体系编号. Inside the caller's transaction.
db::HeldFor<PlanState, PlanAction> holdPlanFor(const db::Db &db, const QString &plan, const db::RecordImage &asRead,
                                                PlanAction action, db::Lock lock);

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
