// The budget execution report as its users meet it: the department tree and
// the viewing right, the year and month, the plan list, a run over a real
// database with extraction and formula rows, the row marking and the export.
#include "ExecutionFixture.h"
#include "budget/BudgetReportData.h"
#include "budget/BudgetReportWindow.h"
#include "core/ExportWindow.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/ChildProcesses.h"
#include "support/FileDialogDriving.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace exec_test;
using drive::click;
using W = frm预算执行报表;

namespace {

const int kYear = QDate::currentDate().year();

// Another workstation: opens the database, tells how many plans of the
// number it reads, and closes the file as its program ends.
const bool kCountPlansTask = test::registerChildTask(
    QStringLiteral("budget-report-count-plans"), [](const db::Db &conn, const QStringList &args) {
        std::fprintf(stderr, "plans: %d\n",
                     conn.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ?"), {args.value(0)}).toInt());
        return 0;
    });

class BudgetReport : public ExecutionTest {
protected:
    void SetUp() override {
        clearExecutionTables();
        clearTables({s("上级部门new"), s("职能部门new")});
        test::OrgBuilder org(d());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("后勤 服务 中心"));
        org.department(s("D3"), s("维修组"), s("D2"));
        budgetSystem("SYS", {{"5201", "办公费"}, {"520101", "印刷费"}, {"6001", "收入"}, {"2241", "代收款"},
                             {"9001", "合计"}, {"9002", "提成"}});
    }
    void TearDown() override { drive::unloadAll(); }

    static W *open(const char *dept, const char *name = nullptr) {
        return openAs<W>(dept, name ? s(name) : s("部门"));
    }

    // A plan of D2 with an expense, an income, an on-behalf line, a
    // formula line over a formula line and an extraction line.
    static void planOfD2(const char *number, int year) {
        plan(number, "D2", year, "SYS", 1, QDate(year, 1, 3));
        lines(number, {{"5201", "支出预算", 100}, {"6001", "收入预算", 50}, {"2241", "代收代付", 10},
                       {"9001", "支出预算", 0, "R1E+R5E"}, {"520101", "支出预算", 0, "R1E*2"}});
        d().exec(s("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 数据来源, 数据代号, 提取比例, 一月) "
                   "VALUES (?, 6, '9002', '支出预算', 'R1E', 10, 999)"),
                 {s(number)});
        reimbursement({.dept = "D2", .submitted = QDate(year, 1, 8), .passed = 0, .lines = {{"5201", "30"}}});
        reimbursement({.dept = "D3", .submitted = QDate(year, 1, 8), .passed = 0, .lines = {{"5201", "7"}}});
    }

    static QStringList row(W *w, int r) { return drive::gridRow(w->MSFlexGrid1, r); }
    static void dblClickPlan(W *w, const QString &number) {
        for (int i = 0; i < w->List1->ListCount(); ++i)
            if (w->List1->List(i) == number) {
                const QPoint at = w->List1->visualItemRect(w->List1->item(i)).center();
                QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        FAIL() << "no plan " << number.toStdString();
    }
    static void pickMonth(W *w, const char *month) {
        QTest::mouseClick(w->Text3, Qt::LeftButton);
        ASSERT_TRUE(w->List2->isVisible());
        drive::clickItem(w->List2, s(month));
    }
    static OleColorValue back(W *w, int r, int c) {
        w->MSFlexGrid1->setRow(r);
        w->MSFlexGrid1->setCol(c);
        return w->MSFlexGrid1->CellBackColor();
    }
};

// The window opens in the main window's area without a minimise button;
// the department box, the year and the month stand where the layout puts
// them, the box's text clear of the button over its right end.
TEST_F(BudgetReport, TheFrameAndTheLeftPanelAreAsLaidOut) {
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    Form::setMdiArea(&area);
    W *w = open("D1", "财务处");
    Form::setMdiArea(nullptr);
    ASSERT_NE(w->subWindow(), nullptr);
    const Qt::WindowFlags flags = w->subWindow()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->Text2->geometry(), QRect(tw(480), tw(270), tw(2025), tw(300)));
    EXPECT_EQ(w->Command2->geometry(), QRect(tw(2220), tw(300), tw(255), tw(255)));
    EXPECT_LE(w->Text2->geometry().right() - w->Text2->textMargins().right(), w->Command2->geometry().left() + 1);
    EXPECT_EQ(w->Text1->geometry(), QRect(tw(840), tw(585), tw(645), tw(300)));
    EXPECT_EQ(w->Label1[2]->x(), tw(1500));
    EXPECT_EQ(w->Text3->geometry(), QRect(tw(1710), tw(585), tw(705), tw(270)));
    EXPECT_EQ(w->List2->x(), tw(1740));
    drive::unloadAll();
}

TEST_F(BudgetReport, PlansAreListedForTheDepartmentYearAndRight) {
    planOfD2("YS-2", kYear);
    plan("YS-1", "D2", kYear, "SYS");
    plan("YS-open", "D2", kYear, "SYS", 1, QDate());    // approval not finished
    plan("YS-no", "D2", kYear, "SYS", 0);               // not approved
    plan("YS-nosys", "D2", kYear, "NONE");              // no budget system
    plan("YS-old", "D2", kYear - 1, "SYS");
    plan("YS-'x", "D1", kYear, "SYS");
    EXPECT_EQ(budget::reportPlans(d(), s("D2"), s("D2"), kYear), QStringList({s("YS-1"), s("YS-2")}));
    EXPECT_EQ(budget::reportPlans(d(), s("D2"), s("D2"), kYear - 1), QStringList({s("YS-old")}));
    EXPECT_TRUE(budget::reportPlans(d(), s("D2"), s("D1"), kYear).isEmpty());  // no right
    EXPECT_TRUE(budget::reportPlans(d(), s("D2"), QString(), kYear).isEmpty());
    viewRight("D2");
    EXPECT_EQ(budget::reportPlans(d(), s("D2"), s("D1"), kYear), QStringList({s("YS-'x")}));
    // The run is refused for another department's plan without the right.
    EXPECT_EQ(budget::budgetReport(d(), s("D1"), s("YS-2"), 1).outcome, budget::BudgetReport::Outcome::NotAllowed);
    EXPECT_EQ(budget::budgetReport(d(), s("D1"), s("YS-none"), 1).outcome, budget::BudgetReport::Outcome::NoPlan);

    struct Year {
        const char *typed;
        std::variant<int, QString> expect;
    };
    for (const Year &y : {Year{"2015", 2015}, Year{" 2015 ", 2015}, Year{"", s("请输入指定年份！")},
                          Year{"   ", s("请输入指定年份！")}, Year{"20a8", s("请输入正确格式！\n如：2008")},
                          Year{"2008.5", s("请输入正确格式！\n如：2008")}, Year{"20155", s("请输入正确格式！\n如：2008")}}) {
        SCOPED_TRACE(y.typed);
        EXPECT_EQ(budget::typedReportYear(s(y.typed)), y.expect);
    }
}

TEST_F(BudgetReport, OwnDepartmentIsChosenByCodeAndTheRightOpensTheTree) {
    planOfD2("YS-2", kYear);
    W *w = open("D2", "别的名字");  // the logon name differs from the tree's
    EXPECT_EQ(w->Text2->text(), s("D2 后勤 服务 中心"));
    EXPECT_EQ(w->ChosenDeptCode(), s("D2"));
    EXPECT_TRUE(w->Text2->isReadOnly());
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-2")}));
    EXPECT_EQ(w->Text1->text(), QString::number(kYear));
    EXPECT_EQ(w->Text3->text(), QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')));
    for (int c : {W::colExtraction, W::colShare, W::colFormula})
        EXPECT_EQ(w->MSFlexGrid1->ColWidth(c), 0);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, W::colCumRate), s("累计完成率"));

