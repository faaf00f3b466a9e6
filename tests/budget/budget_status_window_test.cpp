// The budget execution status windows as their users meet them: the
// department picker and its right, the plan list and its year, a run over a
// plan with formula and extraction lines, expanding a formula line and its
// chart, the export, the paid-only window beside the other, and a run that
// fails.
#include "BudgetStatusFixture.h"
#include "budget/BudgetStatusWindow.h"
#include "core/ExportWindow.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QMdiArea>
#include <tuple>

using namespace status_test;
using drive::click;

namespace {

const int kYear = QDate::currentDate().year();

class StatusWindow : public StatusTest {
protected:
    void SetUp() override {
        clearStatusTables();
        test::OrgBuilder org(d());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("后勤处"));
        budgetSystem("SYS", {{"A", "甲"}, {"B", "乙"}, {"F", "合计"}, {"X", "提取"}});
        plan("YS-1", "D1", kYear, "SYS");
        lines("YS-1", {{"A", "支出预算", 100}, {"B", "支出预算", 50}, {"F", "支出预算", 0, "100*R1E+R2E"}, {"X"}});
        d().exec(s("UPDATE 预算详细 SET 数据代号 = 'R1E', 提取比例 = 50 WHERE 科目代码 = 'X'"));
        plan("YS-2014", "D1", 2014, "SYS");
        plan("YS-D2", "D2", kYear, "SYS");
        // Approved, not yet paid: executed in the one window only.
        paidForm("D1", QDateTime(QDate(kYear, 1, 5), QTime(9, 0)), "A", "30");
        paidForm("D1", QDateTime(QDate(kYear, 1, 6), QTime(9, 0)), "A", "10", QDate(kYear, 2, 1));
    }
    void TearDown() override { drive::unloadAll(); }

    template <class W>
    static W *open(const char *dept, const char *name) {
        return openAs<W>(dept, s(name));
    }

    static void run(BudgetStatusWindow *w, const char *plan) {
        drive::clickItem(w->List1, s(plan));
        w->List1_DblClick();
    }
};

TEST_F(StatusWindow, TheRightOpensThePickerAndTheListShowsTheYearsApprovedPlans) {
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    EXPECT_EQ(w->Text2->text(), s("D1 财务处"));
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-1")}));

    viewRight("D1");
    w = open<Frm预算执行情况>("D1", "财务处");
    ASSERT_TRUE(w->Command2->isEnabled());
    click(w->Command2);
    drive::clickNode(w->TreeView1, s("$D2"));
    EXPECT_EQ(w->SelectedDeptCode, s("D2"));
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-1")}));  // until refreshed
    click(w->Command1);
    EXPECT_EQ(drive::items(w->List1), QStringList({s("YS-D2")}));

    drive::clickNode(w->TreeView1, s("$D1"));
    click(w->Option1[1]);
    EXPECT_EQ(w->List1->ListCount(), 0);
    struct Year {
        const char *typed;
        QStringList listed;
        const char *message;
    };
    const Year years[] = {{"2014", {s("YS-2014")}, nullptr},
                          {"", {}, "请输入指定年份！"},
                          {"20a4", {}, "请输入正确格式！\r\n如：2008"},
                          {"20.5", {}, "请输入正确格式！\r\n如：2008"},
                          {"20'4", {}, "请输入正确格式！\r\n如：2008"}};
    for (const Year &y : years) {
        SCOPED_TRACE(y.typed);
        dlg::DialogScript script;
        w->Text1->setText(s(y.typed));
        click(w->Command1);
        EXPECT_EQ(drive::items(w->List1), y.listed);
        EXPECT_EQ(script.texts(), y.message ? QStringList{s(y.message)} : QStringList{});
    }
}

TEST_F(StatusWindow, ARunShowsFormulaLinesAndAClickExpandsAndCharts) {
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    run(w, "YS-1");
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 6);
    EXPECT_EQ(g->TextMatrix(2, 5), s("40.00"));   // the year's execution of A: both forms
    EXPECT_EQ(g->TextMatrix(2, 6), s("1160.00"));
    EXPECT_EQ(g->TextMatrix(4, 4), s("120600.00"));  // 100 × 1200 + 600
    EXPECT_EQ(g->TextMatrix(4, 8), s("4000.00"));
    EXPECT_EQ(g->TextMatrix(5, 7), s("50.00"));    // half of A's plan
    EXPECT_EQ(g->RowHeight(2), 0);
    EXPECT_EQ(g->RowHeight(3), 0);
    EXPECT_GT(g->RowHeight(4), 0);
    EXPECT_EQ(g->RowHeight(5), 300);
    EXPECT_FALSE(w->Picture4->isVisible());

    drive::clickCell(g, 4, 0);
    EXPECT_TRUE(w->isExpanded(4));
    EXPECT_EQ(g->RowHeight(2), 300);
    EXPECT_EQ(g->RowHeight(3), 300);
    ASSERT_TRUE(w->Picture1->hasChart());
    EXPECT_EQ(w->Picture1->title(), s("F"));
    EXPECT_EQ(w->Picture1->columns()[0].planHeight, budget::kChartFullHeight);
    EXPECT_EQ(w->Picture1->columns()[0].planLabel, s("12.06"));

    drive::clickCell(g, 4, 0);
    EXPECT_FALSE(w->isExpanded(4));
    EXPECT_EQ(g->RowHeight(2), 0);
    EXPECT_EQ(g->RowHeight(3), 0);
    EXPECT_EQ(g->RowHeight(5), 300);  // extraction lines stay

    drive::clickCell(g, 5, 4);
    EXPECT_EQ(w->Picture1->title(), s("X"));
    EXPECT_EQ(w->Picture1->columns()[1].rate, s("40.0%"));  // half of 40 against half of 100
}

