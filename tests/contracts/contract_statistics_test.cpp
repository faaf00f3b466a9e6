// The receipt and payment statistics over one small institution: the range,
// the sums received or paid, the special right, which contracts are listed,
// the merged cells and the export titles.
#include "contracts/ContractPlansFixture.h"
#include "contracts/ContractStatisticsWindow.h"
#include "core/ExportWindow.h"
#include "core/LogonContext.h"
#include "support/OrgBuilder.h"
#include "support/QueryPlans.h"

#include <QTimer>
#include <algorithm>

using namespace plans;
using drive::click;

namespace {

// Fills a small institution with contracts and instalments, then drives the statistics window as a
// user does and checks its grids, its SQL and its export dialog. SetUp logs in E1 at post P1 of
// department D1 and places each contract to probe one rule: department, type or date. The tests
// share those rows and the process-wide logon, which TearDown clears. They open the window through
// run(), or by hand where the statements of the click are captured. Tests that go through several
// cases or windows unload the forms after each, so that the next starts from a new window.
class StatisticsTest : public ContractPlansTest {
protected:
    void SetUp() override {
        ContractPlansTest::SetUp();
        clearTables({s("岗位信息new"), s("员工档案")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("后勤处"));
        // The right is the post's while its holder stands at it.
        org.employee(s("E1"), s("张三"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        // The fields go in by position. They must agree with the rows above, because the
        // department D1 and the post P1 decide which contracts the tests expect to see.
        core::logon().setFields({s("E1"), s("张三"), s("D1"), s("财务处"), s("P1"), s("处长"), s("01"), s("行政部门"),
                                 s("02"), s("职员")});
        db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 字) VALUES"
                    " ('SK', '服务收款', '收款合同', 'S'), ('FK', '采购付款', '付款合同', 'F')"));
        // S-2 is stored before S-1, so the expected order, S-1 first, cannot come from the order
        // of insertion.
        contract("S-2", "SK", "D1");
        contract("S-1", "SK", "D1");
        contract("F-1", "FK", "D1");
        // The only receipt contract of D2: seeing S-9 in the grid shows that the other department
        // was really listed.
        contract("S-9", "SK", "D2");
        contract("N-1", "收款合同", "D1");  // the newer model
        contract("X-1", "ZZ", "D1");        // a type that does not exist
        const qint64 first = addReceipt("S-1", QDate(2025, 1, 1), "100");
        addReceipt("S-1", QDate(2025, 3, 31), "200");
        // A null last argument leaves this instalment without a balance, and its expected row ends
        // in an empty cell, not in 50.00.
        addInstalment("合同收款计划表", "S-1", QDate(2025, 2, 1), "50", QVariant());
        addReceipt("S-2", QDate(2025, 2, 15), "70");
        addReceipt("S-9", QDate(2025, 2, 15), "80");
        addReceipt("N-1", QDate(2025, 2, 15), "90");
        addReceipt("X-1", QDate(2025, 2, 15), "90");
        // Received against the instalment before the range: still counted.
        bookReceipt(db(), first, "30");
        // The two bookings add up: 30 + 12.5 = 42.50 received, which leaves 57.50 of the
        // instalment's 100.
        bookReceipt(db(), first, "12.5");
        // On the last day with a time of day.
        db().exec(s("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额) VALUES ('S-2', ?, 5)"),
                  {QDateTime(QDate(2025, 3, 31), QTime(15, 30))});
        const qint64 paid = addPayment("F-1", QDate(2025, 2, 1), "1000");
        bookPayment(paid, "400");
    }
    void TearDown() override {
        ContractPlansTest::TearDown();
        core::logon().clear();
    }
    static void contract(const char *number, const char *type, const char *dept) {
        db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态, 合同金额, 合同生效日期)"
                    " VALUES (?, ?, ?, ?, '生效', 1000, ?)"),
                  {s(number), s(number) + s("合同"), s(type), s(dept), QDate(2024, 12, 1)});
    }
    // Opens the window, sets tab, range and optionally a tree node, and only then clicks 统计, since
    // the click reads what is set by then. The window stays loaded for the caller to inspect.
    static frm合同收付款统计 *run(int tab, const QDate &from, const QDate &to, const char *node = nullptr) {
        auto *w = form<frm合同收付款统计>();
        w->Show();
        w->SSTab1->setTab(tab);
        w->DTPicker1->setValue(from);
        w->DTPicker2->setValue(to);
        if (node)
            drive::clickNode(w->TreeView1, s(node));
        click(w->Command1);
        return w;
    }
};

}  // namespace

