#pragma once
#include "core/ActingUser.h"
#include "plan/PlanApprovalPathData.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <vector>

// The approval paths of budget adjustments (预算调整审批路径设置) of a
// budget system, and the subject categories they apply to (预算调整科目类别).
// A path belongs to its system by the system's number; path numbers are
// unique over all systems; its steps hang under it by its number. The paths
// and their steps are kept from the budget system window: their writes take
// the acting user, who must stand at a post granted it (budgetSystemRight).
namespace plan::budgetsystem {

// The category entry that stands for every category.
inline const QString kAllSubjects = QStringLiteral("全部科目");


struct AdjustmentPath;
struct AdjustmentPaths;

// The system's paths, ended ones too, in the order they were added, with the
// system as the page read it; nothing when the system is no more.
std::optional<AdjustmentPaths> loadAdjustmentPaths(const db::Db &db, qint64 systemId);

// A path as the page lists it, a row under its system: what every change of
// it, and of the steps under it, compares.
class AdjustmentApprovalPath : public db::RowUnderValue<SystemHeader, u"体系编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(AdjustmentApprovalPath)
    TESSALY_RECORD_DELETE(AdjustmentApprovalPath)
    friend db::WriteResult deleteAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                                const db::Image<SystemHeader> &system,
                                                const db::Image<AdjustmentApprovalPath> &path);
    friend std::optional<AdjustmentPaths> loadAdjustmentPaths(const db::Db &, qint64);
};

struct AdjustmentPath {
    qint64 id = 0;
    QString number, name, remark, category;
    Money upper, lower;
    QDate set, end;
    std::optional<db::Image<AdjustmentApprovalPath>> image;  // the path as read
};

struct AdjustmentPaths {
    SystemImage system;  // the system as read with its paths
    std::vector<AdjustmentPath> paths;
};

// A path as the editor gives it: amounts already parsed.
struct AdjustmentPathInput {
    QString number, name, remark, category;
    Money upper, lower;
};

// A new path of the system as read. The number is checked and stored without
// the blanks around it. Refused with the window's message when the number or
// name is empty, the category is none ("全部科目" or a listed one), an
// amount is not one a box takes, or the number is taken by any path (also
// when another workstation takes it at the same moment). Done with the new
// ID. ChangedMeanwhile when the system's number changed since it was read.
db::WriteResult addAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                  const SystemImage &system, const AdjustmentPathInput &in);
// Name, band, remark and category of the path as read (its number stays).
// Gone when the path is no more, ChangedMeanwhile when it reads otherwise
// now, Refused for a path of another system; refused as addAdjustmentPath.
db::WriteResult updateAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                     const SystemImage &system,
                                     const db::Image<AdjustmentApprovalPath> &path, const AdjustmentPathInput &in);
// Ends the path as read (again: the date is overwritten).
db::WriteResult endAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                  const SystemImage &system,
                                  const db::Image<AdjustmentApprovalPath> &path, const QDate &end);
// Deletes the path as read with its steps.
db::WriteResult deleteAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                     const SystemImage &system,
                                     const db::Image<AdjustmentApprovalPath> &path);

// The steps of a budget-adjustment path (预算调整审批路径), under the
// path's row as read; no plan holds them. Written as the plan approval steps
// are (PlanApprovalPathData.h).
struct AdjustmentSteps;

// The steps of the path as the page reads them, by number.
AdjustmentSteps loadAdjustmentSteps(const db::Db &db, const db::Image<AdjustmentApprovalPath> &path);

class AdjustmentApprovalStep : public db::RowUnderValue<AdjustmentApprovalPath, u"审批路径编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(AdjustmentApprovalStep)
    friend AdjustmentSteps loadAdjustmentSteps(const db::Db &, const db::Image<AdjustmentApprovalPath> &);
};

struct AdjustmentStep : PathStep {
    std::optional<db::Image<AdjustmentApprovalStep>> image;  // the step as read
};

struct AdjustmentSteps {
    std::vector<AdjustmentStep> steps;
    db::ListImage<AdjustmentApprovalStep> image;  // every step as read, for the writes that move them
};

db::WriteResult addAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<AdjustmentApprovalPath> &path, const StepInput &in);
db::WriteResult updateAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                     const db::Image<AdjustmentApprovalPath> &path,
                                     const db::Image<AdjustmentApprovalStep> &step, const StepInput &in);
// Deletes the step as read and moves the later ones up, as deletePlanStep.
db::WriteResult deleteAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                     const db::Image<AdjustmentApprovalPath> &path,
                                     const db::ListImage<AdjustmentApprovalStep> &steps,
                                     const db::Image<AdjustmentApprovalStep> &step);
db::WriteResult swapAdjustmentSteps(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<AdjustmentApprovalPath> &path,
                                    const db::Image<AdjustmentApprovalStep> &step,
                                    const db::Image<AdjustmentApprovalStep> &other);


struct AdjustmentCategory;

// A category as the dialog lists it, and every change of it compares; only
// the dialog's list makes its images.
class AdjustmentSubjectCategory {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(AdjustmentSubjectCategory)
    friend std::vector<AdjustmentCategory> loadAdjustmentCategories(const db::Db &db);
};

struct AdjustmentCategory {
    qint64 id = 0;
    QString name, remark;
    std::optional<db::Image<AdjustmentSubjectCategory>> image;  // the category as read
};
std::vector<AdjustmentCategory> loadAdjustmentCategories(const db::Db &db);
// The categories are kept from the budget system window: their writes take
// the acting user, who must hold its right (budgetSystemRight(), in
// BudgetSystemData.h) and stand at his post.
// The name is checked and stored without the blanks around it (paths name
// a category by it). Refused with "请输入科目类别" for an empty name and
// name + "科目类别已经设置" for one another row has. Done with the new ID.
// `saved`, when given, gets the categories as the write left them, read
// before it commits: the dialog's list and images after its own save, with
// no other workstation's change taken for its own.
db::WriteResult addAdjustmentCategory(const db::Db &db, const QString &name, const QString &remark,
                                      const core::ActingUser &user, std::vector<AdjustmentCategory> *saved = nullptr);
// The category as read, refused as the add.
db::WriteResult updateAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const QString &name, const QString &remark, const core::ActingUser &user,
                                         std::vector<AdjustmentCategory> *saved = nullptr);
db::WriteResult deleteAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const core::ActingUser &user);

}  // namespace plan::budgetsystem
