// The receipt and allocation windows driven as a user meets them: clicks,
// typed keys, message boxes answered by a script, a real database.
#include "core/Connection.h"
#include "funds/ManagedReceiptsWindow.h"
#include "funds/RecordsFixture.h"
#include "funds/ResearchAllocationsWindow.h"
#include "funds/ResearchReceiptsWindow.h"
#include "funds/SpecialReceiptsWindow.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QTest>
#include "support/GridMoves.h"
#include "support/AfterCommit.h"
#include <type_traits>

using namespace funds;
using test::u;
using test::yuan;

namespace {

// The columns and texts every window of the family shares.
using AnyRecordsForm = FundRecordsForm<families::ResearchReceipts>;

// Drives the receipt and allocation windows through mouse clicks and typed keys against a test
// database, then checks both what the widgets show and which rows were stored. The usual path
// seeds funds, opens a window, picks a fund in its tree, types an amount and its shares per
// subject, and confirms. This class holds the input helpers; a class derived from it runs one
// story over each window of the family. A DialogScript must be alive before a click that may raise
// a message box, since it answers the box and records it for the checks.
class RecordsWindow : public test::RecordsTest {
protected:
    // Pending events are run after Show() so that the layout is settled before the click helpers
    // compute positions from it. Being static, an instance such as open<W> can also be handed on
    // as a plain function pointer, which forEachFamily does.
    template <class W>
    static W *open() {
        W *w = form<W>();
        w->Show();
        QApplication::processEvents();
        return w;
    }

    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    // A key is a prefix letter and a code, such as ZKT-1 in the fund tree, L02 in the category
    // tree or J5010201 in the item tree. The node is brought into view first, because Qt gives no
    // valid rectangle for an item that is hidden under a collapsed parent. A failed ASSERT leaves
    // this helper but not the test that called it.
    static void clickNode(TreeView *tree, const QString &key) {
        Node *n = tree->Nodes().Item(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        n->EnsureVisible();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n->item()).center());
    }

    // The grid's positions pass through tw to become pixels of its viewport. The click lands 4
    // pixels inside the left edge of the cell and at half its height. Nothing is scrolled here, so
    // the cell has to be in view already.
    static void clickCell(FlexGrid *g, int r, int c) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(c)) + 4, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }

    // The old text is selected and erased so that the keys replace it and are not appended to it.
    // Real key events make the box emit what it emits for a user; setText would not raise
    // textEdited.
    static void type(QLineEdit *box, const QString &keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, keys);
    }

    // Clicks the share cell of a detail row and types into the editor, ending with Enter.
    template <class W>
    static void enterShare(W *w, int row, const QString &keys) {
        clickCell(w->MSFlexGrid2, row, W::dShare);
        // The editor must have opened for this row before keys are sent, or they would go to a box
        // that belongs to no cell. As in clickNode, a failure ends the helper alone and the
        // calling test runs on.
        ASSERT_TRUE(w->Text5->isVisible());
        type(w->Text5, keys);
        QTest::keyClick(w->Text5, Qt::Key_Return);
    }

    // Command7 brings up the fund tree, whose nodes are keyed by Z and the fund's code. The fund
    // must be seeded before the window reads its funds, or the node is not found.
    template <class W>
    static void pickFund(W *w, const char *code) {
        click(w->Command7);
        clickNode(w->TreeView1, u("Z") + u(code));
    }
};

