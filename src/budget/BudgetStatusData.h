#pragma once
#include "budget/PlanLineFigures.h"
#include "platform/db/Db.h"

#include <QString>
#include <optional>
#include <vector>

// What the budget execution status windows read: the approved plans a
// department may be shown, and one plan's lines with their figures.
namespace budget {

// The approved department plans of a year, by 计划编号: passed (审核通过 =
// 1 with 审核完成日期 set), under a budget system that exists; the fund
// plans (numbers beginning "JH-") are not department plans. Empty when a
// user of `viewerDept` may not look at the department (mayViewDepartment).
std::vector<QString> statusPlans(const db::Db &db, const QString &viewerDept, const QString &dept, int year);

// A listed plan's own department and year: the figures are the plan's,
// whatever the tree and the year box show meanwhile.
struct StatusPlan {
    QString number;
    QString dept;
    int year = 0;
};
std::optional<StatusPlan> statusPlan(const db::Db &db, const QString &number);

// The lines of an approved plan with the figures of its own department and
// year; `paidOnly` counts only forms whose payment the cashier confirmed.
// Refused (std::nullopt) when the plan is not listed or belongs to another
// department than the viewer's and the viewer may not pick departments.
struct StatusRead {
    StatusPlan plan;
    std::vector<PlanLineFigures> lines;
};
std::optional<StatusRead> readStatus(const db::Db &db, const QString &viewerDept, const QString &planNumber,
                                     bool paidOnly);

}  // namespace budget
