#pragma once
#include "funds/DepartmentPosts.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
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

// One plan of the list.
struct QuotaPlanSummary {
    qint64 id = 0;
    QString number;
    QString name;
    QString year;
    Money total;
    QString notes;
    QDate start;
    QDate end;
    bool started = false;  // 拨付日期 set
    db::RecordImage image{};  // the plan as read: what its start, delete and save compare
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

// An employee's allowance under a plan; id 0 while not stored.
struct Allowance {
    qint64 id = 0;
    QString employeeId;
    QString name;
    Money amount;
    db::RecordImage image{};  // a stored allowance as read
};
// In the order they were stored.
std::vector<Allowance> loadAllowances(const db::Db &db, const QString &number);

// The approval steps of a plan in the order of 序; steps whose department or
// post has gone (or whose post is no longer the department's) are kept,
// marked, so that they can be removed.
std::vector<PostRow> loadQuotaSteps(const db::Db &db, const QString &number);

// The holders of the department's posts (工号, 姓名), by 工号; one entry a
// post, so an employee holding two posts comes twice.
std::vector<CodeName> loadDepartmentStaff(const db::Db &db, const QString &departmentCode);

// What the edit panel saves. An empty number makes a new plan of `year`.
// Stored rows (and the stored plan) carry the image they were read with.
struct QuotaPlanEdit {
    QString number;
    db::RecordImage image;  // the stored plan as read
    int year = 0;  // the budget year of a new plan
    QString name;
    QDate start;
    QDate end;  // invalid: none
    QString categoryCode;
    QString itemCode;
    QString notes;
    std::vector<Allowance> allowances;
    std::vector<Allowance> removedAllowances;  // stored rows removed in the panel
    std::vector<PostRow> steps;                // in route order
    std::vector<PostRow> removedSteps;
};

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
// named who has left, or has more than two decimals, and when a row or an
// employee comes twice. An allowance's name is the archive's. Codes are
// taken without blanks around them. ChangedMeanwhile when the plan was
// started meanwhile (reason set), or the plan, an allowance or a step was
// changed by another workstation; Gone when the plan was deleted. Done
// carries the plan's number.
db::WriteResult saveQuotaPlan(const db::Db &db, const QuotaPlanEdit &edit, const QString &userId);

// Starts execution (拨付日期 = now) of the plan as read, while it has not
// started.
db::WriteResult startQuotaPlan(const db::Db &db, const QuotaPlanSummary &asRead, const QString &userId);
// Deletes the plan as read, while it has not started, with its allowances
// and steps.
db::WriteResult deleteQuotaPlan(const db::Db &db, const QuotaPlanSummary &asRead);

// The message for a plan that another workstation started meanwhile.
QString startedMeanwhileText(const QString &planName);

}  // namespace funds