// Takes one receipt from the empty panel through its split and first save to a change of the saved
// record. The plan is 5000 and 20000 with 1000 already received, and the figures below are worked
// out from that.
TEST_F(RecordsWindow, ANewReceiptIsSplitInTheGridSavedAndStaysOpenForChanges) {
    addProject("KT-1", "课题一", {u("5010201=5000"), u("5010301=20000")});
    addRecord(researchReceipts(), "KT-1", QDate(year, 1, 10), {u("5010201=1000")});
    auto *w = open<frm课题经费到款记录>();
    EXPECT_EQ(w->Text10->text(), QString::number(year));
    // Row counts include the header row, so 2 means the one seeded receipt.
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    // With no amount entered the capitals read as zero. That differs from an amount the box
    // refuses, which gives an empty text further down.
    EXPECT_EQ(w->Label1[7]->text(), u("零元"));

    click(w->Command1);
    EXPECT_TRUE(w->Picture2->isVisible());
    EXPECT_EQ(w->Text4->text(), AnyRecordsForm::kUnsaved);
    pickFund(w, "KT-1");
    EXPECT_EQ(w->Text3->text(), u("KT-1 课题一"));
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 3);
    // The fund's plan shows its amounts as stored, a saved receipt's (below) as amounts.
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, AnyRecordsForm::dPlan), u("5000"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, AnyRecordsForm::dBefore), u("1,000.00"));
    // The plan totals 5,000 + 20,000 = 25,000, and the 1,000 received earlier leaves 24,000 still
    // to come.
    EXPECT_EQ(w->Text6[0]->text(), u("25,000.00"));
    EXPECT_EQ(w->Text6[2]->text(), u("24,000.00"));

    // The capitals are those of the amount as booked: none for one that the
    // box refuses (a third decimal).
    type(w->Text2, u("100.004"));
    EXPECT_EQ(w->Label1[7]->text(), QString());
    type(w->Text2, u("10.01"));
    EXPECT_EQ(w->Label1[7]->text(), u("壹拾圆零壹分"));
    type(w->Text2, u("1234.5"));
    EXPECT_EQ(w->Label1[7]->text(), u("壹仟贰佰叁拾肆圆伍角"));
    enterShare(w, 1, u("1000"));
    // The next cell opens by itself with the part not split yet, a plain number.
    ASSERT_TRUE(w->Text5->isVisible());
    // 1234.5 less the 1000 given to the first subject leaves 234.5.
    EXPECT_EQ(w->Text5->text(), u("234.5"));
    // Enter with nothing typed accepts the offered remainder. Row 2 is the last subject, so the
    // editor closes and does not move on to another cell.
    QTest::keyClick(w->Text5, Qt::Key_Return);
    EXPECT_FALSE(w->Text5->isVisible());
    // The shares add up to 1000 + 234.5 = 1,234.50, the whole amount, so the part not yet split is
    // 0.00.
    EXPECT_EQ(w->Text6[3]->text(), u("1,234.50"));
    EXPECT_EQ(w->Text6[4]->text(), u("0.00"));

    dlg::DialogScript script;
    click(w->Command8);
    // An empty list of asked boxes is the proof that the save went through without a refusal or a
    // question.
    EXPECT_TRUE(script.asked().empty());
    // The seeded receipt came first, so this one gets the second number, which takes the place of
    // the unsaved mark in the box.
    EXPECT_EQ(w->Text4->text(), u("DK-00000002"));
    EXPECT_EQ(w->StatusBar1->Panels(5)->Text(), u("修改记录"));
    // Once saved, the receipt stays with its fund: the button that opens the fund tree is gone.
    EXPECT_TRUE(w->Command7->isHidden());
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 1), u("DK-00000002"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 4), u("1,234.50"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(2, AnyRecordsForm::dShare), u("234.50"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, AnyRecordsForm::dPlan), u("5,000.00"));

    // A second 确定 changes the saved receipt.
    type(w->Text2, u("1300"));
    // The first subject keeps its 1000 and the second goes from 234.50 to 300, so the split again
    // equals the amount of 1300. Without this step the total check would refuse the save.
    enterShare(w, 2, u("300"));
    click(w->Command8);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 4), u("1,300.00"));
    // The stored value is compared as Money, so the way the database formats a number does not
    // matter.
    EXPECT_EQ(Money::fromVariant(db().scalar(u("SELECT 到款金额 FROM KT课题到款记录 WHERE 到款记录编号 = 'DK-00000002'"))),
              yuan("1300"));
    // Four detail rows fit two receipts with a row for each of the two subjects. Rows added by the
    // second save on top of those of the first would raise the count.
    EXPECT_EQ(count(u("KT课题到款记录明细")), 4);
}

// Each round mends just the fault named by the round before, so each press of 确定 reaches the next
// check: fund chosen, amount not zero, at most two decimals, shares equal to the amount. A change
// in the order of the checks shows up as a different text at one of the indices.
TEST_F(RecordsWindow, ConfirmRefusesInTheOrderOfItsChecks) {
    addSpecial("ZX-1", "专项一", {u("5010201=5000")});
    auto *w = open<frm专项经费到款记录>();
    dlg::DialogScript script;
    click(w->Command1);
    click(w->Command8);
    pickFund(w, "ZX-1");
    click(w->Command8);
    // 12.345 gets past the zero check and fails on its third decimal.
    type(w->Text2, u("12.345"));
    click(w->Command8);
    type(w->Text2, u("10"));
    // 9.99 against 10 leaves one hundredth not split, the smallest difference two decimals can
    // show, so the total check has to be exact.
    enterShare(w, 1, u("9.99"));
    click(w->Command8);
    // An ASSERT, because the lines below index the list and would read past its end if fewer boxes
    // had come up.
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[0].text, u("请选择专项"));
    EXPECT_EQ(script.asked()[0].buttons, dlg::vbOKOnly);
    EXPECT_EQ(script.asked()[1].text, u("到款金额不能为0"));
    EXPECT_EQ(script.asked()[2].text, u("到款金额最多只能有两位小数"));
    EXPECT_EQ(script.asked()[3].text, u("到款经费总额与详细记录不符，请核对"));
    EXPECT_EQ(count(u("ZX专项到款记录")), 0);
}

