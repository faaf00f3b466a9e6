// Windows that paint thousands of rows, timed as the user meets them on the
// data of a large institution (fill/InstitutionFill.h) with the register
// contracts of fill/ContractPlanFill.h: opened from the main window's menu
// (superuser), then one action timed from the click until the window has
// painted its rows and the display has drawn them (offscreen, or on an X
// display with QT_QPA_PLATFORM=xcb):
//
//   bench_windows CONN fill [LINES]
//   bench_windows CONN run payment|report|plan|register|register-department|statistics|report-open|open:ITEM[@USER] [TIMES]
//   bench_windows CONN sql FIGURE [TIMES]
//
// payment: 刷新 of the payment window over every department up to the
// fill's last day (both lists; about 2,100 cash and 900 online-bank forms at
// 5,000,000 lines); report: the running report shown for December of the
// fill's last year (the year typed into the year box; 10,000 school rows,
// the special funds and research projects running then); plan: the annual
// plan window showing that year's plan of 10,000 rows through its query
// panel; register: the contract register listing every department's
// contracts (按全公司显示, 全部: 20,000); register-department: the same
// window listing 全部 of one department (D007, the register list
// benchmark's), the workstation's own; report-open: the running report
// opened from the menu, closed again
// before each run (it opens on the workstation's own year and month, which
// the fill may not hold); statistics: 统计 of the contract statistics
// window for department D001's receipts of the fill's last year (200
// rows), on a workstation of D001; open:ITEM: any window opened from the menu item ITEM (its control
// name, every other window closed first), with the rows
// its grids and lists show at opening on the workstation's own date; with
// @USER the window works for that employee (an in-tray shows his work). Each
// run prints its own time on stderr; "sql" prints the statements of one run
// for the database's shell.
//
// FIGURE-empty: the same window, opened and clicked the same way, painted
// with no rows: its statements asked about a time, a year or a department
// the fill holds nothing of (payment up to a day before the fill's first
// year; report and plan of a year before it, whose annual plan the fill
// adds without rows; register and register-department for a workstation of
// a department that holds no contract; open:ITEM@USER for an employee who
// has no work), or, for statistics, whose statement reads the department's
// contracts whatever it is asked, the same statement on the connection's
// own empty tables of the same names; open:ITEM is
// its own floor, opened on the workstation's date, and report-open has
// none, as the report opens on that date with the rows running then). The
// floor a window's painting of its rows is set beside: what opening and
// painting the window costs without them.
#include "BenchCommand.h"
#include "fill/ContractPlanFill.h"
#include "fill/InstitutionFill.h"
#include "app/AllWindows.h"
#include "contracts/ContractRegisterWindow.h"
#include "contracts/ContractStatisticsWindow.h"
#include "core/ActingUser.h"
#include "core/CoreWindows.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "plan/AnnualPlanData.h"
#include "plan/AnnualPlanWindow.h"
#include "plan/FundsRunningReportWindow.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListView.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/PaymentWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <sys/resource.h>
#include <memory>

