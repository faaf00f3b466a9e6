#pragma once
#include "core/ActingUser.h"
#include "plan/BudgetSystemData.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>
#include <vector>

// The approval steps that the department plans of a budget system pass
// (预算审核路径设置), and the system's choice between parallel and
// step-by-step approval; and the steps of the budget-adjustment paths. Every
// change locks the steps' parent row (the system, the path) first and
// compares it and the step as the page read them; changes that would alter
// the walk of a plan now in approval are refused. They are made from the
// budget system window: every write takes the acting user, who must stand at
// a post granted that window (budgetSystemRight).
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

struct PlanPath;

// The system's approval path as page 4 shows it: the system with its mode,
// its steps by number. Nothing when the system is no more.
std::optional<PlanPath> loadPlanPath(const db::Db &db, qint64 systemId);

// A step of a system's plan approval path, a row under the system.
class PlanApprovalStep : public db::RowUnderKey<SystemHeader, u"体系ID"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PlanApprovalStep)
    friend std::optional<PlanPath> loadPlanPath(const db::Db &, qint64);
};

struct PlanStep : PathStep {
    std::optional<db::Image<PlanApprovalStep>> image;  // the step as read
};

struct PlanPath {
    SystemImage system;  // the system as read with its steps
    bool parallel = false;  // 平行审批; NULL is step by step
    std::vector<PlanStep> steps;
    // Every step as the page read them: a write that moves the steps beside
    // the one the user picked compares them all.
    db::ListImage<PlanApprovalStep> stepsImage;
};

// The posts of a department somebody holds now (core::holderStands), by
// code, as "代号 名称": a step at a vacant post would wait for nobody.
struct PostChoice {
    QString code, name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};
std::vector<PostChoice> heldPosts(const db::Db &db, const QString &departmentCode);

// A step as the editor gives it.
struct StepInput {
    QString departmentCode, postCode, remark;
};
// The step as it is checked and stored: its codes without the blanks
// around them.
StepInput stepAtTheDoor(StepInput in);

// Opens a write of the system's approval path or mode inside the caller's
// transaction: the acting user's right (budgetSystemRight), then the
// system's row held exclusively (a submission reads the path under the same
// row, shared, so the two take turns) and as read; refuses while a plan of
// the system is in approval and, given a step's choice (as stepAtTheDoor
// gives it), when its department is not in force or its post is not the
// department's, has ended or has nobody in it now: nobody could answer such
// a step. Every write of the plan steps and of 平行审批, whoever makes it,
// starts here. The actor when the write may go on; Gone without the system,
// ChangedMeanwhile when it is no longer as read.
core::Acting openPlanPathWrite(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const StepInput *choice = nullptr);

// A new step after the last one stored (its number max + 1), under the
// system as read. Done with its ID. Refused as openPlanPathWrite says;
// ChangedMeanwhile when the system's mode changed since it was read.
db::WriteResult addPlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                            const StepInput &in);
// Changes the department, post and remark of the step as read. Gone when
// the step is no more, ChangedMeanwhile when it reads otherwise now; Refused
// for a step of another system; refused as addPlanStep.
db::WriteResult updatePlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const db::Image<PlanApprovalStep> &step, const StepInput &in);
// Deletes the step as read and moves the later ones up: ChangedMeanwhile
// unless every step of the path is as the page read them (`steps`), since
// the page shows each step's place.
db::WriteResult deletePlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const db::ListImage<PlanApprovalStep> &steps, const db::Image<PlanApprovalStep> &step);
// Swaps the numbers of two steps as read.
db::WriteResult swapPlanSteps(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                              const db::Image<PlanApprovalStep> &step, const db::Image<PlanApprovalStep> &other);
// Sets 平行审批 of the system as read; refused while a plan of it is in
// approval, ChangedMeanwhile when the mode changed since it was read.
db::WriteResult setParallelApproval(const db::Db &db, const core::ActingUser &user,
                                    const SystemImage &system, bool parallel);

}  // namespace plan::budgetsystem
