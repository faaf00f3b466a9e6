// The paid-forms list: which forms each tab lists for a department,
// reimburser and range of form dates, and the window as a user drives it:
// the reimburser list, the total row, empty values, printing and export.
#include "QueryFixture.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/LogonContext.h"
#include "platform/print/RecordingSurface.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "reimbursement/PaidFormsWindow.h"
#include "reimbursement/QueryData.h"

#include <QTest>
#include <QTimer>

using namespace qtest;
using reimbursement::PaidMethod;

namespace {

// Tests the list of paid forms at two levels: the query behind it, given one form per rule, and
// the window, driven by clicks on its widgets. Both fixtures build on QueryTest, whose addForm
// stores the forms. The window tests choose a department and, on the cash tab, a reimburser, set
// the dates and press the list button before they read the grid. A DialogScript stands by during
// clicks that may raise a message, so the tests can read its text.
class PaidForms : public QueryTest {
protected:
    // Keeps the order of the rows, so a caller that only cares which forms are listed has to sort.
    static QStringList numbers(const std::vector<reimbursement::PaidFormRow> &rows) {
        QStringList out;
        for (const auto &r : rows)
            out << r.number;
        return out;
    }
};

TEST_F(PaidForms, ListsOnlyApprovedPaidFormsOfTheMethodDepartmentReimburserAndFormDates) {
    // Day and month in 2025, at midnight unless an hour is given; the hour serves the rows at the
    // edges of the range.
    const auto at = [](int m, int d, int h = 0) { return QDateTime(QDate(2025, m, d), QTime(h, 0)); };
    struct Row {
        const char *what;
        FormSpec spec;
        bool cashListed;  // listed for D1 / E1 / May 2025 on the cash tab
        bool bankListed;  // listed for D1 / May 2025 on the online-bank tab
    };
    // Each spec names only what departs from the defaults of FormSpec, which the expectations
    // place in department D1, with reimburser E1, paid in cash, on a day in May 2025.
    const Row rows[] = {
        {"cash, paid", {.date = at(5, 10), .state = St::Paid}, true, false},
        {"first day", {.date = at(5, 1), .state = St::Paid}, true, false},
        {"last day, with a time of day", {.date = at(5, 31, 17), .state = St::Paid}, true, false},
        {"day before", {.date = at(4, 30, 23), .state = St::Paid}, false, false},
        {"day after", {.date = at(6, 1), .state = St::Paid}, false, false},
        {"approved, not paid", {.state = St::Approved}, false, false},
        {"under review", {.state = St::Pending}, false, false},
        {"rejected", {.state = St::Rejected}, false, false},
        {"voided", {.state = St::Voided}, false, false},
        {"other reimburser", {.reimburser = "E2", .state = St::Paid}, false, false},
        {"sub-department", {.dept = "D11", .state = St::Paid}, false, false},
        {"other department", {.dept = "D2", .state = St::Paid}, false, false},
        {"online bank", {.reimburser = "E2", .state = St::Paid, .method = "银行-网上银行"}, false, true},
        {"online bank, not paid", {.state = St::Approved, .method = "银行-网上银行"}, false, false},
        {"cheque", {.state = St::Paid, .method = "银行--支票"}, false, false},
    };
    QStringList cash, bank;
    for (const Row &r : rows) {
        const qint64 id = addForm(r.spec);
        // addForm returns only the id, while the list is compared by form number, so the number is
        // read back.
        const QString number = db().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {id}).toString();
        if (r.cashListed)
            cash << number;
        if (r.bankListed)
            bank << number;
    }
    // Both days belong to the range, the last one up to its end: 31 May at 17:00 is listed, 30
    // April at 23:00 and 1 June at 0:00 are not.
    reimbursement::PaidFormsFilter f{PaidMethod::Cash, s("D1"), s("E1"), QDate(2025, 5, 1), QDate(2025, 5, 31)};
    QStringList got = numbers(reimbursement::readPaidForms(db(), f));
    // The rule here is which forms are listed, not their order, so both sides are sorted.
    std::sort(got.begin(), got.end());
    std::sort(cash.begin(), cash.end());
    EXPECT_EQ(got, cash);
    f.method = PaidMethod::OnlineBank;  // the reimburser plays no part
    // The filter still names E1, yet the form of E2 is expected. A single form qualifies, so no
    // sorting is needed.
    EXPECT_EQ(numbers(reimbursement::readPaidForms(db(), f)), bank);
    f.first = QDate(2025, 6, 1);  // a first day after the last
    EXPECT_TRUE(reimbursement::readPaidForms(db(), f).empty());
}

