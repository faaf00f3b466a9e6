// The budget execution status window (预算执行情况) on the data of a large
// institution, as a command that a process timer runs beside the
// database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_budget_status CONN fill
//   bench_budget_status CONN run|sql activate|readers|run|click [TIMES]
//
// The data: fill/BudgetExecutionFill.h, analysisSizes() (the database the
// execution report's benchmark reads too). The user works in D001, which
// may look at every department. The plan: D001's of the last year.
//
// activate: the window opened and activated (the department tree, the gate
// of the department picker, the plan list of the server's year); readers: the
// plan's lines with the figures of its department and year; run: a
// double-click on the plan in the list (reading, month rule, formula pass,
// the grid painted); click: a click on the sign of the plan's last formula
// line (expanding it) with the chart of that line.
#include "BenchCommand.h"
#include "budget/BudgetStatusData.h"
#include "budget/BudgetStatusWindow.h"
#include "core/LogonContext.h"
#include "fill/BudgetExecutionFill.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>

namespace {

using bench::u;
namespace fill = bench::budgetexec;

const fill::Sizes kSizes = fill::analysisSizes();
const QString kViewer = fill::deptCode(kSizes, 1);
const QString kPlan = fill::planNumber(kSizes, 1, kSizes.years - 1);

// The window opened by a user of D001, as the menu opens it.
Frm预算执行情况 *openWindow() {
    core::logon().setFields({u("E0001"), u("用户"), kViewer, u("部门1"), u("P001"), u("岗位")});
    auto *w = form<Frm预算执行情况>();
    w->Show();
    w->resize(1600, 1000);
    QApplication::processEvents();
    return w;
}

// The plan's year typed, the list refreshed and the plan chosen in it.
void listPlan(Frm预算执行情况 *w) {
    w->Option1[1]->setValue(true);
    w->Text1->setText(QString::number(fill::lastYear(kSizes)));
    w->Command1_Click();
    for (int i = 0; i < w->List1->ListCount(); ++i)
        if (w->List1->List(i) == kPlan)
            w->List1->setListIndex(i);
    if (w->List1->Text() != kPlan)
        throw db::DbError(-1, u("the plan %1 is not listed").arg(kPlan));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    static dlg::DialogScript answers;  // a message would end the run
    if (name == u("activate"))
        return bench::timedFigure(name, [] {
            if (Form *old = Form::instanceOf(typeid(Frm预算执行情况)))
                old->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            openWindow();
        });
    if (name == u("readers"))
        return bench::timedFigure(name, [&db] {
            if (!budget::readStatus(db, kViewer, kPlan, false))
                throw db::DbError(-1, u("the plan was refused"));
        });
    if (name == u("run")) {
        auto *w = openWindow();
        listPlan(w);
        const auto run = bench::timedFigure(name, [w] {
            w->List1_DblClick();
            QApplication::processEvents();
        });
        return [w, run] {
            run();
            // A run that stopped short, or whose formulas failed, is not
            // the figure asked for.
            if (int(w->rows().size()) != kSizes.planLines)
                throw db::DbError(-1, u("the run showed %1 lines").arg(w->rows().size()));
            for (const budget::StatusRow &r : w->rows())
                if (!r.error.isEmpty())
                    throw db::DbError(-1, r.error);
        };
    }
    if (name == u("click")) {
        auto *w = openWindow();
        listPlan(w);
        w->List1_DblClick();
        int row = -1;
        for (size_t i = 0; i < w->rows().size(); ++i)
            if (w->rows()[i].isFormulaLine())
                row = int(i) + 2;
        if (row < 0)
            throw db::DbError(-1, u("the plan has no formula line"));
        return bench::timedFigure(name, [w, row] {
            w->MSFlexGrid1->setRow(row);
            w->MSFlexGrid1->setCol(0);
            w->MSFlexGrid1_Click();
            QApplication::processEvents();
        });
    }
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_budget_status CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, [](const db::Db &d) { fill::fill(d, kSizes); });
        },
        figure, bench::App::Widgets);
}