// Two receipts of one fund, March and May: the March one has a later record after it, so it opens
// for viewing and its deletion is refused. The May one, the latest, can be deleted.
TEST_F(RecordsWindow, AnEarlierReceiptIsShownOnlyAndCannotBeDeleted) {
    addManaged("DG-000001", "代管 一号", {u("5010201=5000")});
    addRecord(managedReceipts(), "DG-000001", QDate(year, 3, 1), {u("5010201=1234.5")});
    addRecord(managedReceipts(), "DG-000001", QDate(year, 5, 1), {u("5010201=200")});
    auto *w = open<frm代管经费到款记录>();
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 2), u("DG-000001 代管 一号"));

    clickCell(w->MSFlexGrid1, 1, 1);
    ASSERT_TRUE(w->Command2->isEnabled());
    click(w->Command2);
    EXPECT_EQ(w->panelTag, AnyRecordsForm::kViewOnly);
    EXPECT_TRUE(w->Command8->isHidden());
    EXPECT_EQ(w->Text2->text(), u("1234.50"));  // the stored amount, not the list's text
    // In view mode a click on a share cell must not open the editor, since there is no 确定 to save
    // what would be typed.
    clickCell(w->MSFlexGrid2, 1, AnyRecordsForm::dShare);
    EXPECT_FALSE(w->Text5->isVisible());

    dlg::DialogScript script;
    click(w->Command3);
    // The question comes first and the script's answer lets the delete go on; the refusal for the
    // later record follows it. Both rows are still there afterwards.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].text, u("确认要删除 %1-03-01 DG-000001 代管 一号 课题的到款记录?").arg(year));
    EXPECT_EQ(script.asked()[0].buttons, dlg::vbYesNo);
    EXPECT_EQ(script.asked()[1].text, laterRecordDeleteMessage(managedReceipts()));
    EXPECT_EQ(count(u("DG代管经费到款记录")), 2);

    // The latest one goes; 刷新 stays usable and lists the year again.
    clickCell(w->MSFlexGrid1, 2, 1);
    click(w->Command3);
    // The header and its detail row have to go together, which is why both tables are counted.
    EXPECT_EQ(count(u("DG代管经费到款记录")), 1);
    EXPECT_EQ(count(u("DG代管经费到款记录明细")), 1);
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_TRUE(w->Command4->isEnabled());
    // This receipt goes straight into the database, so the open window learns of it through 刷新
    // alone: the header, the March receipt and this one make 3 rows.
    addRecord(managedReceipts(), "DG-000001", QDate(year, 7, 1), {u("5010201=1")});
    click(w->Command4);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
}

// Follows an allocation through the choice of category and item, which receipts do not have, and
// then checks that both are fixed once the record is saved.
TEST_F(RecordsWindow, AllocationsTakeCategoryAndItemFromTheStartedPlanAndKeepThemWhenChanged) {
    addProject("KT-1", "课题一", {u("5010203=5000")}, {}, {}, "");
    // Each plan line is written category:subject. Category 02 has two subjects and 03 has another
    // one, so a change of category really changes which items can be chosen.
    addAnnualPlan(year, true, {u("02:5010203"), u("02:5010201"), u("03:5010301")});
    auto *w = open<frm课题经费划拨记录>();
    EXPECT_EQ(w->budgetPlanNumber(), plan::annualPlanNumber(year));
    dlg::DialogScript script;

    click(w->Command1);
    EXPECT_EQ(w->Label1[14]->text(), u("课题经费从%1年度经费预算中划出").arg(year));
    pickFund(w, "KT-1");
    // An allocation shows brackets after the fund's name; they are empty for this project.
    EXPECT_EQ(w->Text3->text(), u("KT-1 课题一()"));
    click(w->Command11);  // nothing before a category
    EXPECT_FALSE(w->TreeView3->isVisible());
    click(w->Command10);
    clickNode(w->TreeView2, u("L02"));
    click(w->Command11);
    clickNode(w->TreeView3, u("J5010201"));
    EXPECT_EQ(w->Text9->text(), u("5010201 科目 5010201"));
    // The item chosen above is planned under 02 and not under 03. Keeping it across the change
    // would leave a pair of category and item that the plan does not contain.
    click(w->Command10);
    clickNode(w->TreeView2, u("L03"));
    EXPECT_EQ(w->Text9->text(), QString());  // another category empties the item
    click(w->Command11);
    clickNode(w->TreeView3, u("J5010301"));

    type(w->Text2, u("800"));
    enterShare(w, 1, u("800"));
    click(w->Command8);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list when all is well.
    EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 3), plan::annualPlanNumber(year));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 4), u("03 类别 03"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 5), u("5010301 科目 5010301"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 7), u("800.00"));

    clickCell(w->MSFlexGrid1, 1, 1);
    click(w->Command2);
    // A saved allocation can still be opened for a change, but its category and item can no longer
    // be chosen anew.
    EXPECT_FALSE(w->Command10->isEnabled());
    EXPECT_FALSE(w->Command11->isEnabled());
    EXPECT_EQ(w->Text8->text(), u("03 类别 03"));
}

