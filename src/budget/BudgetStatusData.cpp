/*
 * Reads the approved plans for the execution status windows and refuses departments the viewer may
 * not see. The plan list and the single-plan lookup share one FROM/WHERE text, so a plan that can
 * be opened meets the same approval conditions as a listed one. readStatus looks the plan up
 * first, checks the viewer against the department found there, and only then has the line figures
 * worked out.
 */
#include "budget/BudgetStatusData.h"

#include "budget/BudgetReportData.h"

namespace budget {

namespace {

// Ends inside the WHERE clause, so what callers append must begin with AND.
const QString kApprovedPlans = QStringLiteral(
    "FROM 预算计划 a INNER JOIN 预算体系索引 b ON a.预算体系编号 = b.体系编号 "
    "WHERE a.审核完成日期 IS NOT NULL AND a.审核通过 = 1 AND a.计划编号 NOT LIKE 'JH-%' ");

}  // namespace

std::vector<QString> statusPlans(const db::Db &db, const QString &viewerDept, const QString &dept, int year) {
    std::vector<QString> plans;
    if (!mayViewDepartment(db, viewerDept, dept))
        return plans;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT a.计划编号 ") + kApprovedPlans +
                                           QStringLiteral("AND a.部门代号 = ? AND a.年度 = ? ORDER BY a.计划编号"),
                                       {dept, year}))
        plans.push_back(r.value(0).toString());
    return plans;
}

std::optional<StatusPlan> statusPlan(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT a.部门代号, a.年度 ") + kApprovedPlans +
                                  QStringLiteral("AND a.计划编号 = ?"),
                              {number});
    if (rows.empty())
        return std::nullopt;
    return StatusPlan{number, rows.front().value(0).toString(), rows.front().value(1).toInt()};
}

std::optional<StatusRead> readStatus(const db::Db &db, const QString &viewerDept, const QString &planNumber,
                                     bool paidOnly) {
    const std::optional<StatusPlan> plan = statusPlan(db, planNumber);
    // An unlisted plan and a refused department give the same empty result.
    if (!plan || !mayViewDepartment(db, viewerDept, plan->dept))
        return std::nullopt;
    PlanLineQuery query{plan->number, plan->dept, plan->year, {}, viewerDept};
    query.rule.paidOnly = paidOnly;
    return StatusRead{*plan, planLineFigures(db, query)};
}

}  // namespace budget