// The header: 序, 科目代码 and 科目名称 stand once over both header rows,
// centred; no caption is cut before the first run. The paid window has no
// minimise button.
TEST_F(StatusWindow, TheHeaderAndTheFrameAreAsLaidOut) {
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    Form::setMdiArea(&area);
    auto *paid = open<Frm预算实际执行情况>("D1", "财务处");
    Form::setMdiArea(nullptr);
    ASSERT_NE(paid->subWindow(), nullptr);
    EXPECT_FALSE(paid->subWindow()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(paid->subWindow()->windowFlags() & Qt::WindowCloseButtonHint);
    FlexGrid *g = paid->MSFlexGrid1;
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(g->TextMatrix(0, c), g->TextMatrix(1, c)) << c;
        EXPECT_EQ(g->FixedAlignment(c), flexAlignCenterCenter) << c;
    }
    const QFontMetrics metrics(g->font());
    for (int c = 1; c <= 42; ++c)
        EXPECT_GE(g->ColWidth(c), metrics.horizontalAdvance(g->TextMatrix(1, c)) * 15) << c;
    drive::unloadAll();
}

// The run tells its progress in the status bar while it fills the lines:
// "已完成" and the share of the run done, about half once every line is in.
TEST_F(StatusWindow, TheRunTellsItsProgressInWords) {
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    QStringList seen;
    QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged,
                     [&] { seen << w->StatusBar2->Panels(5)->Text(); });
    run(w, "YS-1");
    // Four lines, 2 × 4 + 1 steps: the last line is 4 of 9.
    EXPECT_TRUE(seen.contains(s("已完成 44.44%"))) << seen.join(s(" / ")).toStdString();
    EXPECT_TRUE(w->StatusBar2->Panels(5)->Text().startsWith(s("耗时：")));
}

// The chart's texts stand where the layout puts them: the executions and
// rates of each category under its bars, the captions of those two rows at
// the right, the unit note under the legend.
TEST_F(StatusWindow, TheChartsTextsStandInTheirPlaces) {
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    run(w, "YS-1");
    drive::clickCell(w->MSFlexGrid1, 4, 4);
    const auto texts = w->Picture1->texts();
    const auto at = [&](const QString &text) -> QPoint {
        for (const auto &t : texts)
            if (t.text == text)
                return {t.left, t.top};
        return {-1, -1};
    };
    EXPECT_EQ(at(s("执行数(万)")), QPoint(9030, 3510));
    EXPECT_EQ(at(s("执行率(%)")), QPoint(9030, 3750));
    EXPECT_EQ(at(s("计划数单位：(万)")), QPoint(8130, 1080));
    for (const auto &t : texts)  // every text stands whole on the canvas
        EXPECT_LE(t.top + BudgetStatusChart::kTextHeight, w->Picture1->height() * 15) << t.text.toStdString();
    const auto &columns = w->Picture1->columns();
    for (int k = 0; k <= 12; ++k) {
        int executed = 0, rate = 0;
        for (const auto &t : texts) {
            if (t.left == 1095 + 585 * k && t.top == 3510 && t.text == columns[size_t(k)].executedLabel)
                ++executed;
            if (t.left == 1095 + 585 * k && t.top == 3750 && t.text == columns[size_t(k)].rate)
                ++rate;
        }
        EXPECT_EQ(executed, 1) << k;
        EXPECT_EQ(rate, 1) << k;
    }
}

TEST_F(StatusWindow, ASecondRunStartsFromBlankRows) {
    plan("YS-1b", "D1", kYear, "SYS");
    lines("YS-1b", {{"A", "支出预算", 1}, {"B", "支出预算", 1}, {"A", "支出预算", 1}, {"B", "支出预算", 1}});
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    FlexGrid *g = w->MSFlexGrid1;
    const auto back = [g](int r, int c) {
        g->setRow(r);
        g->setCol(c);
        return g->CellBackColor();
    };
    // An ordinary line's hidden row must not hide the formula line that
    // takes its place, nor a formula line's colours stay on an ordinary one.
    run(w, "YS-1b");
    ASSERT_EQ(g->RowHeight(4), 0);
    run(w, "YS-1");
    EXPECT_GT(g->RowHeight(4), 0);
    const OleColorValue formulaBack = back(4, 2);
    ASSERT_NE(formulaBack, back(2, 2));
    run(w, "YS-1b");
    EXPECT_EQ(back(4, 2), back(2, 2));
    EXPECT_FALSE(g->CellFontBold());
}