// The window keeps the list it loaded while the server's date moves on, so the year has to be
// checked at each press of 新增 and not just when the window opens.
TEST_F(RecordsWindow, AWindowLeftOpenIntoTheNextYearAddsNoAllocation) {
    addProject("KT-1", "课题一", {u("5010203=5000")});
    addAnnualPlan(year, true, {u("02:5010203")});
    auto *w = open<frm课题经费划拨记录>();
    dlg::DialogScript script;
    click(w->Command1);
    EXPECT_TRUE(w->Picture2->isVisible());
    // The panel is closed again, so that a visible panel after the next press of Command1 can only
    // come from that press.
    click(w->Command9);

    // Read before any shift is in force, since both shifts below are counted in days from the real
    // date. From 30 December, for example, 1 day reaches the last day of the year and 2 days reach
    // the new year.
    const QDate today = core::GetServerDate();
    {
        // The last day of the year still adds; the first of the next does not.
        test::ServerClockShift lastDay(int(today.daysTo(QDate(today.year(), 12, 31))));
        click(w->Command1);
        EXPECT_TRUE(script.asked().empty());
        EXPECT_TRUE(w->Picture2->isVisible());
        click(w->Command9);
    }
    // The shift to the last day has ended with its block, so the two never add up.
    test::ServerClockShift nextYear(int(today.daysTo(QDate(today.year() + 1, 1, 1))));
    click(w->Command1);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, u("目前列表是非本年度的划拨记录，不能新增"));
    EXPECT_FALSE(w->Picture2->isVisible());
}

// Each window of the family with two funds: the panel's fund ("F1", its
// record dated March) and another ("F2", its record dated February).
template <class W>
struct FamilyCase {
    const char *name;
    // A reference, not a copy: a story tells the families apart by address, comparing &c.family
    // with &specialReceipts() and the like, and a copy would match none of them.
    const RecordFamily &family;
    // A plain function pointer, which a lambda converts to only while it captures nothing.
    void (*addFunds)();
    const char *refusal;  // 确定 on an amount of three decimals
    // The four cases leave this default as it is, because the share editor's text is the same in
    // each window, while the text for the amount box differs for allocations.
    const char *cellRefusal = "本次到位金额只能是数字，最多两位小数";
};

// Runs a story over several windows within one test. gtest calls SetUp once per test, so a story
// has to call RecordsWindow::SetUp and drive::unloadAll itself before each case, or the case would
// meet the records and the open window of the one before.
class RecordsFamilies : public RecordsWindow {
protected:
    // Runs `story` on the case of every window of the family: story(c, open)
    // with the case and a function that opens its window.
    template <class Story>
    static void forEachFamily(Story story) {
        // The windows are different types, so the story must be a generic lambda. It gets the
        // window's type W from what open() returns, and its fixed texts and seeding from the case.
        story(FamilyCase<frm课题经费到款记录>{"research receipts", researchReceipts(),
                                              [] {
                                                  addProject("F1", "课题一", {u("5010201=5000")});
                                                  addProject("F2", "课题二", {u("5010201=5000")});
                                              },
                                              "到款金额最多只能有两位小数"},
              &open<frm课题经费到款记录>);
        story(FamilyCase<frm专项经费到款记录>{"special receipts", specialReceipts(),
                                              [] {
                                                  addSpecial("F1", "专项一", {u("5010201=5000")});
                                                  addSpecial("F2", "专项二", {u("5010201=5000")});
                                              },
                                              "到款金额最多只能有两位小数"},
              &open<frm专项经费到款记录>);
        story(FamilyCase<frm代管经费到款记录>{"managed receipts", managedReceipts(),
                                              [] {
                                                  addManaged("F1", "代管一", {u("5010201=5000")});
                                                  addManaged("F2", "代管二", {u("5010201=5000")});
                                              },
                                              "到款金额最多只能有两位小数"},
              &open<frm代管经费到款记录>);
        story(FamilyCase<frm课题经费划拨记录>{"allocations", researchAllocations(),
                                              [] {
                                                  addProject("F1", "课题一", {u("5010201=5000")});
                                                  addProject("F2", "课题二", {u("5010201=5000")});
                                                  // The started plan holds category 02 with subject
                                                  // 5010203. The stories click this pair as L02 and
                                                  // J5010203, and sourceFor names the same pair for
                                                  // seeded records, so the three have to be changed
                                                  // together.
                                                  addAnnualPlan(QDate::currentDate().year(), true, {u("02:5010203")});
                                              },
                                              "划拨金额最多只能有两位小数"},
              &open<frm课题经费划拨记录>);
    }

    // The budget row the allocations draw on; nothing for receipts.
    static BudgetSource sourceFor(const RecordFamily &f, int y) {
        if (!f.allocation)
            return {};
        return {y, plan::annualPlanNumber(y), u("02"), u("类别"), u("5010203"), u("科目")};
    }

    // Seeds a record with a single share on subject 5010201, the one subject in the plan of F1 and
    // F2. Passing another connection as `on` makes it the work of another workstation.
    static QString add(const RecordFamily &f, const char *fund, QDate date, const char *share,
                       const db::Db &on = db::Db::shared()) {
        return addRecord(f, fund, date, {u("5010201=") + u(share)}, on, sourceFor(f, date.year()));
    }

    // Finds a record by its number, because its row moves when others are added or deleted. Row 0
    // is the header, so 0 can stand for not listed and callers may test the result as a condition.
    // The column is looked up since the windows differ: the amount is in column 4 for receipts and
    // column 7 for allocations.
    template <class W>
    static int listRowOf(W *w, const QString &number) {
        for (int r = 1; r < w->MSFlexGrid1->Rows(); ++r)
            if (w->MSFlexGrid1->TextMatrix(r, w->listColumn(W::ListCol::Number)) == number)
                return r;
        return 0;
    }