namespace {

using bench::u;
namespace inst = bench::institution;

// The main window of the superuser, as large as a workstation's screen.
MDIForm1 *mainWindow() {
    static MDIForm1 *main = [] {
        app::registerAllWindows();
        core::setEndProgramHandler([] {});
        // The superuser's session, as his log-in starts it: the menu then
        // offers every item.
        const auto superuser = core::logInSuperuser(db::Db::shared(), settings::kDefaultAdminPassword);
        if (!superuser)
            throw db::DbError(-1, u("the superuser's log-in was refused"));
        core::startSession(*superuser);
        MDIForm1 *m = form<MDIForm1>();
        m->Show();
        m->resize(1600, 1000);
        QApplication::processEvents();
        return m;
    }();
    return main;
}

template <class W>
W *openFromMenu(const char *item) {
    mainWindow()->menuControl(u(item))->trigger();
    QApplication::processEvents();
    auto *w = dynamic_cast<W *>(Form::instanceOf(typeid(W)));
    if (!w)
        throw db::DbError(-1, u("the menu item %1 opened no window").arg(u(item)));
    return w;
}

// Every window but the main one unloaded, so that the next opening starts
// afresh.
void closeChildWindows() {
    for (Form *w : Form::loadedForms())
        if (w != mainWindow())
            w->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rows of every grid and list the open windows hold, for a figure's
// note.
QString rowsShown() {
    QStringList counts;
    for (Form *w : Form::loadedForms()) {
        if (w == mainWindow())
            continue;
        for (FlexGrid *g : w->findChildren<FlexGrid *>())
            if (g->Rows() > g->FixedRows())
                counts << u("grid %1").arg(g->Rows() - g->FixedRows());
        for (ListView *l : w->findChildren<ListView *>())
            if (l->ListItems().Count() > 0)
                counts << u("list %1").arg(l->ListItems().Count());
    }
    return counts.join(u(", "));
}

// The action, then everything it asked to be painted, painted and drawn,
// with the time taken on stderr. Qt paints what was asked a few
// milliseconds later (a timer gathers the requests), so the main window is
// painted at once instead; a display has drawn what it was sent once it
// answers a request, which the grab of one pixel waits for.
void timed(const QByteArray &name, const std::function<void()> &action) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    action();
    QApplication::processEvents();
    mainWindow()->repaint();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0, 0, 0, 1, 1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    getrusage(RUSAGE_SELF, &after);
    // The page faults beside the time: what fresh memory cost the figure.
    std::fprintf(stderr, "%s: %.1f ms, %ld page faults\n", name.constData(), ms, after.ru_minflt - before.ru_minflt);
}

// The fill holds nothing before this year.
constexpr int kEmptyYear = inst::kFirstYear - 5;
const QDate kEmptyDay(kEmptyYear, 12, 31);
// A department that holds no contract, and an employee with no work.
const char *const kNoDepartment = "D-NONE";
const char *const kNoEmployee = "E-NONE";

// The annual plan of the empty year, started and without rows: the
// running report and the plan window then take their way for a year with a
// plan, and every statement after finds nothing.
void addEmptyYearsPlan(const db::Db &db) {
    const QString number = plan::annualPlanNumber(kEmptyYear);
    bench::addOnce(
        db, "the empty year's plan",
        [&number](const db::Db &d) {
            return d.scalar(u("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ?"), {number}).toInt() > 0;
        },
        [&number](const db::Db &d) {
            d.exec(u("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
                   {number, kEmptyYear, QDate(kEmptyYear, 1, 5)});
        });
}

// Tables of the same names and columns that hold no row, which this
// connection's statements then read instead (a connection's temporary
// tables come before the database's own in both databases).
void shadowWithEmptyTables(const db::Db &db, const QStringList &tables) {
    for (const QString &t : tables)
        db.exec(u("CREATE TEMPORARY TABLE %1 AS SELECT * FROM %1 WHERE 1 = 0").arg(t));
}

std::function<void()> figure(const db::Db &db, const QString &figureName) {
    // Messages (the running report's "no plan this year" at its opening) are
    // answered as their first button.
    static dlg::DialogScript answers;
    static const QString emptySuffix = u("-empty");
    const bool empty = figureName.endsWith(emptySuffix);
    const QString name = empty ? figureName.chopped(emptySuffix.size()) : figureName;
    // The label of each run's time: the figure's, "-empty" for the floor.
    const auto label = [empty](const char *base) { return QByteArray(base) + (empty ? "-empty" : ""); };
    if (name == u("payment")) {
        auto *w = openFromMenu<frm报销支付确认>("报销支付确认");
        w->Check1->setValue(vbChecked);
        w->DTPicker4->setValue(empty ? kEmptyDay : inst::kToday);
        return [w, l = label("payment")] {
            timed(l, [w] { w->Command12->click(); });
            std::fprintf(stderr, "  rows: %d cash, %d online bank\n", w->MSFlexGrid1->Rows() - 1,
                         w->MSFlexGrid3->Rows() - 1);
        };
    }
    if (name == u("report")) {
        const QString year = QString::number(empty ? kEmptyYear : inst::kLastYear);
        auto *w = openFromMenu<frm经费运行情况>("经费运行情况");
        return [w, year, l = label("report")] {
            w->Text1->clear();
            timed(l, [w, year] { w->Text1->setText(year); });
            std::fprintf(stderr, "  rows: %d school, %d special, %d projects\n", w->MSFlexGrid1->Rows() - 1,
                         w->MSFlexGrid2->Rows() - 1, w->MSFlexGrid3->Rows() - 1);
        };
    }
    if (name == u("plan")) {
        const QString year = QString::number(empty ? kEmptyYear : inst::kLastYear);
        auto *w = openFromMenu<frm预算计划>("年度预算计划编制");
        return [w, year, l = label("plan")] {
            timed(l, [w, year] {
                w->Command13->click();
                w->Text5->setText(year);
                w->Command14->click();
            });
            std::fprintf(stderr, "  rows: %d\n", w->MS1->Rows() - 1);
        };
    }
    if (name == u("register")) {
        if (empty) {
            mainWindow();
            core::logon().LogonDeptCode = u(kNoDepartment);
        }
        auto *w = openFromMenu<frm合同管理>("frm合同管理");
        // The whole company's list has nothing to leave out: the floor is
        // the list of a department without contracts.
        w->Check1->setValue(empty ? 0 : 1);
        w->Option2->setChecked(true);
        return [w, l = label("register")] {
            timed(l, [w] { w->Command1->click(); });
            std::fprintf(stderr, "  rows: %d\n", w->MSFlexGrid1->Rows() - 1);
        };
    }
    if (name == u("register-department")) {
        mainWindow();
        core::logon().LogonDeptCode = empty ? u(kNoDepartment) : inst::department(7);
        auto *w = openFromMenu<frm合同管理>("frm合同管理");
        w->Option2->setChecked(true);
        return [w, l = label("register-department")] {
            timed(l, [w] { w->Command1->click(); });
            std::fprintf(stderr, "  rows: %d\n", w->MSFlexGrid1->Rows() - 1);
        };
    }
    if (name == u("statistics")) {
        // The statistics of department D001's receipts over the last year,
        // for a workstation of D001 (no right to list another department is
        // held, so 统计 lists the workstation's own), in the superuser's
        // main window.
        mainWindow();
        core::logon().LogonUserId = inst::employee(1);
        core::logon().LogonDeptCode = inst::department(1);
        core::logon().LogonPostCode = inst::post(1);
        // Its floor cannot be a year or a department the fill holds nothing
        // of: the statement sums each of the department's contracts over
        // every year, and scans the contracts in their numbers' order
        // whatever the department, so asking for nothing still reads. The
        // floor asks the same of tables that hold nothing.
        if (empty)
            shadowWithEmptyTables(db, {u("合同信息"), u("合同类型"), u("合同收款计划表"), u("合同收款记录")});
        auto *w = openFromMenu<frm合同收付款统计>("合同收付款统计");
        w->DTPicker1->setValue(QDate(inst::kLastYear, 1, 1));
        w->DTPicker2->setValue(inst::kToday);
        return [w, l = label("statistics")] {
            timed(l, [w] { w->Command1->click(); });
            std::fprintf(stderr, "  rows: %d\n", w->MSFlexGrid1->Rows() - 1);
        };
    }
    if (name == u("report-open")) {
        if (empty)
            throw db::DbError(-1, u("report-open has no empty floor: it opens on the workstation's date"));
        return [l = label("report-open")] {
            closeChildWindows();
            timed(l, [] { openFromMenu<frm经费运行情况>("经费运行情况"); });
        };
    }
    if (name.startsWith(u("open:"))) {
        const QString itemName = name.mid(5).section(QLatin1Char('@'), 0, 0);
        QString user = name.section(QLatin1Char('@'), 1);
        if (empty && !user.isEmpty())
            user = u(kNoEmployee);
        QAction *item = mainWindow()->menuControl(itemName);
        if (!item)
            throw db::DbError(-1, u("no menu item ") + itemName);
        // A window that shows the logged-on user's own work (an in-tray)
        // opens for the employee named after '@'.
        if (!user.isEmpty())
            core::logon().LogonUserId = user;
        return [item, l = label("open")] {
            closeChildWindows();
            timed(l, [item] { item->trigger(); });
            std::fprintf(stderr, "  rows: %s\n", qPrintable(rowsShown()));
        };
    }
    throw db::DbError(-1, u("unknown figure ") + figureName);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_windows CONN fill [LINES] | run FIGURE[-empty] [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) {
            bench::contractplans::fillOnInstitution(db, lines, bench::contractplans::spreadRegisterStates);
            addEmptyYearsPlan(db);
        },
        figure, bench::App::Widgets);
}
