#pragma once
#include "core/ActingUser.h"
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
// unique over all systems. Steps: PlanApprovalPathData.h.
namespace plan::budgetsystem {

// The category entry that stands for every category.
inline const QString kAllSubjects = QStringLiteral("全部科目");

// What the page keeps of a path it lists, and every change of it compares.
const db::RecordShape &adjustmentPathRecord();

struct AdjustmentPath {
    qint64 id = 0;
    QString number, name, remark, category;
    Money upper, lower;
    QDate set, end;
    db::RecordImage image;  // the path as read
};

// A system's paths, ended ones too, in the order they were added.
std::vector<AdjustmentPath> loadAdjustmentPaths(const db::Db &db, qint64 systemId);

// A path as the editor gives it: amounts already parsed.
struct AdjustmentPathInput {
    QString number, name, remark, category;
    Money upper, lower;
};

// A new path of the system. The number is checked and stored without the
// blanks around it. Refused with the window's message when the number or
// name is empty, the category is none ("全部科目" or a listed one), an
// amount is not one a box takes, or the number is taken by any path (also
// when another workstation takes it at the same moment). Done with the new
// ID.
db::WriteResult addAdjustmentPath(const db::Db &db, qint64 systemId, const AdjustmentPathInput &in);
// Name, band, remark and category of the path as read (its number stays).
// Gone when the path is no longer the system's, ChangedMeanwhile when it
// reads otherwise now; refused as addAdjustmentPath.
db::WriteResult updateAdjustmentPath(const db::Db &db, qint64 systemId, const db::RecordImage &asRead,
                                     const AdjustmentPathInput &in);
// Ends the path as read (again: the date is overwritten).
db::WriteResult endAdjustmentPath(const db::Db &db, qint64 systemId, const db::RecordImage &asRead, const QDate &end);
// Deletes the path as read with its steps.
db::WriteResult deleteAdjustmentPath(const db::Db &db, qint64 systemId, const db::RecordImage &asRead);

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
db::WriteResult addAdjustmentCategory(const db::Db &db, const QString &name, const QString &remark,
                                      const core::ActingUser &user);
// The category as read, refused as the add.
db::WriteResult updateAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const QString &name, const QString &remark, const core::ActingUser &user);
db::WriteResult deleteAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const core::ActingUser &user);

}  // namespace plan::budgetsystem
