#pragma once
#include "budget/BudgetReportCalc.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// What the budget execution report reads: a department's approved plans of
// a year, and one plan's report for a month, for a user who may look at
// that department.
namespace budget {

// Whether a user of `viewerDept` may look at `dept`: his own department
// always, any other with the execution viewing right (专项审核权限表).
bool mayViewDepartment(const db::Db &db, const QString &viewerDept, const QString &dept);

// The numbers of the approved plans (审核通过 = 1 with 审核完成日期 set,
// under a budget system that exists) of a department and year, by number.
// Empty when the viewer may not look at the department.
QStringList reportPlans(const db::Db &db, const QString &viewerDept, const QString &dept, int year);

// A typed year: four digits, blanks around them ignored. Otherwise the
// message that tells the user what to type.
std::variant<int, QString> typedReportYear(const QString &text);

struct BudgetReport {
    enum class Outcome { Shown, NotAllowed, NoPlan };
    Outcome outcome = Outcome::NoPlan;
    QString plan;  // 计划编号
    QString dept;  // the plan's own department, whose documents count
    int year = 0;  // the plan's own year, whose documents count
    std::vector<ReportRow> rows;
};

// The report of a plan for month `month` (1..12): the plan's own department
// and year, as its 预算计划 row holds them, decide which documents count.
BudgetReport budgetReport(const db::Db &db, const QString &viewerDept, const QString &plan, int month);

}  // namespace budget