    // A department without a node: nothing chosen, 刷新 asks for one.
    dlg::DialogScript script;
    w = open("D9");
    EXPECT_TRUE(w->Text2->text().isEmpty());
    click(w->Command1);
    EXPECT_EQ(script.texts(), QStringList({s("请选择部门！")}));
    EXPECT_EQ(script.last()->title, s("系统提示"));

    viewRight("D1");
    w = open("D1");
    ASSERT_TRUE(w->Command2->isEnabled());
    click(w->Command2);
    ASSERT_TRUE(w->TreeView1->isVisible());
    drive::clickNode(w->TreeView1, s("$D2"));
    EXPECT_EQ(w->Text2->text(), s("D2 后勤 服务 中心"));
    click(w->Command2);  // closing the tree loads the chosen department's plans
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-2")}));
}

TEST_F(BudgetReport, YearOptionsAndMonthPicker) {
    planOfD2("YS-2", kYear);
    planOfD2("YS-old", kYear - 1);
    dlg::DialogScript script;
    W *w = open("D2");
    click(w->Option1[1]);
    EXPECT_EQ(w->List1->ListCount(), 0);  // 指定年 waits for 刷新
    drive::type(w->Text1, s("20a8"));
    click(w->Command1);
    EXPECT_EQ(script.texts(), QStringList({s("请输入正确格式！\n如：2008")}));
    drive::type(w->Text1, QString());
    click(w->Command1);
    EXPECT_EQ(script.last()->text, s("请输入指定年份！"));
    drive::type(w->Text1, QString::number(kYear - 1));
    click(w->Command1);
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-old")}));
    click(w->Option1[0]);
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-2")}));

    pickMonth(w, "02");
    EXPECT_EQ(w->Text3->text(), s("02"));
    EXPECT_FALSE(w->List2->isVisible());
    // Switching to another window and back keeps the chosen month.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->Text3->text(), s("02"));
}

