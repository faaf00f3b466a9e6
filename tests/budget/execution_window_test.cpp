// The execution table window as its users meet it: the office list with the
// viewing right, a refresh of the preselected or a chosen office and month,
// the messages of a refresh that cannot show anything, the indicator table's
// labels, and the two exports.
#include "ExecutionFixture.h"
#include "budget/ExecutionTableWindow.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QFontMetrics>
#include <QTimer>

using namespace exec_test;
using drive::click;
using W = frm预算收支执行表;

namespace {

const int kYear = QDate::currentDate().year();

// Each test starts from the same four offices and one budget system, and adds a plan only if it
// needs one, so a test without a plan sees the window with offices alone.
class ExecutionWindow : public ExecutionTest {
protected:
    void SetUp() override {
        clearExecutionTables();
        budgetSystem("SYS", {{"6401", "成本"}, {"6401.11", "主营业务成本"}, {"9000", "利润总额"}});
        office(701, "物业管理办公室", "D7");
        // An office without a department, followed by two that share D3. The pair lets a test show
        // that preselection takes the first match, 703 at index 2, and not 704.
        office(702, "二处", nullptr);
        office(703, "三处", "D3");
        office(704, "四处", "D3");
    }
    // Windows left loaded would carry their selection into the next test, and the check that no
    // export form is loaded would no longer mean anything.
    void TearDown() override { drive::unloadAll(); }

    static W *open(const char *dept) { return openAs<W>(dept, s("部门") + s(dept)); }

    // A plan of D7 this year whose lines show the run's examples.
    static void planOfD7(int year = QDate::currentDate().year()) {
        plan("YS-D7", "D7", year, "SYS", 1, QDate(year, 1, 3));
        // The 100 is a monthly figure: the year column shows 1200.00 and the cumulated one 100
        // times the month. In the formula, R1E and R2E are the actuals of the first and second
        // plan line, so the order of these lines matters.
        lines("YS-D7", {{"6401", "支出预算", 100}, {"6401.11", "支出预算", 100}, {"9000", "收入预算", 0, "R1E+R2E"}});
        // Everything booked here falls in January, so the actuals are the same whichever month the
        // tests run in. Row 1 ends at 30 + 10 from personnel = 40 and row 2 at 25; the
        // sub-account's 25 is not added to its parent. The formula row then gives 40 + 25 = 65.
        reimbursement({.dept = "D7", .submitted = QDate(year, 1, 8), .passed = 0,
                       .lines = {{"6401", "30"}, {"6401.11", "25"}}});
        personnel("6401", "10", 1, "D7", QDate(year, 1, 9));
        // The fee side hangs on the office's number, 701, while the plan and the expenses hang on
        // its department, D7. Both must point at the same office for one refresh to show them
        // together.
        const qint64 h = household(701);
        charge(h, qPrintable(QString::number(year) + s("01")), "01", "100", QDate(year, 1, 20));
    }

    static QStringList row(W *w, int r) { return drive::gridRow(w->MSFlexGrid1, r); }
    static void chooseMonth(W *w, int year, int month) {
        click(w->Option1[1]);
        w->DTPicker1->setValue(QDate(year, month, 1));
    }
};

TEST_F(ExecutionWindow, LoadsTheIndicatorLabelsAndHidesTheWorkingColumns) {
    // No office belongs to D9, so the labels are shown to be there without a selected office or a
    // refresh.
    W *w = open("D9");
    const char *labels[] = {"业户管理费", "开发商管理费", "商铺管理费", "小计", "业户管理欠费", "开发商管理费欠费",
                            "商铺管理费欠费", "小计", "主营业务成本执行率", "利润总额完成率"};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(w->MSFlexGrid2->TextMatrix(r, 1), s(labels[r - 1]));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(5, 0), s("2"));
    // The colour properties answer for the grid's current cell, so the row and column have to be
    // set before each reading.
    const auto look = [w](int r, int c) {
        w->MSFlexGrid2->setRow(r);
        w->MSFlexGrid2->setCol(c);
        return std::pair{w->MSFlexGrid2->CellBackColor(), w->MSFlexGrid2->CellForeColor()};
    };
    EXPECT_EQ(look(4, 1), std::pair(OleColorValue(RGB(220, 220, 220)), OleColorValue(RGB(0, 0, 255))));
    EXPECT_EQ(look(8, 8), std::pair(OleColorValue(RGB(220, 220, 220)), OleColorValue(RGB(0, 0, 255))));
    EXPECT_EQ(look(9, 3).first, OleColorValue(RGB(220, 240, 220)));
    EXPECT_EQ(look(10, 1).first, OleColorValue(RGB(220, 240, 220)));
    EXPECT_EQ(look(2, 2).first, OleColorValue(0));
    // Measured in the window's own font, because a fixed width would depend on the machine. This
    // is the longest of the ten labels, at nine characters.
    const int label = QFontMetrics(w->font()).horizontalAdvance(s("主营业务成本执行率")) * 15 + 90;
    EXPECT_GE(w->MSFlexGrid2->ColWidth(1), label);
    EXPECT_EQ(w->MSFlexGrid1->ColWidth(W::colFormula), 0);
    EXPECT_EQ(w->MSFlexGrid2->ColWidth(7), 0);
    EXPECT_EQ(w->MSFlexGrid2->ColWidth(8), 0);
    EXPECT_EQ(w->StatusBar2->Panels(2)->Text(), s(" 部门D9"));
    EXPECT_EQ(w->StatusBar2->Panels(4)->Text(), s(" 岗位一"));
    EXPECT_TRUE(w->Option1[0]->Value());
    EXPECT_EQ(w->DTPicker1->Value().month(), QDate::currentDate().month());
}