// A plan of three hundred shown lines makes the texts of the lines painted
// alone, and a click colours without making the others; a line read later
// is made whole (texts, bold, colours), and columns widen to its texts.
TEST_F(StatusWindow, ALongPlanMakesOnlyTheRowsPainted) {
    plan("YS-300", "D1", kYear, "SYS");
    lines("YS-300", std::vector<DemoPlanLine>(300, DemoPlanLine{"F", "支出预算", 1, "1"}));
    d().exec(s("UPDATE 预算详细 SET 公式 = '123456789012' WHERE 计划编号 = 'YS-300' AND 序 = 300"));
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    run(w, "YS-300");
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 302);
    const int inView = drive::rowsInView(g);
    ASSERT_GT(inView, 0);
    ASSERT_LT(inView, 100);
    EXPECT_GE(g->rowsFilledOnDemand(), inView - 1) << "the rows in view, made as painted";
    EXPECT_LE(g->rowsFilledOnDemand(), inView + 1) << "and no more";

    const auto format = [g](int r, int c) {
        g->setRow(r);
        g->setCol(c);
        return std::tuple{g->CellBackColor(), g->CellForeColor(), g->CellFontBold()};
    };
    const auto formulaLine = format(2, 2);
    EXPECT_TRUE(std::get<2>(formulaLine));
    drive::clickCell(g, 2, 2);
    drive::clickCell(g, 3, 2);
    EXPECT_LE(g->rowsFilledOnDemand(), inView + 1) << "a click colours the rows it names";
    EXPECT_EQ(format(2, 2), formulaLine) << "the line clicked first has its colours back";
    EXPECT_NE(format(3, 2), formulaLine);

    EXPECT_EQ(g->TextMatrix(301, 1), s("300"));
    EXPECT_EQ(g->TextMatrix(301, 2), s("F"));
    EXPECT_EQ(format(301, 2), formulaLine);
    g->setCol(0);
    EXPECT_FALSE(g->CellPicture().isNull()) << "the sign of a formula line";
    const int widened = w->MSFlexGrid1->ColWidth(4);
    EXPECT_GE(widened, QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(301, 4)) * 15);
}

TEST_F(StatusWindow, ThePaidWindowCountsOnlyConfirmedForms) {
    auto *all = open<Frm预算执行情况>("D1", "财务处");
    run(all, "YS-1");
    const QString allJanuary = all->MSFlexGrid1->TextMatrix(2, 8);
    auto *paid = open<Frm预算实际执行情况>("D1", "财务处");
    EXPECT_EQ(paid->Label1[3]->text(), s("预算执行情况(财务已支付)"));
    run(paid, "YS-1");
    EXPECT_EQ(allJanuary, s("40.00"));
    EXPECT_EQ(paid->MSFlexGrid1->TextMatrix(2, 8), s("10.00"));
}

TEST_F(StatusWindow, TheExportNamesTheDepartmentOfThePlanShown) {
    viewRight("D1");
    auto *w = open<Frm预算实际执行情况>("D1", "财务处");
    run(w, "YS-1");
    click(w->Command2);
    drive::clickNode(w->TreeView1, s("$D2"));  // the tree moves on; the grid still shows D1's plan
    click(w->Command3);
    ASSERT_TRUE(isFormLoaded<frmToExcel>());
    frmToExcel *dialog = form<frmToExcel>();
    EXPECT_EQ(dialog->Text1[2]->text(), s("D1 预算执行情况表"));
    EXPECT_EQ(dialog->Text1[1]->text(), s("财务处 预算执行情况表"));
    EXPECT_EQ(dialog->Tag, s("预算执行情况(财务已支付)"));
}

TEST_F(StatusWindow, AFailingRunTellsWhyAndShowsHeaderRowsOnly) {
    auto *w = open<Frm预算实际执行情况>("D1", "财务处");
    run(w, "YS-1");
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 6);
    d().exec(s("ALTER TABLE KC领用单 RENAME TO KC领用单_gone"));
    dlg::DialogScript script;
    run(w, "YS-1");
    d().exec(s("ALTER TABLE KC领用单_gone RENAME TO KC领用单"));
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    run(w, "YS-1");
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 6);
}

TEST_F(StatusWindow, APlanOfAnotherDepartmentIsRefusedWithoutTheRight) {
    auto *w = open<Frm预算执行情况>("D1", "财务处");
    w->List1->AddItem(s("YS-D2"));  // listed before the right was taken away
    dlg::DialogScript script;
    run(w, "YS-D2");
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
}

}  // namespace
