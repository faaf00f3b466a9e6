/*
 * Runs one refresh in a fixed order: right, plan, rows, formulas, indicators; the first two can
 * end it early.
 */
#include "budget/ExecutionTableRun.h"

namespace budget {

ExecutionTable executionTable(const db::Db &db, const QString &viewerDept, const ManagementOffice &office,
                              const QDate &month) {
    ExecutionTable table;
    if (!mayViewOffice(db, viewerDept, office)) {
        table.outcome = ExecutionTable::Outcome::NotAllowed;
        return table;
    }
    // An office that stands for no department has no plan.
    const std::optional<ApprovedPlan> plan =
        office.hasDept ? approvedPlan(db, office.dept, month.year()) : std::nullopt;
    // The outcome is still NoPlan, its default.
    if (!plan)
        return table;
    table.outcome = ExecutionTable::Outcome::Shown;
    table.plan = plan->number;
    const PlanLineQuery query{plan->number, office.dept, month.year(), ledger::ExecutionRule{}, viewerDept};
    table.rows = executionRows(planLineFigures(db, query), month.month());
    // Has to come before indicatorCells, whose rows 9 and 10 take the actuals from these rows.
    resolveFormulaRows(table.rows);
    // feeSums expects the first of the month, while callers may pass any day.
    const QDate firstOfMonth(month.year(), month.month(), 1);
    table.indicators = indicatorCells(feeSums(db, viewerDept, office.code, firstOfMonth), table.rows);
    return table;
}

}  // namespace budget