TEST_F(ExecutionWindow, TheRightDecidesWhichOfficesTheListOffers) {
    // Only D1 gets the right. It may choose freely and starts with nothing selected; the others
    // are held to their own office, or to no selection if they have none, with the list disabled.
    viewRight("D1");
    struct Case {
        const char *dept;
        int selected;
        bool enabled;
    };
    for (const Case &c : std::vector<Case>{{"D1", -1, true}, {"D7", 0, false}, {"D3", 2, false}, {"D5", -1, false},
                                            {"", -1, false}}) {
        SCOPED_TRACE(c.dept);
        W *w = open(c.dept);
        EXPECT_EQ(drive::items(w->List1),
                  QStringList({s("701 物业管理办公室"), s("702 二处"), s("703 三处"), s("704 四处")}));
        EXPECT_EQ(w->List1->ListIndex(), c.selected);
        EXPECT_EQ(w->List1->isEnabled(), c.enabled);
    }
    dlg::DialogScript script;
    W *w = open("D5");
    click(w->Command1);
    EXPECT_EQ(script.texts(), QStringList({s("请选择部门")}));
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    click(w->Command5);  // the indicator export does nothing without an office
    EXPECT_FALSE(isFormLoaded<frmToExcel>());
}

TEST_F(ExecutionWindow, RefreshShowsTheOfficesPlanAndIndicators) {
    planOfD7();
    dlg::DialogScript script;
    W *w = open("D7");
    click(w->Command1);
    ASSERT_EQ(script.texts(), QStringList({s("统计完成")}));
    EXPECT_EQ(w->CurrentPlanNo(), s("YS-D7"));
    EXPECT_EQ(w->StatusBar2->Panels(5)->Text(), s("计划编号：YS-D7"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 4);
    const int m = QDate::currentDate().month();
    // In March, for example, this is 300.00, and the rate beside it is 40 / 300.
    const QString cum = Money::fromInt(100 * m).toHashDot();
    EXPECT_EQ(row(w, 1), QStringList({s("1"), s("6401"), s("成本"), s("1200.00"), cum, s("40.00"),
                                      budget::percentText(Money::fromInt(40), Money::fromInt(100 * m)), QString()}));
    EXPECT_EQ(row(w, 2)[2], s("   主营业务成本"));
    EXPECT_EQ(row(w, 3)[7], s("R1E+R2E"));
    EXPECT_EQ(row(w, 3)[5], s("65.00"));  // the formula over the actuals shown
    EXPECT_EQ(row(w, 3)[3], s("0.00"));   // the budget columns keep the line's own
    // The formula row stands out.
    w->MSFlexGrid1->setRow(3);
    w->MSFlexGrid1->setCol(2);
    EXPECT_EQ(w->MSFlexGrid1->CellBackColor(), OleColorValue(RGB(100, 255, 255)));
    EXPECT_TRUE(w->MSFlexGrid1->CellFontBold());
    // Only the column moves, row 3 stays current: the row number keeps its normal weight while the
    // account name is bold.
    w->MSFlexGrid1->setCol(0);
    EXPECT_FALSE(w->MSFlexGrid1->CellFontBold());
    EXPECT_TRUE(w->MSFlexGrid1->Redraw());
    // Indicators: the fee and the cost row.
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), s("100.00"));
    // The cost row takes its budget and actual from 6401.11, not from its parent 6401, hence 25.00
    // and not 40.00 below.
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(9, 2), Money::fromInt(100 * m).toHashDot());
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(9, 3), s("25.00"));
    // The profit line has a budget of zero, which this grid writes without a leading digit. With
    // nothing to divide by, the rate in column 4 stays empty.
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(10, 2), s(".00"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(10, 3), s("65.00"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(10, 4), QString());

    // Another month of another year: no plan there, and nothing of this
    // year's figures stays beside the message.
    script.clear();
    chooseMonth(w, kYear - 1, 3);
    click(w->Command1);
    ASSERT_EQ(script.texts(), QStringList({s("没有指定预算计划！")}));
    EXPECT_EQ(script.last()->title, core::programName());
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), QString());
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 1), s("业户管理费"));
}