    void SetUp() override {
        RecordsWindow::SetUp();
        // form<W>() hands back a window that is still loaded, so windows left by an earlier test
        // are unloaded to make open() start afresh.
        drive::unloadAll();
    }
};

// The panel holds its record by its key: 刷新 to another year, 刷新 after
// another workstation added an earlier record, and 删除 of another row leave
// it bound to that record, and 确定 saves that record.
TEST_F(RecordsFamilies, ThePanelSavesItsOwnRecordWhateverTheListDidMeanwhile) {
    enum class Meanwhile { RefreshOtherYear, RefreshAfterEarlierAdded, DeleteOtherRow };
    // A second connection to the same database plays the other workstation. It is opened once and
    // used in each of the cases.
    const db::Db other = database()->openSecond(u("second"));
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        for (Meanwhile m : {Meanwhile::RefreshOtherYear, Meanwhile::RefreshAfterEarlierAdded, Meanwhile::DeleteOtherRow}) {
            // The cases run through the same lines of one lambda, so a failure's line number does
            // not say which window or case it came from. The trace adds both.
            SCOPED_TRACE(QStringLiteral("%1 case %2").arg(QString::fromUtf8(c.name)).arg(int(m)).toStdString());
            RecordsWindow::SetUp();
            drive::unloadAll();
            c.addFunds();
            // The two records belong to different funds, so neither counts as the earlier record
            // of the other: this one can be deleted and the March one can be changed.
            const QString theirs = add(c.family, "F2", QDate(year, 2, 1), "50");
            const QString mine = add(c.family, "F1", QDate(year, 3, 1), "100");
            W *w = open();
            dlg::DialogScript script;
            clickCell(w->MSFlexGrid1, listRowOf(w, mine), 1);
            click(w->Command2);
            type(w->Text2, u("300"));
            enterShare(w, 1, u("300"));

            switch (m) {
            case Meanwhile::RefreshOtherYear:
                // The year before has no records, so the list shrinks to its header and the
                // panel's record has no row at all.
                type(w->Text10, QString::number(year - 1));
                click(w->Command4);
                EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
                break;
            case Meanwhile::RefreshAfterEarlierAdded:
                add(c.family, "F2", QDate(year, 1, 15), "20", other);
                click(w->Command4);
                // The new January record comes before February and March in the list, moving the
                // panel's record from row 2 to row 3. A panel that remembered a row number would
                // now save the February record.
                EXPECT_EQ(listRowOf(w, mine), 3);
                break;
            case Meanwhile::DeleteOtherRow:
                clickCell(w->MSFlexGrid1, listRowOf(w, theirs), 1);
                click(w->Command3);
                ASSERT_EQ(script.asked().size(), 1u);  // the delete's question
                // Cleared so that the check after 确定 sees only boxes raised by the save.
                script.clear();
                EXPECT_EQ(count(c.family.headerTable), 1);
                break;
            }
            ASSERT_TRUE(w->Picture2->isVisible());
            EXPECT_EQ(w->Text4->text(), mine);
            click(w->Command8);
            EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
            EXPECT_EQ(Money::fromVariant(db().scalar(u("SELECT %1 FROM %2 WHERE %3 = ?")
                                                         .arg(c.family.amountColumn, c.family.headerTable,
                                                              c.family.numberColumn),
                                                     {mine})),
                      yuan("300"));
            // The plan has one subject, so the record has one share row and a single value is
            // enough to check it.
            EXPECT_EQ(Money::fromVariant(db().scalar(u("SELECT %1 FROM %2 WHERE %3 = ?")
                                                         .arg(c.family.shareColumn, c.family.detailTable,
                                                              c.family.numberColumn),
                                                     {mine})),
                      yuan("300"));
            // After the refresh to another year the record may have no row, and listRowOf then
            // gives 0. In the cases where it is listed, its row must show the new amount.
            if (const int row = listRowOf(w, mine)) {
                EXPECT_EQ(w->MSFlexGrid1->TextMatrix(row, w->listColumn(W::ListCol::Amount)), u("300.00"));
            }
            EXPECT_EQ(w->panelRecord()->number, mine);
        }
    });
}

