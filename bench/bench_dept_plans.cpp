// The department plans' approval and query windows on the plans of a large
// institution (fill/DeptPlanFill.h: 10,000 plans, 1,000,400 lines, 60,000
// approval rows). As a command that a process timer runs beside the
// database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_dept_plans CONN fill
//   bench_dept_plans CONN run|sql pending|plan|compare [TIMES]
//
// The figures: pending (the approval window's list of E0030, who holds the
// post P030: 1,000 plans), plan (a 300-line plan as the approval window opens it: its lines,
// its six approval rows with who held each post, the user's opinion) and
// compare (two 300-line plans compared and the comparison stored, as the
// query window does). Each run prints its own time in the process too.
// bench/run-dept-plans-table.sh times them.
#include "BenchCommand.h"
#include "fill/DeptPlanFill.h"
#include "plan/DeptPlanData.h"

#include <QDateTime>

namespace {

using bench::u;
namespace dp = bench::deptplans;

void openPlan(const db::Db &db, const QString &number) {
    plan::planLines(db, number);
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &row : plan::approvalRows(db, number))
        plan::postHolderAt(db, row.post, row.isPending() ? now : row.decided);
    plan::approverOpinion(db, number, dp::kBusyDept, dp::kBusyPost);
}

std::function<void()> timed(const char *name, std::function<void()> run) {
    return bench::timedFigure(u(name), std::move(run));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("pending"))
        return timed("pending", [&db] { plan::plansWaitingFor(db, dp::kBusyHolder); });
    if (name == u("plan"))
        return timed("plan", [&db] { openPlan(db, dp::planNumber(1)); });
    if (name == u("compare"))
        return timed("compare", [&db] {
            plan::storeComparison(db, dp::planNumber(1), dp::planNumber(2));
            plan::comparePlans(db, dp::planNumber(1), dp::planNumber(2));
        });
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_dept_plans CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, dp::fill);
            std::printf("plans %lld, lines %lld, approval rows %lld, pending at %s: %lld\n",
                        db.scalar(u("SELECT COUNT(*) FROM 预算计划")).toLongLong(),
                        db.scalar(u("SELECT COUNT(*) FROM 预算详细")).toLongLong(),
                        db.scalar(u("SELECT COUNT(*) FROM 预算计划审批")).toLongLong(), qPrintable(dp::kBusyPost),
                        qlonglong(plan::plansWaitingFor(db, dp::kBusyHolder).size()));
        },
        figure);
}
