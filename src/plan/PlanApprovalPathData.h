#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>
#include <vector>

// The approval steps that the department plans of a budget system pass
// (预算审核路径设置), and the system's choice between parallel and
// step-by-step approval; and the steps of the budget-adjustment paths. Every
// change locks the steps' parent row (the system, the path) first; changes
// that would alter the walk of a plan now in approval are refused.
namespace plan::budgetsystem {

inline const QString kPlanInApprovalRefusal =
    QStringLiteral("该体系有审核中的预算计划，不能修改审批路径");

// One step as listed: its department and post by code, with their names
// where they still exist.
struct PathStep {
    qint64 id = 0;
    int number = 0;  // 环节序号
    QString departmentCode, departmentName, postCode, postName, remark;
    // Listed so that it can be deleted: its department or post is gone.
    bool isOrphan() const { return departmentName.isEmpty() || postName.isEmpty(); }
};

// A system's steps by number, with departments and posts joined if present.
std::vector<PathStep> loadPlanSteps(const db::Db &db, qint64 systemId);

// The posts in force of a department, by code, as "代号 名称".
struct PostChoice {
    QString code, name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};
std::vector<PostChoice> postsInForce(const db::Db &db, const QString &departmentCode);

// A step as the editor gives it.
struct StepInput {
    QString departmentCode, postCode, remark;
};

// Opens a write of the system's steps inside the caller's transaction:
// holds the system's row, refuses while a plan of the system is in approval
// and, given a step's choice, when its department or post is not in force
// or the post is not the department's. Every write of the steps, whoever
// makes it, starts here. Empty when the write may go on; Gone without the
// system.
std::optional<db::WriteResult> openPlanPathWrite(const db::Db &db, qint64 systemId,
                                                 const StepInput *choice = nullptr);

// A new step after the last one stored (its number max + 1). Done with its
// ID. Refused while a plan of the system is in approval, when the department
// or the post is not in force or the post is not the department's.
db::WriteResult addPlanStep(const db::Db &db, qint64 systemId, const StepInput &in);
// Changes the department, post and remark of a step. Gone when the step is
// no longer the system's; refused as addPlanStep.
db::WriteResult updatePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, const StepInput &in);
// Deletes a step still numbered `number` and moves the later ones up.
// ChangedMeanwhile when it holds another number; refused while a plan of the
// system is in approval.
db::WriteResult deletePlanStep(const db::Db &db, qint64 systemId, qint64 stepId, int number);
// Swaps the numbers of two steps that still hold `number` and `otherNumber`.
db::WriteResult swapPlanSteps(const db::Db &db, qint64 systemId, qint64 stepId, int number, qint64 otherId,
                              int otherNumber);
// Sets 平行审批 of the system; refused while a plan of it is in approval.
db::WriteResult setParallelApproval(const db::Db &db, qint64 systemId, bool parallel);

// The same for the steps of a budget-adjustment path (预算调整审批路径),
// under the path's row (its ID); no plan holds them.
std::vector<PathStep> loadAdjustmentSteps(const db::Db &db, qint64 pathId);
db::WriteResult addAdjustmentStep(const db::Db &db, qint64 pathId, const StepInput &in);
db::WriteResult updateAdjustmentStep(const db::Db &db, qint64 pathId, qint64 stepId, const StepInput &in);
db::WriteResult deleteAdjustmentStep(const db::Db &db, qint64 pathId, qint64 stepId, int number);
db::WriteResult swapAdjustmentSteps(const db::Db &db, qint64 pathId, qint64 stepId, int number, qint64 otherId,
                                    int otherNumber);

}  // namespace plan::budgetsystem
