/*
 * Finds the plans a viewer may choose, checks a typed year, and builds the report of one plan.
 * Both database paths pass through mayViewDepartment before giving anything out; budgetReport then
 * hands the plan's figures to reportRows for the chosen month.
 */
#include "budget/BudgetReportData.h"

#include "budget/ExecutionTableData.h"

#include <QRegularExpression>

namespace budget {

bool mayViewDepartment(const db::Db &db, const QString &viewerDept, const QString &dept) {
    // The right that opens every management office opens every department.
    return dept == viewerDept || mayViewEveryOffice(db, viewerDept);
}

QStringList reportPlans(const db::Db &db, const QString &viewerDept, const QString &dept, int year) {
    QStringList plans;
    // The empty department is turned away first, since it would equal an empty viewerDept and pass
    // the check.
    if (dept.isEmpty() || !mayViewDepartment(db, viewerDept, dept))
        return plans;
    const auto found = db.rows(QStringLiteral("SELECT a.计划编号 FROM 预算计划 a "
                                              "WHERE a.部门代号 = ? AND a.年度 = ? AND a.审核通过 = 1 "
                                              "AND a.审核完成日期 IS NOT NULL "
                                              "AND EXISTS (SELECT 1 FROM 预算体系索引 b WHERE b.体系编号 = a.预算体系编号) "
                                              "ORDER BY a.计划编号"),
                               {dept, year});
    for (const QSqlRecord &r : found)
        plans << r.value(0).toString();
    return plans;
}

std::variant<int, QString> typedReportYear(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("请输入指定年份！");
    // Matched after trimming: " 2008 " gives the number 2008, while "208" and "2008年" give the
    // message about the format.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(t).hasMatch())
        return QStringLiteral("请输入正确格式！\n如：2008");
    return t.toInt();
}

BudgetReport budgetReport(const db::Db &db, const QString &viewerDept, const QString &plan, int month) {
    BudgetReport report;
    const auto found =
        db.rows(QStringLiteral("SELECT 部门代号, 年度 FROM 预算计划 WHERE 计划编号 = ?"), {plan});
    // For an unknown plan number the report goes back just as it was constructed.
    if (found.empty())
        return report;
    report.plan = plan;
    // The department is read from the plan's own row, so the right is checked against the plan and
    // not against a caller's claim.
    report.dept = found.front().value(0).toString();
    report.year = found.front().value(1).toInt();
    if (!mayViewDepartment(db, viewerDept, report.dept)) {
        // A refused report still carries plan, department and year, but no rows, as the figures
        // are not yet read.
        report.outcome = BudgetReport::Outcome::NotAllowed;
        return report;
    }
    report.outcome = BudgetReport::Outcome::Shown;
    const PlanLineQuery query{plan, report.dept, report.year, ledger::ExecutionRule{}, viewerDept};
    report.rows = reportRows(planLineFigures(db, query), month);
    return report;
}

}  // namespace budget
