// The budget execution report window (预算执行报表) on the data of a large
// institution, as a command that a process timer runs beside the
// database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_budget_report CONN fill
//   bench_budget_report CONN run|sql open|run300|run2000|query300|query2000|formulas2000 [TIMES]
//
// The data: fill/BudgetExecutionFill.h, analysisSizes() (shared with the
// execution status benchmark): 200 departments in the tree. The user works
// in D001, which may look at every department; the report is of December
// of the last year.
//
// open: the window opened (the department tree, the viewing right, the
// plan list of the user's department); run300: a double-click on D001's
// 300-line plan of the last year (reading, calculators, formula pass, the
// grid painted); run2000: the same on the 2,000-line plan with 200 formula
// lines in chains 20 deep; query300, query2000: those plans' lines and
// figures read alone (the statements a shell can run too); formulas2000:
// the big plan's rows computed from lines read before (the calculators
// and the formula pass alone).
#include "BenchCommand.h"
#include "budget/BudgetReportCalc.h"
#include "budget/BudgetReportWindow.h"
#include "budget/PlanLineFigures.h"
#include "core/LogonContext.h"
#include "fill/BudgetExecutionFill.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>

namespace {

using bench::u;
namespace fill = bench::budgetexec;

const fill::Sizes kSizes = fill::analysisSizes();
const QString kViewer = fill::deptCode(kSizes, 1);
constexpr int kMonth = 12;

frm预算执行报表 *openWindow() {
    core::logon().setFields({u("E0001"), u("用户"), kViewer, u("部门1"), u("P001"), u("岗位")});
    auto *w = form<frm预算执行报表>();
    w->Show();
    w->resize(1600, 1000);
    QApplication::processEvents();
    return w;
}

// The window with the plan chosen in the list of the last year and the
// month set.
frm预算执行报表 *windowWith(const QString &plan) {
    auto *w = openWindow();
    w->Option1[1]->setValue(true);
    w->Text1->setText(QString::number(fill::lastYear(kSizes)));
    w->Command1_Click();
    w->Text3->setText(QStringLiteral("%1").arg(kMonth, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < w->List1->ListCount(); ++i)
        if (w->List1->List(i) == plan)
            w->List1->setListIndex(i);
    if (w->List1->Text() != plan)
        throw db::DbError(-1, u("the plan %1 is not listed").arg(plan));
    return w;
}

// A run that ended otherwise than with every line shown and computed is
// not the figure asked for.
void checkShown(frm预算执行报表 *w, int lines) {
    if (w->MSFlexGrid1->Rows() != 2 + lines || w->messagePanel()->Text() != u("统计结束，请核对！"))
        throw db::DbError(-1, u("the run showed %1 rows: %2").arg(w->MSFlexGrid1->Rows() - 2).arg(w->messagePanel()->Text()));
}

std::function<void()> runOf(const QString &name, const QString &plan, int lines) {
    auto *w = windowWith(plan);
    const auto run = bench::timedFigure(name, [w] {
        w->List1_DblClick();
        QApplication::processEvents();
    });
    return [run, w, lines] {
        run();
        checkShown(w, lines);
    };
}

budget::PlanLineQuery planQuery(const QString &plan) { return {plan, kViewer, fill::lastYear(kSizes), {}, kViewer}; }
budget::PlanLineQuery bigPlanQuery() { return planQuery(fill::kBigPlan); }

std::function<void()> figure(const db::Db &db, const QString &name) {
    static dlg::DialogScript answers;  // a message would end the run
    if (name == u("open"))
        return bench::timedFigure(name, [] {
            if (Form *old = Form::instanceOf(typeid(frm预算执行报表)))
                old->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            openWindow();
        });
    if (name == u("run300"))
        return runOf(name, fill::planNumber(kSizes, 1, kSizes.years - 1), kSizes.planLines);
    if (name == u("run2000"))
        return runOf(name, fill::kBigPlan, kSizes.bigPlanLines);
    if (name == u("query300"))
        return bench::timedFigure(name, [&db] {
            budget::planLineFigures(db, planQuery(fill::planNumber(kSizes, 1, kSizes.years - 1)));
        });
    if (name == u("query2000"))
        return bench::timedFigure(name, [&db] { budget::planLineFigures(db, bigPlanQuery()); });
    if (name == u("formulas2000")) {
        const auto lines = std::make_shared<std::vector<budget::PlanLineFigures>>(budget::planLineFigures(db, bigPlanQuery()));
        return bench::timedFigure(name, [lines] {
            for (const budget::ReportRow &r : budget::reportRows(*lines, kMonth))
                if (!r.errorDescription.isEmpty())
                    throw db::DbError(-1, r.errorDescription);
        });
    }
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_budget_report CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, [](const db::Db &d) { fill::fill(d, kSizes); });
        },
        figure, bench::App::Widgets);
}