// Another workstation's change of the record lands right after the panel's
// own save, a new record's or a change's: the panel keeps what its save
// wrote, so 确定 again with nothing typed meets that change and keeps it.
TEST_F(RecordsFamilies, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    const db::Db other = database()->openSecond(u("records-after-commit"));
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        // Both kinds of save are tried, since a new record and a changed one reach the state kept
        // by the panel in different ways.
        for (const bool fresh : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.name), fresh ? u("new") : u("change")).toStdString());
            RecordsWindow::SetUp();
            drive::unloadAll();
            c.addFunds();
            const QString mine = add(c.family, "F1", QDate(year, 3, 1), "100");
            W *w = open();
            dlg::DialogScript script;
            if (fresh) {
                click(w->Command1);
                pickFund(w, "F1");
                // An allocation is refused without a budget category and item, so a new one needs
                // these clicks before 确定.
                if (c.family.allocation) {
                    click(w->Command10);
                    clickNode(w->TreeView2, u("L02"));
                    click(w->Command11);
                    clickNode(w->TreeView3, u("J5010203"));
                }
            } else {
                clickCell(w->MSFlexGrid1, listRowOf(w, mine), 1);
                click(w->Command2);
            }
            type(w->Text2, u("300"));
            enterShare(w, 1, u("300"));
            const QString theirDate = QDate(year, 3, 20).toString(Qt::ISODate);
            {
                // The hook runs inside the click below, right after the panel's save is committed.
                // A panel that then read the record again to learn its state would take the
                // other's date for its own, and the next 确定 would not notice the change.
                test::AfterNextCommit theirs([&] {
                    // The record with the highest ID is the one just saved in both rounds: the new
                    // record when fresh, and otherwise the only one there is.
                    other.exec(u("UPDATE %1 SET %2 = ? WHERE ID = (SELECT MAX(ID) FROM %1)")
                                   .arg(c.family.headerTable, c.family.dateColumn),
                               {QDate(year, 3, 20)});
                });
                click(w->Command8);
                // Shows that the other change really landed during the save; without it the checks
                // below would prove nothing.
                ASSERT_EQ(theirs.ran(), 1);
            }
            ASSERT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
            // Nothing was typed since the save, yet this press must be refused, because the stored
            // date is no longer the one the panel wrote.
            click(w->Command8);
            ASSERT_FALSE(script.asked().empty());
            EXPECT_TRUE(script.asked().back().text.contains(u("已被其他用户修改或删除"))) << script.asked().back().text.toStdString();
            EXPECT_EQ(dates::show(dates::dateFromDb(db().scalar(
                          u("SELECT %2 FROM %1 WHERE ID = (SELECT MAX(ID) FROM %1)").arg(c.family.headerTable, c.family.dateColumn)))),
                      theirDate);
            // The refusal shows the record as stored: a click with nothing
            // typed since writes nothing of what was shown before.
            ASSERT_TRUE(w->Picture2->isVisible());
            EXPECT_EQ(w->Text1->text(), dates::show(QDate(year, 3, 20)));
            script.clear();
            // The refusal has brought the panel up to the stored state, so this press passes and
            // the other's date of 20 March stays.
            click(w->Command8);
            EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
            EXPECT_EQ(dates::show(dates::dateFromDb(db().scalar(
                          u("SELECT %2 FROM %1 WHERE ID = (SELECT MAX(ID) FROM %1)").arg(c.family.headerTable, c.family.dateColumn)))),
                      theirDate);
        }
    });
}

// A save refused because another workstation changed the record meanwhile
// ends the edit: the record stays selected by its key, the panel shows it as
// stored with only what the user typed on it kept (amount and share), and
// the next 确定 writes that typing over what is stored. A record deleted
// meanwhile closes the panel.
TEST_F(RecordsFamilies, ARefusalShowsTheRecordAsStoredWithOnlyTheTypingKept) {
    const db::Db other = database()->openSecond(u("records-refusal"));
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.name), deleted ? u("deleted") : u("changed")).toStdString());
            RecordsWindow::SetUp();
            drive::unloadAll();
            c.addFunds();
            add(c.family, "F2", QDate(year, 2, 1), "50");
            const QString mine = add(c.family, "F1", QDate(year, 3, 1), "100");
            // The February and April records put the panel's record in the middle, at row 2. A
            // selection that fell back to the first or last row would be noticed.
            add(c.family, "F2", QDate(year, 4, 1), "60");
            W *w = open();
            dlg::DialogScript script;
            clickCell(w->MSFlexGrid1, listRowOf(w, mine), 1);
            click(w->Command2);
            type(w->Text2, u("300"));
            enterShare(w, 1, u("300"));
            if (deleted) {
                // Detail rows are deleted before their header, so no detail is left without the
                // record it belongs to.
                for (const QString &table : {c.family.detailTable, c.family.headerTable})
                    other.exec(u("DELETE FROM %1 WHERE %2 = ?").arg(table, c.family.numberColumn), {mine});
            } else {
                // The other workstation changes the date while the user changed the amount and
                // share. The two edits touch different columns, so the checks can tell what was
                // typed from what was stored.
                other.exec(u("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                               .arg(c.family.headerTable, c.family.dateColumn, c.family.numberColumn),
                           {QDate(year, 3, 20), mine});
            }
            click(w->Command8);
            ASSERT_FALSE(script.asked().empty());
            EXPECT_TRUE(script.asked().back().text.contains(u("已被其他用户修改或删除"))) << script.asked().back().text.toStdString();
            if (deleted) {
                EXPECT_FALSE(w->Picture2->isVisible());
                EXPECT_EQ(w->panelRecord(), nullptr);
                // With the record gone and the panel closed there is nothing left to show or save,
                // so the remaining checks apply to the changed record alone.
                continue;
            }
            ASSERT_TRUE(w->Picture2->isVisible());
            EXPECT_EQ(w->Text4->text(), mine);
            EXPECT_EQ(w->MSFlexGrid1->Row(), 2);
            EXPECT_EQ(w->MSFlexGrid1->Row(), listRowOf(w, mine));
            EXPECT_EQ(w->Text1->text(), dates::show(QDate(year, 3, 20)));
            // The typed 300 survives next to the date of 20 March that came from the database.
            EXPECT_EQ(w->Text2->text(), u("300"));
            script.clear();
            click(w->Command8);
            EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
            EXPECT_EQ(Money::fromVariant(db().scalar(
                          u("SELECT %1 FROM %2 WHERE %3 = ?").arg(c.family.amountColumn, c.family.headerTable, c.family.numberColumn),
                          {mine})),
                      yuan("300"));
            // The second 确定 has written the amount without putting back the date of 1 March with
            // which the panel was opened.
            EXPECT_EQ(dates::dateFromDb(db().scalar(
                          u("SELECT %1 FROM %2 WHERE %3 = ?").arg(c.family.dateColumn, c.family.headerTable, c.family.numberColumn),
                          {mine})),
                      QDate(year, 3, 20));
        }
    });
}