TEST_F(StatisticsTest, ListsTheInstalmentsInTheRangeWithWhatTheContractReceived) {
    struct Case {
        const char *name;
        QDate from, to;
        QStringList rows;  // 合同编号|合同类型|合同金额|已收|日期|金额|余额
    };
    // 已收 is the contract's total repeated on each of its rows: S-1 shows 42.50 three times, though
    // only the first instalment was booked against. S-2 received nothing and shows an empty cell,
    // not 0.00.
    const Case cases[] = {
        {"the quarter, bounds included",
         QDate(2025, 1, 1),
         QDate(2025, 3, 31),
         {s("S-1|服务收款|1000.00|42.50|2025-01-01|100.00|57.50"), s("S-1|服务收款|1000.00|42.50|2025-02-01|50.00|"),
          s("S-1|服务收款|1000.00|42.50|2025-03-31|200.00|200.00"), s("S-2|服务收款|1000.00||2025-02-15|70.00|70.00"),
          s("S-2|服务收款|1000.00||2025-03-31|5.00|")}},
        {"received before the range still counts",
         QDate(2025, 3, 1),
         QDate(2025, 3, 30),
         {}},
        {"one day",
         QDate(2025, 3, 31),
         QDate(2025, 3, 31),
         {s("S-1|服务收款|1000.00|42.50|2025-03-31|200.00|200.00"), s("S-2|服务收款|1000.00||2025-03-31|5.00|")}},
        {"from after to", QDate(2025, 4, 1), QDate(2025, 1, 1), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = run(0, c.from, c.to);
        QStringList rows;
        // Row 0 is the heading, so a range without instalments gives an empty list.
        for (int r = 1; r < w->MSFlexGrid1->Rows(); ++r) {
            QStringList cells;
            for (int col : {1, 3, 7, 8, 9, 10, 11})
                cells << w->MSFlexGrid1->TextMatrix(r, col);
            rows << cells.join(QLatin1Char('|'));
        }
        // The whole list is compared, order included, so a row of S-9, N-1, X-1 or F-1 slipping in
        // fails here too.
        EXPECT_EQ(rows, c.rows);
        drive::unloadAll();
    }
    // Number and name merge over a contract's adjacent rows.
    auto *w = run(0, QDate(2025, 1, 1), QDate(2025, 3, 31));
    EXPECT_EQ(w->MSFlexGrid1->MergeCells(), flexMergeRestrictColumns);
    EXPECT_TRUE(w->MSFlexGrid1->MergeCol(1));
    EXPECT_TRUE(w->MSFlexGrid1->MergeCol(2));
    // The type column stays unmerged, although the rows of S-1 and S-2 all hold 服务收款.
    EXPECT_FALSE(w->MSFlexGrid1->MergeCol(3));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 0), s("1"));
    // The payment tab, its grid apart.
    w->SSTab1->setTab(1);
    click(w->Command1);
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 2);
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 8), s("400.00"));
    // Running the payment tab leaves the receipt grid as it was: the heading and five instalments.
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 6);
}