class PaidFormsWindow : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // The window is shown at a generous size because the helpers click at the places where
        // items are drawn.
        w = form<frm报销清单>();
        w->resize(1400, 800);
        w->show();
    }
    // Unloads whatever w points to at the end, so a test that opens the window anew must store the
    // new pointer in w.
    void TearDown() override { w->Unload(); }

    // Clicks a department in the tree as a user would. Nodes are looked up by the department code
    // with a dollar sign in front.
    void chooseDepartment(TreeView *t, const char *code) {
        Node *n = t->Nodes().Item(s("$") + s(code));
        ASSERT_NE(n, nullptr);
        // An item inside a collapsed branch or scrolled out of view has no usable rectangle, and
        // the click would miss it.
        n->EnsureVisible();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(n->item()).center());
    }
    // Nothing is scrolled here, so the index must name an existing line that is already in view.
    void chooseReimburser(int index) {
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                          w->List1->visualItemRect(w->List1->item(index)).center());
    }
    // Returns each cell of the row, the numbering column and columns of width 0 included, so an
    // expected list must have as many entries as the grid has columns.
    static QStringList row(FlexGrid *g, int r) {
        QStringList out;
        for (int c = 0; c < g->Cols(); ++c)
            out << g->TextMatrix(r, c);
        return out;
    }
    void setDates(DTPicker *a, DTPicker *b, QDate first, QDate last) {
        a->setValue(first);
        b->setValue(last);
    }

    frm报销清单 *w = nullptr;
};

TEST_F(PaidFormsWindow, CashListNeedsDepartmentAndReimburserAndEndsWithItsTotal) {
    addForm({.date = QDateTime(QDate(2025, 5, 3), QTime(0, 0)), .state = St::Paid, .amount = s("1234.5"),
          .summary = s("差旅")});
    addForm({.date = QDateTime(QDate(2025, 5, 4), QTime(0, 0)), .state = St::Paid, .amount = s("100")});
    // SetUp opened the window before a department name was set at logon. Opening it again lets its
    // start-up code run with the name present, so a window that wrote it into the status bar would
    // be noticed.
    w->Unload();
    core::logon().LogonDeptName = s("财务处");
    w = form<frm报销清单>();
    w->show();
    // The status bar keeps its design texts: the window writes nothing there.
    EXPECT_EQ(w->StatusBar1->Panels(2)->Text(), s("部门"));
    EXPECT_EQ(w->StatusBar1->Panels(4)->Text(), s("岗位"));
    // The logon data is shared by the whole program and must not reach later tests.
    core::logon().clear();
    setDates(w->DTPicker1, w->DTPicker2, QDate(2025, 5, 1), QDate(2025, 5, 31));

    dlg::DialogScript script;
    // Nothing is chosen yet: the department is asked for first, and the reimburser only once a
    // department is there.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), s("请选择部门！"));
    chooseDepartment(w->TreeView1, "D1");
    // One line per post holder in post order: E1 holds P1 and P3.
    ASSERT_EQ(w->List1->ListCount(), 3);
    EXPECT_EQ(w->List1->List(0), s("E1 张三"));
    EXPECT_EQ(w->List1->List(1), s("E2 李四"));
    EXPECT_EQ(w->List1->List(2), s("E1 张三"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), s("请选择报销人！"));
    EXPECT_EQ(script.last()->title, core::programName());

    chooseReimburser(2);  // the second line of the same reimburser lists the same forms
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Command1, Qt::LeftButton);  // twice: the same rows, one total
    FlexGrid *g = w->MSFlexGrid1;
    // The heading, two forms and the total. Rows left over from the first click would make the
    // grid longer.
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_TRUE(g->TextMatrix(1, 1).startsWith(s("BX2025-")));
    // Columns 2 to 6: summary, grouped amount, reimburser, form date and a second date.
    EXPECT_EQ(row(g, 1).mid(2, 5), (QStringList{s("差旅"), s("1,234.50"), s("张三"), s("2025-05-03"), s("2025-06-12")}));
    EXPECT_EQ(g->TextMatrix(2, 0), s("2"));
    // 1,234.50 and 100.00 make 1,334.50. The total row has no running number in column 0 and
    // leaves the rest of its cells empty.
    EXPECT_EQ(row(g, 3), (QStringList{s(""), s(""), s("总计"), s("1,334.50"), s(""), s(""), s(""), s(""), s(""), s("")}));
    // The last column has width 0: users do not see it, but it still counts as a column when the
    // grid is exported.
    EXPECT_EQ(g->ColWidth(9), 0);
    expectShownWhole(g, 1, {1, 3, 4, 5, 6, 7, 8});  // the form number and the card number too
    // Only the two requests for a choice were raised; listing itself asks nothing.
    EXPECT_EQ(script.asked().size(), 2u);

    setDates(w->DTPicker1, w->DTPicker2, QDate(2025, 6, 1), QDate(2025, 6, 30));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(g->Rows(), 2);  // the heading and one empty row, no total
    EXPECT_EQ(g->TextMatrix(1, 2), QString());
}

