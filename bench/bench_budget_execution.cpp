// The budget income and expense execution table on the data of a large
// institution. As a command that a process timer runs beside the database's
// own shell (bench/BenchCommand.h has the command line):
//
//   bench_budget_execution CONN fill
//   bench_budget_execution CONN run|sql open|lines|fees|refresh [TIMES]
//
// The data: 20 departments (D01 …) each standing for one management office
// (1 …); an approved 300-line plan (30 formula lines) per department and
// year 2015 to 2024 under one budget system of 300 subjects (S001 …);
// 250,000 reimbursement forms of 4 lines (1,000,000, 报销类型 on every
// line), 250,000 income vouchers of 4 lines, 1,000,000 personnel rows and
// 100,000 adjustment lines over those ten years; 40,000 households (2,000 an
// office) with ten years of monthly charges (4,800,000 WYZJ rows).
//
// The figures: open (the office list and the viewing right, as the window's
// load reads them), lines (the plan lines with their monthly figures),
// fees (the indicator sums of an office for a month) and refresh (the whole
// refresh of office 1 for December 2024: plan, lines, formulas, indicators).
#include "BenchCommand.h"
#include "budget/ExecutionTableRun.h"
#include "fill/BudgetExecutionFill.h"

namespace {

using bench::u;

namespace fill = bench::budgetexec;

// The income and expense table's own sizes (the defaults).
const fill::Sizes kSizes;

budget::ManagementOffice officeOne(const db::Db &db) { return budget::managementOffices(db).front(); }

const QDate kMonth(fill::lastYear(kSizes), 12, 1);

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("open"))
        return bench::timedFigure(name, [&db] {
            budget::managementOffices(db);
            budget::mayViewEveryOffice(db, u("D01"));
        });
    if (name == u("lines"))
        return bench::timedFigure(name, [&db] {
            const auto plan = budget::approvedPlan(db, u("D01"), kMonth.year());
            budget::planLineFigures(db, {plan->number, u("D01"), kMonth.year(), {}, u("D01")});
        });
    if (name == u("fees"))
        return bench::timedFigure(name, [&db] { budget::feeSums(db, u("D01"), 1, kMonth); });
    if (name == u("refresh"))
        return bench::timedFigure(name, [&db] {
            const budget::ManagementOffice office = officeOne(db);
            budget::executionTable(db, u("D01"), office, kMonth);
        });
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_budget_execution CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, [](const db::Db &d) { fill::fill(d, kSizes); });
        }, figure);
}
