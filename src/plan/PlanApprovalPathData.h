#pragma once
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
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

// What a window keeps of a step it lists, and every change of the step
// compares: a plan approval step (预算审核路径设置) and a step of an
// adjustment path (预算调整审批路径), each with its parent and its number.
const db::RecordShape &planStepRecord();
const db::RecordShape &adjustmentStepRecord();

// One step as listed: its department and post by code, with their names
// where they still exist.
struct PathStep {
    qint64 id = 0;
    int number = 0;  // 环节序号
    QString departmentCode, departmentName, postCode, postName, remark;
    db::RecordImage image;  // the step as read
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
// The step as it is checked and stored: its codes without the blanks
// around them.
StepInput stepAtTheDoor(StepInput in);

// Opens a write of the system's approval path or mode inside the caller's
// transaction: holds the system's row exclusively (a submission reads the
// path under the same row, shared, so the two take turns), refuses while a
// plan of the system is in approval and, given a step's choice (as
// stepAtTheDoor gives it), when its department is not in force or its post
// is not the department's, has ended or has nobody in it now: nobody could
// answer such a step. Every write of the plan steps and of 平行审批, whoever
// makes it, starts here. Empty when the write may go on; Gone without the
// system.
std::optional<db::WriteResult> openPlanPathWrite(const db::Db &db, qint64 systemId,
                                                 const StepInput *choice = nullptr);

// A new step after the last one stored (its number max + 1). Done with its
// ID. Refused as openPlanPathWrite says.
db::WriteResult addPlanStep(const db::Db &db, qint64 systemId, const StepInput &in);
// Changes the department, post and remark of the step as read. Gone when
// the step is no longer the system's, ChangedMeanwhile when it reads
// otherwise now; refused as addPlanStep.
db::WriteResult updatePlanStep(const db::Db &db, qint64 systemId, const db::RecordImage &asRead, const StepInput &in);
// Deletes the step as read and moves the later ones up.
db::WriteResult deletePlanStep(const db::Db &db, qint64 systemId, const db::RecordImage &asRead);
// Swaps the numbers of two steps as read.
db::WriteResult swapPlanSteps(const db::Db &db, qint64 systemId, const db::RecordImage &step,
                              const db::RecordImage &other);
// Sets 平行审批 of the system; refused while a plan of it is in approval.
db::WriteResult setParallelApproval(const db::Db &db, qint64 systemId, bool parallel);

// The same for the steps of a budget-adjustment path (预算调整审批路径),
// under the path's row (its ID); no plan holds them.
std::vector<PathStep> loadAdjustmentSteps(const db::Db &db, qint64 pathId);
db::WriteResult addAdjustmentStep(const db::Db &db, qint64 pathId, const StepInput &in);
db::WriteResult updateAdjustmentStep(const db::Db &db, qint64 pathId, const db::RecordImage &asRead,
                                     const StepInput &in);
db::WriteResult deleteAdjustmentStep(const db::Db &db, qint64 pathId, const db::RecordImage &asRead);
db::WriteResult swapAdjustmentSteps(const db::Db &db, qint64 pathId, const db::RecordImage &step,
                                    const db::RecordImage &other);

}  // namespace plan::budgetsystem