// Every case picks D2 in the tree. Without a valid right the window falls back to the viewer's own
// department, so the first row is S-1; with it the row is S-9.
TEST_F(StatisticsTest, OnlyTheSpecialRightListsAnotherDepartment) {
    struct Case {
        const char *name;
        const char *grant;  // the 岗位代号 of the 专项审核权限表 row, nullptr for none
        const char *firstContract;
    };
    const Case cases[] = {
        {"no right: the own department", nullptr, "S-1"},
        {"a NULL post grants nothing", "", "S-1"},
        {"the right for the post", "P1", "S-9"},
        {"the right of a post that has ended", "P1-ended", "S-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({s("专项审核权限表")});
        // "P1-ended" is a marker of this table, not a post code: the right is still granted to P1,
        // and only the post gets an end date.
        const bool ended = QByteArray(c.grant ? c.grant : "").endsWith("-ended");
        // Written in every case, so that an end date is also taken back to NULL and does not leak
        // into the next one.
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'"),
                  {ended ? QVariant(QDate(2025, 1, 1)) : QVariant()});
        if (ended)
            db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', 'P1')"));
        else if (c.grant)
            db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', ?)"),
                      {*c.grant ? QVariant(s(c.grant)) : QVariant()});
        auto *w = run(0, QDate(2025, 1, 1), QDate(2025, 12, 31), "$D2");
        ASSERT_GT(w->MSFlexGrid1->Rows(), 1);
        EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 1), s(c.firstContract));
        // The window keeps the standing it read at its first 统计; a window left open would answer
        // the next case with the old right.
        drive::unloadAll();
    }
}

// The viewer's standing is read at the window's first 统计, not at every
// one: a second 统计, of either tab, runs the statistics' own statement
// alone; a window opened anew reads it again.
TEST_F(StatisticsTest, ReadsTheViewersStandingOncePerWindow) {
    clearTables({s("专项审核权限表")});
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', 'P1')"));
    // Counts the statements whose SQL names the rights table; each pair holds the SQL text first.
    const auto standingReads = [](const std::vector<std::pair<QString, QVariantList>> &statements) {
        return std::count_if(statements.begin(), statements.end(),
                             [](const auto &st) { return st.first.contains(s("专项审核权限表")); });
    };
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        // Opened by hand instead of through run(), whose click would use up the first 统计 before
        // its statements could be recorded.
        auto *w = form<frm合同收付款统计>();
        w->Show();
        w->DTPicker1->setValue(QDate(2025, 1, 1));
        w->DTPicker2->setValue(QDate(2025, 12, 31));
        drive::clickNode(w->TreeView1, s("$D2"));
        const auto first = test::statementsOf([&] { click(w->Command1); });
        EXPECT_EQ(standingReads(first), 1);
        ASSERT_GT(w->MSFlexGrid1->Rows(), 1);
        EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 1), s("S-9"));
        for (int tab : {0, 1}) {
            w->SSTab1->setTab(tab);
            const auto again = test::statementsOf([&] { click(w->Command1); });
            EXPECT_EQ(again.size(), 1u) << "the statistics alone";
        }
        // The right read at the first 统计 still applies after the repeats, so skipping the read
        // does not drop back to D1.
        EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 1), s("S-9"));
        drive::unloadAll();
    }
}

TEST_F(StatisticsTest, ExportsTheTabsGridUnderItsOwnTitle) {
    auto *w = run(0, QDate(2025, 1, 1), QDate(2025, 3, 31));
    // 统计 was run on the receipt tab only; the title follows the tab shown at the export.
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        w->SSTab1->setTab(tab);
        // The dialog is modal: it is read and closed from within its loop.
        qApp->setProperty("exportTitle", QString());
        // Queued before the click, because the click does not return until the dialog closes. If
        // no dialog is loaded when the timer fires, the property stays empty and the comparison
        // below fails.
        QTimer::singleShot(0, [] {
            if (isFormLoaded<frmToExcel>()) {
                frmToExcel *d = form<frmToExcel>();
                // The lambda captures nothing and hands the texts out through a property of the
                // application object.
                qApp->setProperty("exportTitle", d->Text1[1]->text() + s("/") + d->Text1[2]->text() + s("/") + d->Tag);
                d->Unload();
            }
        });
        click(w->Command2);
        // The title is expected in both text boxes, followed by the range that the dialog carries
        // in its Tag.
        const QString expected = (tab == 0 ? s("合同收款情况统计/合同收款情况统计") : s("合同付款情况统计/合同付款情况统计")) +
                                 s("/统计日期范围：2025-01-01至2025-03-31");
        EXPECT_EQ(qApp->property("exportTitle").toString(), expected);
    }
}