TEST_F(PaidFormsWindow, EmptyValuesShowEmptyAndAMissingAmountAsZero) {
    const qint64 id = addForm({.reimburser = "E2", .state = St::Paid, .method = "银行-网上银行", .amount = QVariant(),
                            .summary = QVariant()});
    addForm({.reimburser = "E2", .state = St::Paid, .method = "银行-网上银行", .amount = s("0.5")});
    // Together with the missing amount and summary this empties the remaining optional cells of
    // the first row.
    db().exec(s("UPDATE 报销单表 SET 凭证编号 = NULL, 报销人姓名 = NULL WHERE 报销单ID = ?"), {id});
    // Index 2 is the online-bank tab, whose controls sit on Picture2.
    w->TabStrip1->setSelectedIndex(2);
    EXPECT_TRUE(w->Picture2->isVisible());
    EXPECT_FALSE(w->Picture1->isVisible());
    setDates(w->DTPicker3, w->DTPicker4, QDate(2025, 5, 1), QDate(2025, 5, 31));
    chooseDepartment(w->TreeView2, "D1");
    dlg::DialogScript script;
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    // No reimburser was chosen, and on this tab that must not raise a message.
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    FlexGrid *g = w->MSFlexGrid2;
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(row(g, 1), (QStringList{s("1"), s(""), s(""), s("0.00"), s(""), s(""), s(""),
                                      dates::showRegional(QDateTime(QDate(2025, 6, 19), QTime(9, 30)))}));
    EXPECT_EQ(g->TextMatrix(3, 2), s("总计"));
    // The missing amount adds zero: 0.00 and 0.50 give 0.50.
    EXPECT_EQ(g->TextMatrix(3, 3), s("0.50"));
}

TEST_F(PaidFormsWindow, PrintNamesTheDatesTheListWasMadeWithAndExportTakesTheGrid) {
    addForm({.state = St::Paid, .amount = s("88")});
    setDates(w->DTPicker1, w->DTPicker2, QDate(2025, 5, 1), QDate(2025, 5, 31));
    chooseDepartment(w->TreeView1, "D1");
    chooseReimburser(0);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    setDates(w->DTPicker1, w->DTPicker2, QDate(2026, 1, 1), QDate(2026, 1, 2));  // changed after listing

    print::RecordingSurface paper;
    // The window prints on whatever Printer points to. The surface is a local of this test, so
    // nothing may be printed after the test body ends.
    w->Printer = &paper;
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_NE(paper.findText(s("现金报销清单")), nullptr);
    // The pickers already show 2026, so finding the May dates proves that the window kept the
    // range it listed with.
    const QString subtitle = s("日期范围：") + dates::showRegionalDate(QDate(2025, 5, 1)) + s("-") +
                             dates::showRegionalDate(QDate(2025, 5, 31));
    EXPECT_NE(paper.findText(subtitle), nullptr) << paper.textStrings().join(s(" | ")).toStdString();
    EXPECT_NE(paper.findText(s("总计")), nullptr);

    QString title, sheet;
    int columns = 0;
    // The export window keeps the click from returning until it is closed. The timer is therefore
    // set beforehand: it fires inside that window's event loop, copies the values and unloads it.
    // Without the unload the test would hang at the click.
    QTimer::singleShot(0, [&] {
        frmToExcel *d = form<frmToExcel>();
        title = d->Text1[1]->text();
        sheet = d->Text1[2]->text();
        columns = d->Grid1->columnCount();
        d->Unload();
    });
    QTest::mouseClick(w->Command7, Qt::LeftButton);
    EXPECT_EQ(title, s("现金报销清单"));
    EXPECT_EQ(sheet, s("现金报销清单"));
    // The ten columns of the list, the one of width 0 included.
    EXPECT_EQ(columns, 10);
}

}  // namespace