// Record A, then record B differing in every box, of a fund started after
// the window read its funds: B is shown whole, and 确定 with nothing typed
// leaves B as it was stored.
TEST_F(RecordsFamilies, TheNextRecordIsShownWholeAndSavedUntouchedAsStored) {
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        SCOPED_TRACE(c.name);
        RecordsWindow::SetUp();
        drive::unloadAll();
        c.addFunds();
        const QString a = add(c.family, "F1", QDate(year, 3, 1), "100");
        W *w = open();
        dlg::DialogScript script;
        // Both subjects differ from the 5010201 of F1, so a share row left over from record A
        // cannot pass for one of B.
        const QStringList plan{u("5010203=9000"), u("5010301=1000")};
        if (&c.family == &specialReceipts())
            addSpecial("F3", "专项三", plan);
        else if (&c.family == &managedReceipts())
            addManaged("F3", "代管三", plan);
        else
            addProject("F3", "课题三", plan, {}, {}, "国家级");
        BudgetSource source;
        if (c.family.allocation) {
            // This plan line is added when the window is already open. It gives B category 03 and
            // item 5010301, where A has 02 and 5010203, so a box still holding A's choice is
            // noticed.
            db().exec(u("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额) "
                        "VALUES (?, '03', '类别 03', '5010301', '科目 5010301', 100000)"),
                      {plan::annualPlanNumber(year)});
            source = {year, plan::annualPlanNumber(year), u("03"), u("类别 03"), u("5010301"), u("科目 5010301")};
        }
        const QString b = addRecord(c.family, "F3", QDate(year, 4, 2), {u("5010203=60.5"), u("5010301=9.25")},
                                    db::Db::shared(), source);
        // Takes B as stored: fund, date and amount, then each share as code=amount. The shares are
        // ordered by code and the amounts go through Money, so neither row order nor number format
        // makes two equal records look different.
        const auto storedB = [&] {
            QStringList out;
            for (const QSqlRecord &r :
                 db().rows(u("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                               .arg(c.family.fundCode, c.family.dateColumn, c.family.amountColumn, c.family.headerTable,
                                    c.family.numberColumn),
                           {b}))
                out << r.value(0).toString() << r.value(1).toString() << Money::fromVariant(r.value(2)).toPlain();
            for (const QSqlRecord &r : db().rows(u("SELECT 经费代号, %1 FROM %2 WHERE %3 = ? ORDER BY 经费代号")
                                                     .arg(c.family.shareColumn, c.family.detailTable, c.family.numberColumn),
                                                 {b}))
                out << r.value(0).toString() + u("=") + Money::fromVariant(r.value(1)).toPlain();
            return out;
        };
        const QStringList before = storedB();
        click(w->Command4);  // the list read again shows B
        // A is opened first so that its values fill the panel. A box that is not set again for B
        // would still show A's.
        clickCell(w->MSFlexGrid1, listRowOf(w, a), 1);
        click(w->Command2);
        clickCell(w->MSFlexGrid1, listRowOf(w, b), 1);
        click(w->Command2);
        EXPECT_EQ(w->Text4->text(), b);
        EXPECT_TRUE(w->Text3->text().startsWith(u("F3"))) << w->Text3->text().toStdString();
        EXPECT_EQ(w->Text1->text(), dates::show(QDate(year, 4, 2)));
        // 60.5 + 9.25 = 69.75.
        EXPECT_EQ(w->Text2->text(), u("69.75"));
        if (c.family.allocation) {
            EXPECT_EQ(w->Text8->text(), u("03 类别 03"));
            EXPECT_EQ(w->Text9->text(), u("5010301 科目 5010301"));
        }
        // Nothing was typed, so this save must write back just what it read; a box filled wrongly
        // would change the stored record here.
        click(w->Command8);
        EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
        EXPECT_EQ(storedB(), before);
        EXPECT_EQ(w->panelRecord()->number, b);
    });
}