TEST_F(BudgetReport, RunShowsTheLinesWithExtractionAndFormulaRows) {
    planOfD2("YS-2", kYear);
    income({.dept = "D2", .dated = QDate(kYear, 1, 5), .submitted = QDate(kYear, 1, 5), .lines = {{"6001", "收入", "80"}}});
    dlg::DialogScript script;
    W *w = open("D2");
    pickMonth(w, "01");
    dblClickPlan(w, s("YS-2"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(s("|")).toStdString();
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 8);
    EXPECT_EQ(w->messagePanel()->Text(), s("统计结束，请核对！"));
    EXPECT_EQ(w->ProgressBar1->Value(), w->ProgressBar1->Max());
    EXPECT_EQ(row(w, 2).mid(0, 12), QStringList({s("1"), s("5201"), s("办公费"), s("1200.00"), s("100.00"), s("100.00"),
                                                  s("30.00"), s("70.00"), s("30.00%"), s("30.00"), s("70.00"),
                                                  s("30.00%")}));
    EXPECT_EQ(row(w, 3).mid(3, 9), QStringList({s("600.00"), s("50.00"), s("50.00"), s("80.00"), s("-30.00"),
                                                 s("160.00%"), s("80.00"), s("-30.00"), s("160.00%")}));
    EXPECT_EQ(row(w, 4).mid(3, 2), QStringList({s("120.00"), s("10.00")}));
    // 9001 = R1E + R5E, line 5 being itself R1E*2: three times line 1.
    EXPECT_EQ(row(w, 5).mid(3, 5), QStringList({s("3600.00"), s("300.00"), s("300.00"), s("90.00"), s("210.00")}));
    EXPECT_EQ(row(w, 6)[2], s("  印刷费"));
    EXPECT_EQ(row(w, 7).mid(3, 4), QStringList({s("120.00"), s("10.00"), s("10.00"), s("3.00")}));
    EXPECT_EQ(row(w, 7).mid(13, 3), QStringList({s("R1E"), s("10"), QString()}));
    EXPECT_EQ(back(w, 5, 2), OleColorValue(RGB(100, 255, 255)));  // a formula row is emphasised
    EXPECT_EQ(back(w, 5, 14), OleColorValue(RGB(100, 255, 255)));
    EXPECT_EQ(back(w, 2, 1), OleColorValue(RGB(100, 255, 255)));  // every code
    EXPECT_EQ(back(w, 2, 2), OleColorValue(0));
    EXPECT_TRUE(w->MSFlexGrid1->Redraw());
    for (int r = 2; r < w->MSFlexGrid1->Rows(); ++r)
        for (int c = W::colSubject; c <= W::colNote; ++c)
            EXPECT_EQ(w->MSFlexGrid1->ShownText(r, c), w->MSFlexGrid1->TextMatrix(r, c)) << r << "," << c;

    // A second run keeps the widths the first one needed.
    const int width = w->MSFlexGrid1->ColWidth(W::colName);
    w->MSFlexGrid1->setColWidth(W::colAnnual, 5000);
    dblClickPlan(w, s("YS-2"));
    EXPECT_EQ(w->MSFlexGrid1->ColWidth(W::colAnnual), 5000);
    EXPECT_EQ(w->MSFlexGrid1->ColWidth(W::colName), width);
}

TEST_F(BudgetReport, ARunTakesThePlansOwnDepartmentAndReportsFormulaFaults) {
    planOfD2("YS-2", kYear);
    plan("YS-D3", "D3", kYear, "SYS", 1, QDate(kYear, 1, 3));
    lines("YS-D3", {{"5201", "支出预算", 100}, {"9001", "支出预算", 0, "R1E/R3E"}, {"6001", "其他", 0}});
    viewRight("D1");
    dlg::DialogScript script;
    W *w = open("D1");
    click(w->Command2);
    drive::clickNode(w->TreeView1, s("$D2"));
    click(w->Command2);
    pickMonth(w, "01");
    // The tree moves to D3 without 刷新: the listed D2 plan still counts
    // D2's forms, not D3's.
    click(w->Command2);
    w->TreeView1->Nodes().Item(s("$D3"))->EnsureVisible();
    drive::clickNode(w->TreeView1, s("$D3"));
    ASSERT_EQ(w->ChosenDeptCode(), s("D3"));
    w->TreeView1->hide();
    dblClickPlan(w, s("YS-2"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, W::colCumActual), s("30.00"));

    click(w->Command1);
    dblClickPlan(w, s("YS-D3"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 5);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, W::colCumActual), s("7.00"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, W::colAnnual), s("#错误"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, W::colCumRate), s("#错误"));
    EXPECT_EQ(row(w, 4).mid(3, 9), QStringList({"", "", "", "", s("0.00"), s("0.00%"), "", s("0.00"), s("0.00%")}));
    EXPECT_TRUE(w->messagePanel()->Text().startsWith(s("统计结束，请核对！；第2行：")));
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(BudgetReport, ASecondRunStartsFromBlankRows) {
    planOfD2("YS-2", kYear);
    plan("YS-3", "D2", kYear, "SYS", 1, QDate(kYear, 1, 3));
    lines("YS-3", {{"5201", "支出预算", 1}, {"520101", "支出预算", 1}, {"6001", "收入预算", 1},
                   {"2241", "代收代付", 1}, {"9002", "支出预算", 1}});
    W *w = open("D2");
    dblClickPlan(w, s("YS-2"));
    ASSERT_EQ(back(w, 5, 2), OleColorValue(RGB(100, 255, 255)));  // 9001, a formula row
    dblClickPlan(w, s("YS-3"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 7);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(5, W::colSubject), s("2241"));
    EXPECT_EQ(back(w, 5, 2), OleColorValue(0));
    EXPECT_FALSE(w->MSFlexGrid1->CellFontBold());
}

TEST_F(BudgetReport, ClickMarksOneRowAndGivesTheLastOneItsColours) {
    planOfD2("YS-2", kYear);
    W *w = open("D2");
    const auto clickRow = [w](int r) {
        w->MSFlexGrid1->setRow(r);
        w->MSFlexGrid1->setCol(4);
        w->MSFlexGrid1_Click();
    };
    clickRow(2);  // no data row yet: the empty row changes nothing
    EXPECT_TRUE(w->MarkedRowTag().isEmpty());
    dblClickPlan(w, s("YS-2"));
    const OleColorValue mark = RGB(150, 150, 255), cyan = RGB(100, 255, 255);
    clickRow(5);
    EXPECT_EQ(w->MarkedRowTag(), s("5"));
    EXPECT_EQ(back(w, 5, 3), mark);
    EXPECT_EQ(back(w, 5, 15), mark);
    EXPECT_EQ(back(w, 5, 2), cyan);  // fixed columns keep their look
    clickRow(2);
    EXPECT_EQ(back(w, 5, 3), cyan);  // the formula row gets its emphasis back
    EXPECT_EQ(back(w, 2, 3), mark);
    clickRow(2);
    EXPECT_EQ(back(w, 2, 3), mark);
    clickRow(6);
    EXPECT_EQ(back(w, 2, 3), OleColorValue(0));
    // A row without a code is not marked.
    w->MSFlexGrid1->setTextMatrix(4, 1, QString());
    clickRow(4);
    EXPECT_EQ(w->MarkedRowTag(), s("6"));
    // After a shorter run the old number is passed over.
    plan("YS-1", "D2", kYear, "SYS", 1, QDate(kYear, 1, 3));
    lines("YS-1", {{"5201", "支出预算", 1}});
    click(w->Option1[0]);
    dblClickPlan(w, s("YS-1"));
    clickRow(2);
    EXPECT_EQ(w->MarkedRowTag(), s("2"));
}

TEST_F(BudgetReport, ExportOffersTheDepartmentAndLeavesTheReportUsable) {
    planOfD2("YS-2", kYear);
    W *w = open("D2");
    click(w->Command3);  // before any run: modeless, the report stays usable
    ASSERT_TRUE(isFormLoaded<frmToExcel>());
    frmToExcel *dialog = form<frmToExcel>();
    EXPECT_EQ(dialog->Text1[1]->text(), s("后勤 服务 中心 预算累计执行情况表"));
    EXPECT_EQ(dialog->Text1[2]->text(), s("D2 预算累计执行情况表"));
    EXPECT_EQ(dialog->Grid().rows, 3);
    dblClickPlan(w, s("YS-2"));
    // The dialog reads the grid when it exports: the run is in it now.
    EXPECT_EQ(dialog->Grid().rows, 8);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(dialog->isMarked(c), c < 13) << c;
    dialog->Unload();

    w = open("D9");  // no department: the report's own title
    click(w->Command3);
    dialog = form<frmToExcel>();
    EXPECT_EQ(dialog->Text1[1]->text(), s("预算累计执行情况表"));
    EXPECT_EQ(dialog->Text1[2]->text(), s("预算累计执行情况表"));
}

// The database's own file, a hard link to it or the index beside its log,
// typed as the workbook of the export: refused with the message a file
// dialog gives, and never opened. The workstation keeps its locks, so
// another workstation that opens and closes the file leaves this one's log
// in place, and the save that follows is read by the others.
TEST_F(BudgetReport, ExportTypedOntoTheDatabaseFileIsRefusedAndTheSavesThatFollowAreKept) {
    if (test::usingPostgres())
        GTEST_SKIP() << "a PostgreSQL database has no file on the workstation";
    const QString file = database()->settings().database;
    const QString hard = QFileInfo(file).dir().filePath(s("hard-link.db"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
    const auto plansSeenElsewhere = [&](const QByteArray &number) {
        const std::vector<test::ChildOutcome> out =
            test::runTogether(s("budget-report-count-plans"), database()->settings(), {{QString::fromUtf8(number)}});
        const qsizetype at = out.at(0).output.indexOf(s("plans: "));
        return out.at(0).exitCode == 0 && at >= 0 ? out.at(0).output.mid(at + 7).trimmed().toInt() : -1;
    };
    planOfD2("YS-2", kYear);
    W *w = open("D2");
    dblClickPlan(w, s("YS-2"));
    int saves = 0;
    for (const QString &typed : {file, hard, file + s("-shm")}) {
        SCOPED_TRACE(typed.toStdString());
        const QStringList locks = test::locksHeld(file) + test::locksHeld(file + s("-shm"));
        ASSERT_FALSE(locks.isEmpty());
        click(w->Command3);
        ASSERT_TRUE(isFormLoaded<frmToExcel>());
        frmToExcel *dialog = form<frmToExcel>();
        dialog->Text1[0]->setText(typed);
        {
            dlg::DialogScript script;
            click(dialog->Command2);
            EXPECT_EQ(script.texts(), QStringList({*db::databaseFileRefusal(typed)}));
        }
        EXPECT_EQ(test::locksHeld(file) + test::locksHeld(file + s("-shm")), locks);
        dialog->Unload();

        const QByteArray number = "YS-after-" + QByteArray::number(++saves);
        EXPECT_EQ(plansSeenElsewhere(number), 0);
        EXPECT_EQ(test::unlinkedLogHeld(file).toStdString(), "");
        EXPECT_NO_THROW(plan(number.constData(), "D2", kYear, "SYS"));
        EXPECT_EQ(plansSeenElsewhere(number), 1);
    }
    QFile::remove(hard);
}

}  // namespace

// The splitter bar under the grid: dragging it gives the grid the height
// above the bar, a drag above the grid's top moves only the bar, moves
// after the button is let go do nothing, and a resize restores the layout.
TEST_F(BudgetReport, SplitterBarResizesTheGridUntilTheNextResize) {
    W *w = open("D2");
    QWidget *bar = w->Image1;
    FlexGrid *grid = w->MSFlexGrid1;
    const int fullHeight = grid->height();
    ASSERT_GT(fullHeight, 200);
    EXPECT_EQ(bar->y(), grid->y() + grid->height());
    EXPECT_EQ(bar->width(), grid->width());

    const auto drag = [bar](int dy) {
        const QPoint grab(10, 1);
        QTest::mousePress(bar, Qt::LeftButton, {}, grab);
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(0, dy)), bar->mapToGlobal(QPointF(grab + QPoint(0, dy))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(move.globalPosition().toPoint()));
    };
    drag(-150);
    EXPECT_EQ(grid->height(), fullHeight - 150);
    EXPECT_EQ(bar->y(), grid->y() + grid->height());

    // Let go: moving over the bar changes nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(10, 1), bar->mapToGlobal(QPointF(10, 1)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &hover);
    EXPECT_EQ(grid->height(), fullHeight - 150);

    // Above the grid's top the bar moves, the grid keeps its height.
    drag(-(bar->y() - grid->y()) - 40);
    EXPECT_LT(bar->y(), grid->y());
    EXPECT_EQ(grid->height(), fullHeight - 150);

    w->showNormal();
    w->resize(w->width() - 20, w->height() - 30);
    QApplication::processEvents();
    EXPECT_GT(grid->height(), fullHeight - 150);
    EXPECT_EQ(bar->y(), grid->y() + grid->height());
}
