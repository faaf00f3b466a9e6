#pragma once
#include "core/ActingUser.h"
#include "plan/DeptPlanData.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>

// The approval of department plans, written once for the approval window and
// the plan data access classes: submission to the path of the plan's budget
// system, the decisions of its approvers and the opinions they save.
//
// A plan's approval rows (预算计划审批) each carry the 环节序号 of their path
// step. A sequential plan (平行审批 of its system false or NULL) has one
// pending row at a time, at its 审批环节序号; a parallel plan gets a pending
// row for every step at submission and ends when none is left.
//
// Every write runs in one transaction that holds the plan first through the
// plan's state table (DeptPlanStates: locked, found, in a state that allows
// the act, as the window read it) and its budget system shared while it
// reads the path; a decision then finds the user's pending row (of his
// department and post, at which he stands now, in sequential mode the row of
// the plan's current step) and stamps it only while it is still pending: a
// stale list or a second workstation is told that the plan changed meanwhile
// and nothing is decided twice; a plan ends once. An approver's codes are
// taken without blanks around them.
namespace plan {

// The step an approver decides at: the department and post of his pending
// row (the in-tray's entry), which he must hold now; the acting user the
// log-in made is who decides.
struct ApproverPost {
    QString dept;
    QString post;
};

// What a decision or an opinion needs of whoever acts: the approval window's
// menu item, besides holding the step's post.
const core::Right &planApprovalRight();

inline const QString kSystemIncomplete = QStringLiteral("预算体系未建立完整！");
inline const QString kAlreadySubmitted = QStringLiteral("该预算计划不是未审核状态，不能提交审批！");
inline const QString kOpinionRowMissing = QStringLiteral("数据保存失败，未找到对应数据！");

// Submits a plan in "未审核": it becomes "审核中" with 审批环节序号 at its
// path's first step and a pending row for that step (for every step under a
// parallel system). The system is held, shared, from before its path is read
// until the commit, so a path write waits and then finds the plan in
// approval. Refused with kSystemIncomplete when the plan does not exist or
// its system has no step, with kAlreadySubmitted when the plan is no longer
// "未审核", when a step of the path is at a post nobody can answer (gone,
// ended or vacant: core::unansweredPost), and when the user may not keep the
// plan's department's plans (mayKeepPlansOf); ChangedMeanwhile when the
// plan is no longer as read.
db::WriteResult submitPlan(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan);

// The approver's decision on a plan that waits for him. `opinion` is stored
// with it when given; otherwise the row keeps the opinion it holds.
// Sequential: agreement opens the next step of the path (the smallest
// 环节序号 above the current one) or approves the plan; a refusal ends it at
// once. Parallel: the decision stamps every pending row of the user's
// department and post; the decision that leaves no row pending ends the
// plan, refused when any row refused. An approved plan gets 审核通过 1, a
// refused one 0; both get 审核完成日期.
// The plan is the in-tray's entry, by its handle: Gone when it no longer
// exists; ChangedMeanwhile when it no longer waits for this department and
// post (decided meanwhile, never his); Refused when it is not "审核中", the
// user's post lacks the window's right, or he does not hold the step's post
// now (naming why: the post ended or has not started, he has left, it is
// another's).
// `approvals` are the plan's approval rows as the window showed them
// (approvalsOf): ChangedMeanwhile when a row of this department and post
// was decided, given an opinion or added since, so that nothing another
// workstation saved there is written over.
db::WriteResult decidePlan(const db::Db &db, const core::ActingUser &user, const db::ListHandle<DepartmentPlan> &plan,
                           const db::ListImage<PlanApprovalEntry> &approvals, const ApproverPost &at, bool agree,
                           const std::optional<QString> &opinion = std::nullopt);

// Stores the opinion on the user's pending rows of the plan (at `step` only,
// when given), leaving them pending; a decided row keeps its opinion.
// Refused with kOpinionRowMissing when the plan has no row of this department
// and post (at that step); Gone when the plan is no more; ChangedMeanwhile
// when the rows of this department and post are no longer as `approvals`
// (another opinion saved, a row decided meanwhile); Refused as decidePlan.
// `saved`, when given, gets the plan's approval rows as the write left
// them, read before it commits: the window's rows and image after its own
// save, with no other workstation's change taken for its own.
db::WriteResult savePlanOpinion(const db::Db &db, const core::ActingUser &user,
                                const db::ListHandle<DepartmentPlan> &plan,
                                const db::ListImage<PlanApprovalEntry> &approvals, const ApproverPost &at,
                                const QString &opinion, std::optional<int> step = std::nullopt,
                                std::optional<PlanApprovals> *saved = nullptr);

// Whether the plan's approval has ended (审核完成日期 set) or has gone beyond
// the step of this department and post on its path. False for a plan that
// does not exist or a post not on its path.
bool approvalPassed(const db::Db &db, const QString &plan, const QString &dept, const QString &post);

}  // namespace plan