TEST_F(ExecutionWindow, AFormulaThatFailsMarksItsRowAndTheRefreshGoesOn) {
    plan("YS-D7", "D7", kYear, "SYS", 1, QDate(kYear, 1, 3));
    // No expense is booked, so R1E is zero and both formulas divide by it. The two failing rows
    // follow each other to show that the first does not stop the second from being worked out.
    lines("YS-D7", {{"6401", "支出预算", 100}, {"9000", "支出预算", 100, "R2E/R1E"}, {"6401.11", "支出预算", 100, "R1E/R1E"}});
    dlg::DialogScript script;
    W *w = open("D7");
    click(w->Command1);
    ASSERT_EQ(script.texts(), QStringList({s("统计完成")}));
    EXPECT_EQ(row(w, 2).mid(5, 2), QStringList({s("#错误"), s("-")}));
    EXPECT_EQ(row(w, 3).mid(5, 2), QStringList({s("#错误"), s("-")}));
    // Two rows fail, but the status bar text must open with the first of them.
    EXPECT_TRUE(w->StatusBar2->Panels(5)->Text().startsWith(s("计划编号：YS-D7；第2行公式：")));
    // The indicator takes over the mark from the row of 9000, and no rate is worked out from it.
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(10, 3), s("#错误"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(10, 4), QString());
    EXPECT_TRUE(w->MSFlexGrid1->Redraw());
}

TEST_F(ExecutionWindow, ADatabaseErrorIsReportedAndLeavesNoFiguresOfTheRunBefore) {
    planOfD7();
    dlg::DialogScript script;
    W *w = open("D7");
    // A good run comes first, so that there are figures which the failing run has to clear.
    click(w->Command1);
    ASSERT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), s("100.00"));
    script.clear();
    d().exec(s("ALTER TABLE WYZJ RENAME TO WYZJ_away"));
    click(w->Command1);
    // Renamed back before any check, since a failed ASSERT leaves the test at once and later tests
    // would then miss the table.
    d().exec(s("ALTER TABLE WYZJ_away RENAME TO WYZJ"));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->title, core::programName());
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), QString());
    EXPECT_TRUE(w->MSFlexGrid1->Redraw());
    // The wait cursor must be given back on the failing path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExecutionWindow, AChosenMonthCumulatesUpToIt) {
    planOfD7(kYear - 1);
    // With the right, D1's list is enabled, so an office of another department can be picked.
    viewRight("D1");
    dlg::DialogScript script;
    W *w = open("D1");
    drive::clickItem(w->List1, s("701"));
    chooseMonth(w, kYear - 1, 1);
    // A double click on the office starts the refresh just as the button does; item 0 is office
    // 701.
    QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton, {}, w->List1->visualItemRect(w->List1->item(0)).center());
    ASSERT_EQ(script.texts(), QStringList({s("统计完成")}));
    EXPECT_EQ(row(w, 1).mid(3, 4), QStringList({s("1200.00"), s("100.00"), s("40.00"), s("40.00%")}));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 7), QString());  // January has no month before
    chooseMonth(w, kYear - 1, 12);
    click(w->Command1);
    // Twelve months of 100 make 1200, and the January actuals of 40 are 3.33% of that; a month
    // earlier in the test the same 40 was 40% of 100.
    EXPECT_EQ(row(w, 1).mid(3, 4), QStringList({s("1200.00"), s("1200.00"), s("40.00"), s("3.33%")}));
}

TEST_F(ExecutionWindow, ExportsOfferTheOfficeAsTitleAndLeaveHiddenColumnsOut) {
    planOfD7();
    dlg::DialogScript script;
    W *w = open("D7");
    click(w->Command1);
    struct Offered {
        QString title, sheet;
        int columns = 0;
        std::vector<bool> marked;
    };
    const auto exportWith = [](QPushButton *button) {
        Offered o;
        // Queued before the click, because the click does not return while the dialog is open. The
        // timer fires inside the dialog's own event loop, and the reference to the local result
        // stays valid since the click is still waiting.
        QTimer::singleShot(0, [&o] {
            frmToExcel *d = form<frmToExcel>();
            o.title = d->Text1[1]->text();
            o.sheet = d->Text1[2]->text();
            o.columns = d->Grid1->columnCount();
            for (int c = 0; c < o.columns; ++c)
                o.marked.push_back(d->isMarked(c));
            // Has to come last: it closes the dialog and so lets the waiting click return. Without
            // it the test would hang.
            d->Unload();
        });
        click(button);  // modal until the dialog is closed
        return o;
    };
    const Offered table = exportWith(w->Command3);
    EXPECT_EQ(table.title, s("701 物业管理办公室"));
    EXPECT_EQ(table.sheet, s("预算收支执行表"));
    // The formula column, hidden by its zero width, is still offered in the dialog but not marked
    // for export.
    EXPECT_EQ(table.marked, std::vector<bool>({true, true, true, true, true, true, true, false}));
    const Offered indicators = exportWith(w->Command5);
    EXPECT_EQ(indicators.title, s("701 物业管理办公室"));
    EXPECT_EQ(indicators.sheet, s("经济指标完成表"));
    // Columns 7 and 8 are the two hidden ones of the indicator grid.
    EXPECT_EQ(indicators.marked,
              std::vector<bool>({true, true, true, true, true, true, true, false, false}));
}

}  // namespace