// 10.005 in the amount box and in the share editor of every window of the
// family is refused with the window's own text; nothing is written.
TEST_F(RecordsFamilies, AThirdDecimalIsRefusedInEveryAmountBox) {
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        SCOPED_TRACE(c.name);
        RecordsWindow::SetUp();
        drive::unloadAll();
        c.addFunds();
        W *w = open();
        dlg::DialogScript script;
        click(w->Command1);
        pickFund(w, "F1");
        if (c.family.allocation) {
            click(w->Command10);
            clickNode(w->TreeView2, u("L02"));
            click(w->Command11);
            clickNode(w->TreeView3, u("J5010203"));
        }
        // A share with three decimals is refused by the editor itself, before 确定. The cell stays
        // empty and the split total stays at 0.00.
        enterShare(w, 1, u("10.005"));
        ASSERT_EQ(script.texts(), QStringList{u(c.cellRefusal)});
        EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, W::dShare), QString());
        EXPECT_EQ(w->Text6[3]->text(), u("0.00"));
        script.clear();
        type(w->Text2, u("10.005"));
        // 10.01 is what 10.005 would round to. If the amount were rounded on the way, the split
        // would match and the record would be saved, so the refusal proves that nothing is
        // rounded.
        enterShare(w, 1, u("10.01"));
        click(w->Command8);
        EXPECT_EQ(script.texts(), QStringList{u(c.refusal)});
        EXPECT_EQ(count(c.family.headerTable), 0);
    });
}

// The panel's labels and the list's fund column show their texts whole.
TEST_F(RecordsFamilies, LabelsAndTheFundColumnShowTheirTextsWhole) {
    forEachFamily([&](const auto &c, auto open) {
        using W = std::remove_pointer_t<decltype(open())>;
        SCOPED_TRACE(c.name);
        RecordsWindow::SetUp();
        drive::unloadAll();
        c.addFunds();
        // F3 is added to each kind of fund, so the story needs no branch on the family; a window
        // lists the one of its own kind.
        addProject("F3", "一个名称相当长的国家自然科学基金面上项目", {u("5010201=5000")});
        addSpecial("F3", "一个名称相当长的省级重点实验室建设专项", {u("5010201=5000")});
        addManaged("F3", "一个名称相当长的横向合作代管经费项目", {u("5010201=5000")});
        add(c.family, "F3", QDate(year, 3, 1), "100");
        W *w = open();
        click(w->Command1);
        // The word template is needed because the type of w depends on the case, and the compiler
        // would otherwise read the < as a comparison.
        for (QLabel *l : w->Picture2->template findChildren<QLabel *>()) {
            if (!l->text().isEmpty()) {
                // A text wider than the label's inner width would be cut off on screen, so the two
                // are compared in pixels of the label's own font.
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                    << l->text().toStdString();
            }
        }
        const int col = w->listColumn(W::ListCol::Fund);
        const QString fund = w->MSFlexGrid1->TextMatrix(1, col);
        EXPECT_TRUE(fund.startsWith(u("F3 一个名称相当长的")));
        // The column width passes through tw to be in pixels like the measured text.
        EXPECT_LE(w->MSFlexGrid1->fontMetrics().horizontalAdvance(fund), tw(w->MSFlexGrid1->ColWidth(col)));
    });
}

// The plan exists but is not started (the false below), so the window finds no plan number and its
// category tree stays empty. An allocation can then never get past the category check.
TEST_F(RecordsWindow, WithoutAStartedPlanNoAllocationCanBeSaved) {
    addProject("KT-1", "课题一", {u("5010203=5000")});
    addAnnualPlan(year, false, {u("02:5010203")});
    auto *w = open<frm课题经费划拨记录>();
    EXPECT_EQ(w->budgetPlanNumber(), QString());
    EXPECT_EQ(w->TreeView2->Nodes().Count(), 0);
    dlg::DialogScript script;
    click(w->Command1);
    pickFund(w, "KT-1");
    // Fund and amount are given, so the missing category is what gets refused. The shares are
    // missing too, which shows that the category is checked before the split.
    type(w->Text2, u("5"));
    click(w->Command8);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, u("请选择预算经费类别"));
}

// The share box closes when the grid's current row leaves its subject (a
// press released outside): a share typed then reaches no other subject.
TEST_F(RecordsWindow, TheShareBoxClosesWhenItsRowIsLeft) {
    addProject("KT-1", "课题一", {u("5010201=5000"), u("5010301=20000")});
    auto *w = open<frm课题经费到款记录>();
    dlg::DialogScript script;
    click(w->Command1);
    pickFund(w, "KT-1");
    type(w->Text2, u("100"));
    clickCell(w->MSFlexGrid2, 1, AnyRecordsForm::dShare);
    ASSERT_TRUE(w->Text5->isVisible());
    // The press makes row 2 current, but the release outside means no click is completed there.
    // The editor opened for row 1 must close and not carry over to row 2.
    test::pressCellReleaseOutside(w->MSFlexGrid2, 2, AnyRecordsForm::dShare);
    EXPECT_FALSE(w->Text5->isVisible());
    // The keys are sent to the closed box on purpose: even then, text and Enter must not reach the
    // row that is now current.
    type(w->Text5, u("100"));
    QTest::keyClick(w->Text5, Qt::Key_Return);
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(2, AnyRecordsForm::dShare), QString());
}

}  // namespace
