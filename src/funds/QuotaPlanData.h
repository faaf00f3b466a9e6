#pragma once
#include "core/ActingUser.h"
#include "funds/DepartmentPosts.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Data access of the quota plans: 额度计划 (the plan on one fund category
// and funding item of a year's started annual plan), 额度计划详细 (the
// allowance of each employee) and 额度报销审批路径设置 (the approval steps
// of the plan's reimbursements, in the order of 序).
namespace funds {

// "ED-" followed by the running number, at least eight digits.
QString quotaPlanNumber(int runningNumber);

struct QuotaPlanSummary;
struct QuotaPlan;
struct Allowance;

// A plan as the list and the panel read it, and compare before a write of
// the plan or of the rows under it.
class QuotaPlanHeader {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(QuotaPlanHeader)
    TESSALY_RECORD_DELETE(QuotaPlanHeader)
    friend db::WriteResult deleteQuotaPlan(const db::Db &db, const core::ActingUser &user,
                                           const db::Image<QuotaPlanHeader> &plan);
    friend std::vector<QuotaPlanSummary> loadQuotaPlans(const db::Db &db, bool withEnded, const QDate &today);
    friend std::optional<QuotaPlan> loadQuotaPlan(const db::Db &db, const QString &number);
};

// The rows under a plan, each naming it by its number.
class QuotaAllowance : public db::RowUnderValue<QuotaPlanHeader, u"编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(QuotaAllowance)
    friend std::vector<Allowance> loadAllowances(const db::Db &db, const QString &number);
};

class QuotaStep : public db::RowUnderValue<QuotaPlanHeader, u"编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(QuotaStep)
    friend std::vector<PostRowOf<QuotaStep>> loadQuotaSteps(const db::Db &db, const QString &number);
};

// One plan of the list.
struct QuotaPlanSummary {
    QString number;
    QString name;
    QString year;
    Money total;
    QString notes;
    QDate start;
    QDate end;
    bool started = false;  // 拨付日期 set
    std::optional<db::Image<QuotaPlanHeader>> image;  // the plan as read: what its start, delete and save compare
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// Plans by number; without `withEnded` only those whose end month is not
// before the month of `today`.
std::vector<QuotaPlanSummary> loadQuotaPlans(const db::Db &db, bool withEnded, const QDate &today);

// One plan with the names of its category and item (empty when they are no
// longer in 经费类别设置 or 财务科目).
struct QuotaPlan : QuotaPlanSummary {
    CodeName category;
    CodeName item;
};
std::optional<QuotaPlan> loadQuotaPlan(const db::Db &db, const QString &number);

// The fund categories of the year's started annual plan, with the plan's
// number; nothing when the year has no started annual plan.
struct BudgetCategories {
    QString planNumber;
    std::vector<CodeName> categories;
};
std::optional<BudgetCategories> loadBudgetCategories(const db::Db &db, int year);
// The funding items of one category of an annual plan.
std::vector<CodeName> loadBudgetItems(const db::Db &db, const QString &planNumber, const QString &categoryCode);

// An employee's allowance under a plan.
struct Allowance {
    QString employeeId;
    QString name;
    Money amount;
    std::optional<db::Image<QuotaAllowance>> image;  // a stored allowance as read; none for a new one
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};
// In the order they were stored.
std::vector<Allowance> loadAllowances(const db::Db &db, const QString &number);

using QuotaStepRow = PostRowOf<QuotaStep>;
// The approval steps of a plan in the order of 序; steps whose department or
// post has gone (or whose post is no longer the department's) are kept,
// marked, so that they can be removed.
std::vector<QuotaStepRow> loadQuotaSteps(const db::Db &db, const QString &number);

// The holders of the department's posts (工号, 姓名), by 工号; one entry a
// post, so an employee holding two posts comes twice.
std::vector<CodeName> loadDepartmentStaff(const db::Db &db, const QString &departmentCode);

// What the edit panel saves. No image makes a new plan of `year`. Stored
// rows (and the stored plan) carry the image they were read with.
struct QuotaPlanEdit {
    std::optional<db::Image<QuotaPlanHeader>> image;  // the stored plan as read; none for a new one
    int year = 0;  // the budget year of a new plan
    QString name;
    QDate start;
    QDate end;  // invalid: none
    QString categoryCode;
    QString itemCode;
    QString notes;
    std::vector<Allowance> allowances;
    std::vector<Allowance> removedAllowances;  // stored rows removed in the panel
    std::vector<QuotaStepRow> steps;           // in route order
    std::vector<QuotaStepRow> removedSteps;
};

// Every write of a plan is the act of the user the log-in made, through the
// window 额度计划信息 (core::actAs), who is stamped as its operator.
//
// Writes the plan, its allowances and its steps in one transaction: the
// header (a new one under the next free "ED-" number, retried when another
// workstation took it), the removed allowances and steps deleted, the others
// updated or inserted, 序 rewritten from the order, and the plan total set
// to the sum of the stored allowances.
//
// Refused when the category and item are not a row of the started annual
// plan of the plan's year, when a step's post does not belong to its
// department (or either has gone), when a step is put at a post nobody
// answers now (core::unansweredPost), when there is no complete step or the
// total is zero, when an allowance names nobody of the archive, one newly
// named who has left (core::namedEmployee), or has more than two decimals,
// when a row or an employee comes twice, and when a row is another plan's.
// An allowance's name is the archive's. Codes are taken without blanks
// around them. ChangedMeanwhile when the plan was started meanwhile (reason
// set), or the plan, an allowance or a step was changed by another
// workstation; Gone when the plan was deleted. Done carries the plan's
// number.
//
// The stored rows are compared as the window listed them: a row added under
// the plan since they were read, or one removed, is changed meanwhile too.
// Only rows whose values the edit changes are rewritten, so that a save that
// changes nothing leaves no trace another workstation's reading would miss.
//
// `saved`, when given, receives the plan, its allowances and its steps as
// the save left them, read inside its transaction.
struct SavedQuotaPlan {
    QuotaPlan plan;
    std::vector<Allowance> allowances;
    std::vector<QuotaStepRow> steps;
};
db::WriteResult saveQuotaPlan(const db::Db &db, const core::ActingUser &user, const QuotaPlanEdit &edit,
                              SavedQuotaPlan *saved = nullptr);

// Starts execution (拨付日期 = now) of the plan as read, while it has not
// started; `saved` as for saveQuotaPlan.
db::WriteResult startQuotaPlan(const db::Db &db, const core::ActingUser &user, const db::Image<QuotaPlanHeader> &plan,
                               SavedQuotaPlan *saved = nullptr);
// Deletes the plan as read, while it has not started, with its allowances
// and steps.
db::WriteResult deleteQuotaPlan(const db::Db &db, const core::ActingUser &user, const db::Image<QuotaPlanHeader> &plan);

// The message for a plan that another workstation started meanwhile.
QString startedMeanwhileText(const QString &planName);

}  // namespace funds
