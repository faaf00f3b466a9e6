/*
 * Drives the fund category window as a user would, with mouse clicks, key presses and input-method
 * events, and compares the grid, the cell editor and the panels with the rows in the database. The
 * tests start from the same four categories and a logged-on keeper. open() shows the window and
 * sets the pointers w and g that the other helpers use, so it has to run before them. A
 * DialogScript is created before the click whose dialogs it answers and records; an empty record
 * means that the window showed none.
 */
#include "masterdata/MasterdataWindows.h"
#include "masterdata/FundCategoriesWindow.h"

#include "core/LogonContext.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/FailingWrite.h"
#include "support/Keeper.h"
#include "support/OrgBuilder.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"
#include "support/TestDb.h"

#include <QtTest>

namespace {

namespace cat = masterdata::categories;
using W = frm经费类别设置;

// The bytes are blue, green and red from high to low, so B4 FE FE is full red and green with less
// blue. In decimal it is 11861758, the form in which the database value appears further down.
constexpr OleColorValue kYellow = 0x00B4FEFE;  // swatch 0
constexpr OleColorValue kCyan = 0x00FAFA91;    // swatch 4

QString today() { return dates::show(QDate::currentDate()); }

// Departments D1 教务处 and D2 科研处 with their posts (P22 has no holder),
// and the categories 01 (D1/P11, yellow), 02 (D2/P21, colour 0 as older
// versions stored "none"), 03 ending next month, 04 ended last month.
class FundCategoriesTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("经费类别设置"), QStringLiteral("职能部门new"), QStringLiteral("上级部门new"),
                     QStringLiteral("岗位信息new"), QStringLiteral("员工档案"), QStringLiteral("预算详细")});
        test::OrgBuilder org(db());
        org.department(QStringLiteral("D1"), QStringLiteral("教务处"));
        org.department(QStringLiteral("D2"), QStringLiteral("科研处"));
        org.employee(QStringLiteral("E1"), QStringLiteral("张三"), QString());
        org.employee(QStringLiteral("E2"), QStringLiteral("李四"), QString());
        org.post(QStringLiteral("P11"), QStringLiteral("教务处长"), QStringLiteral("D1"), QStringLiteral("E1"));
        org.post(QStringLiteral("P12"), QStringLiteral("教务员"), QStringLiteral("D1"), QStringLiteral("E2"));
        org.post(QStringLiteral("P21"), QStringLiteral("科研处长"), QStringLiteral("D2"), QStringLiteral("E1"));
        org.post(QStringLiteral("P22"), QStringLiteral("空岗"), QStringLiteral("D2"));
        // The end dates are counted from today, so one category stays listed and the other stays
        // out on whatever day the tests run.
        const QDate thisMonth = QDate::currentDate();
        const QDate nextMonth = thisMonth.addMonths(1), lastMonth = thisMonth.addMonths(-1);
        // The three kinds of colour differ on purpose of the readers: 01 has a real one, 02 the
        // number 0, and 03 and 04 get NULL through an empty QVariant.
        category("01", "教学经费", "D1", "P11", 1, int(kYellow), QVariant());
        category("02", "科研经费", "D2", "P21", 0, 0, QVariant());
        category("03", "将止经费", "D1", "P11", 1, QVariant(), nextMonth);
        category("04", "已止经费", "D1", "P11", 1, QVariant(), lastMonth);
        // The one who keeps the categories, at a post of a department of his own.
        test::startKeeperSession(db(), {QStringLiteral("K1"), QStringLiteral("D9"), QStringLiteral("P91")},
                                 {test::kCategoriesControl});
    }
    void TearDown() override {
        // A test that stopped at a failed ASSERT leaves its window open, and the next test would
        // then meet the old rows and typing. The queued Yes answers a question if closing raises
        // one.
        if (isFormLoaded<W>()) {
            dlg::DialogScript script;
            script.answer(dlg::vbYes);
            form<W>()->Unload();
        }
        // Objects given to deleteLater() go away when this event is handled, and no event loop is
        // running here to do it. Without this call the closed window could live on into the next
        // open().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The session ends here and not in TearDown(), because some tests call TearDown() between
    // their cases and open the window again without a new SetUp(); the keeper must still be logged
    // on then.
    ~FundCategoriesTest() override { core::endSession(); }

    static void category(const char *code, const char *name, const char *dept, const char *post, int reimburse,
                         const QVariant &colour, const QVariant &ended) {
        // An empty QVariant for the end date or the colour becomes a NULL of the column's own
        // type. The start date is 2020-01-01 for each category, and the note is NULL.
        db().exec(QStringLiteral("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 经费审批部门, 经费审批岗位, "
                                 "用于报销, 开始日期, 终止日期, 说明, 底色) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)"),
                  {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(dept), QString::fromUtf8(post),
                   reimburse, QDate(2020, 1, 1), ended.isValid() ? ended : QVariant(QMetaType::fromType<QDate>()),
                   colour.isValid() ? colour : QVariant(QMetaType::fromType<int>())});
    }

    W *open() {
        w = form<W>();
        w->Show();
        g = w->MSFlexGrid1;
        return w;
    }
    // Closes the window for good and opens a new one, so what the test reads afterwards comes from
    // the database and not from what the old grid still remembered. w and g point to the new
    // window when it returns.
    void reopen() {
        w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        open();
    }

    QString cell(int r, int c) const { return g->TextMatrix(r, c); }
    // Row 0 holds the headings, so the search starts at 1. The result -1 says that the code is not
    // listed, which the tests also use to check that a category has gone.
    int rowOf(const QString &code) const {
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, W::colCode) == code)
                return r;
        return -1;
    }
    // The last row is the blank one for a new category. Its index moves when a new row is saved,
    // from 4 to 5 with the starting data, so keep the number beforehand if the saved row is needed
    // later.
    int inputRow() const { return g->Rows() - 1; }

    // A mouse click in the middle of a grid cell.
    void clickCell(int r, int c) {
        // A cell that is scrolled out of view has no point in the viewport to click on, so the
        // grid is scrolled to it first.
        if (!g->ColIsVisible(c))
            g->setLeftCol(c);
        if (!g->RowIsVisible(r))
            g->setTopRow(r);
        const QPoint at(tw(g->ColPos(c)) + tw(g->ColWidth(c)) / 2, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        // Confirms that the click reached the intended cell. A failed ASSERT leaves just this
        // helper and marks the test as failed; the calling test goes on with its next line.
        ASSERT_EQ(g->Row(), r);
        ASSERT_EQ(g->Col(), c);
    }
    // Replaces the editor's text by typing.
    void type(const QString &text) {
        // The editor must already lie on the wanted cell, which a clickCell() or the Enter before
        // it has to bring about.
        ASSERT_TRUE(w->Text1->isVisible());
        // The old text is removed even when the new one is empty, so type("") leaves a blank cell;
        // the cases with a missing code or name depend on that.
        w->Text1->selectAll();
        QTest::keyClick(w->Text1, Qt::Key_Backspace);
        // Chinese text arrives from the input method, the rest as key presses.
        for (const QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClicks(w->Text1, QString(ch));
            } else {
                QInputMethodEvent e;
                e.setCommitString(QString(ch));
                QApplication::sendEvent(w->Text1, &e);
            }
        }
    }
    // What Enter does depends on the cell: it goes from the code to the name, from the name to the
    // department and from the note to the colour, while in the start date it saves the row.
    void enter() { QTest::keyClick(w->Text1, Qt::Key_Return); }
    // The current cell must be in the department column, since the same button opens the post list
    // or the colour panel in other columns. The click in the tree merely selects; Command6 accepts
    // the choice.
    void pickDepartment(const QString &code) {
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        ASSERT_TRUE(w->Picture2->isVisible());
        Node *node = w->TreeView1->Nodes().Item(QStringLiteral("$") + code);
        ASSERT_NE(node, nullptr);
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                          w->TreeView1->visualItemRect(node->item()).center());
        QTest::mouseClick(w->Command6, Qt::LeftButton);
    }
    // Needs the current cell in the post column. The list is left open, so that pickPost() can
    // follow.
    QStringList openPostList() {
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        EXPECT_TRUE(w->List1->isVisible());
        QStringList items;
        for (int i = 0; i < w->List1->ListCount(); ++i)
            items << w->List1->List(i);
        return items;
    }
    // The index counts from 0 among the posts listed, and posts without a holder are not listed:
    // for D2 index 0 is P21 and there is no index 1.
    void pickPost(int index) {
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                          w->List1->visualItemRect(w->List1->item(index)).center());
    }
    // Types a whole new row from the keyboard, as far as the colour cell.
    void typeNewRow(const QString &code, const QString &name, const QString &dept, int post) {
        // Each step stands on the cell the step before moved to: code, name, department, post.
        // After the post is picked the current cell is the note. Nothing is saved yet, so a test
        // can still spoil the row or choose how to save it.
        clickCell(inputRow(), W::colCode);
        type(code);
        enter();
        type(name);
        enter();
        pickDepartment(dept);
        openPostList();
        pickPost(post);
    }
    // Tests read the result by position: 0 name, 1 reimbursement flag, 2 department, 3 post, 4
    // note, 5 colour, 6 start date. Keep this order when adding a column. A code that is not
    // stored gives an empty record.
    QSqlRecord stored(const QString &code) const {
        const auto rows = db().rows(QStringLiteral("SELECT 经费类别名称, 用于报销, 经费审批部门, 经费审批岗位, 说明, "
                                                   "底色, 开始日期 FROM 经费类别设置 WHERE 经费类别编号 = ?"),
                                    {code});
        return rows.empty() ? QSqlRecord() : rows.front();
    }
    int categoryCount() const { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 经费类别设置")).toInt(); }

    // Both are set by open() and point into the window shown last; after an Unload() they must not
    // be used until open() has run again.
    W *w = nullptr;
    FlexGrid *g = nullptr;
};

TEST_F(FundCategoriesTest, OpensFromTheMenuNameWithTheCurrentCategories) {
    // Opening by name relies on this registration.
    masterdata::registerMasterdataWindows();
    Form *opened = windows::open(QStringLiteral("frm经费类别设置"));
    ASSERT_NE(dynamic_cast<W *>(opened), nullptr);
    open();
    EXPECT_EQ(w->Caption(), QStringLiteral("经费类别设置"));

    // 04 ended last month is gone; 03 ends next month and is shown.
    ASSERT_EQ(g->Rows(), 5);
    // The five rows are the headings, the categories 01, 02 and 03, and the input row at index 4.
    EXPECT_EQ(g->TextMatrix(0, W::colReimburse), QStringLiteral("用于报销"));
    // The list is read by column number, so its texts must stand in the order of the columns from
    // colNo to colEnd. The blanks are the note, the colour and the missing end date.
    const QStringList first{"1", "01", "教学经费", "是", "D1 教务处", "P11 教务处长", "", "", "2020-01-01", ""};
    for (int c = W::colNo; c <= W::colEnd; ++c)
        EXPECT_EQ(cell(1, c), first[c]) << c;
    EXPECT_EQ(cell(2, W::colReimburse), QStringLiteral("否"));
    EXPECT_EQ(cell(3, W::colEnd), dates::show(QDate::currentDate().addMonths(1)));
    EXPECT_EQ(w->rowColour(1), std::optional<OleColorValue>(kYellow));
    EXPECT_EQ(w->rowColour(2), std::nullopt);  // a stored 0 means no colour
    // The record ID is kept in a column of no width: the user does not see it, but the tests read
    // it to tell saved rows from new ones.
    EXPECT_EQ(g->ColWidth(W::colId), 0);

    // The editor lies over the input row's code cell inside its rules, empty;
    // 确定 is on.
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(g->Col(), W::colCode);
    EXPECT_TRUE(w->Text1->isVisible());
    EXPECT_EQ(w->Text1->geometry(), QRect(g->x() + tw(g->CellLeft()), g->y() + tw(g->CellTop()),
                                          tw(g->CellWidth()) - 1, tw(g->CellHeight()) - 1));
    EXPECT_TRUE(w->Command2->isEnabled());
    // Command3 is the delete button; it is off while the cursor stands on the input row, which has
    // no stored category behind it.
    EXPECT_FALSE(w->Command3->isEnabled());

    // The department tree is filled for the panel.
    EXPECT_TRUE(w->TreeView1->Nodes().Exists(QStringLiteral("$D1")));
    EXPECT_TRUE(w->TreeView1->Nodes().Exists(QStringLiteral("$D2")));
}

// The status bar shows the user's department and post; a long department
// or post name shows whole in its column, also once picked for a new row.
TEST_F(FundCategoriesTest, TheStatusBarShowsTheUserAndLongNamesShowWhole) {
    db().exec(QStringLiteral("UPDATE 职能部门new SET 职能部门名称 = '后勤服务中心物业管理与维修保障办公室' "
                             "WHERE 职能部门编号 = 'D2'"));
    core::logon().LogonDeptName = QStringLiteral("教务处");
    core::logon().LogonPostName = QStringLiteral("教务处长");
    open();
    QStringList panels;
    for (int i = 1; i <= w->StatusBar1->PanelCount(); ++i)
        panels << w->StatusBar1->Panels(i)->Text();
    // Panels are counted from 1, but the collected list from 0. The first four are compared, and
    // whatever follows them is left open.
    EXPECT_EQ(panels.mid(0, 4), (QStringList{QStringLiteral("部门"), QStringLiteral(" 教务处"), QStringLiteral("岗位"),
                                             QStringLiteral(" 教务处长")}));
    // The text's width in the grid's font plus 6 pixels must fit into the column: a text of 200
    // pixels needs at least 206.
    const auto showsWhole = [this](int r, int c) {
        return QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(r, c)) + 6 <= tw(g->ColWidth(c));
    };
    const int r = rowOf(QStringLiteral("02"));
    ASSERT_GT(r, 0);
    EXPECT_TRUE(g->TextMatrix(r, W::colDepartment).endsWith(QStringLiteral("维修保障办公室")));
    EXPECT_TRUE(showsWhole(r, W::colDepartment));
    EXPECT_TRUE(showsWhole(r, W::colPost));
    // The row is not saved, so it is still the input row when its width is checked below.
    typeNewRow(QStringLiteral("09"), QStringLiteral("物业经费"), QStringLiteral("D2"), 0);
    EXPECT_TRUE(showsWhole(inputRow(), W::colDepartment));
}

TEST_F(FundCategoriesTest, SavedEndedAndCodeCellsReactToClicks) {
    open();
    clickCell(1, W::colName);
    EXPECT_TRUE(w->Text1->isVisible());
    EXPECT_EQ(w->Text1->text(), QStringLiteral("教学经费"));
    EXPECT_TRUE(w->Command3->isEnabled());

    clickCell(1, W::colCode);  // a stored code stays
    EXPECT_FALSE(w->Text1->isVisible());
    EXPECT_FALSE(w->Command3->isEnabled());

    clickCell(3, W::colName);  // an ended category is read-only
    EXPECT_FALSE(w->Text1->isVisible());
    // 03 ends only next month and is still listed, yet the row is already locked: this click
    // leaves the flag as it was, while the same click on row 2 below turns 否 into 是.
    clickCell(3, W::colReimburse);
    EXPECT_EQ(cell(3, W::colReimburse), QStringLiteral("是"));

    clickCell(2, W::colReimburse);
    EXPECT_EQ(cell(2, W::colReimburse), QStringLiteral("是"));
    clickCell(2, W::colColour);
    EXPECT_TRUE(w->Command1->isVisible());
    // At the cell's top right corner.
    EXPECT_NEAR(w->Command1->geometry().right() + 1, g->x() + tw(g->CellLeft() + g->CellWidth() - 15), 1);
    // One pixel either way is allowed for rounding.
    EXPECT_NEAR(w->Command1->y(), g->y() + tw(g->CellTop()), 1);
}

TEST_F(FundCategoriesTest, NewCategoryTypedFromTheKeyboardIsSavedWithItsColour) {
    open();
    // Index 1 in the list of D1 is P12; P11 stands at 0.
    typeNewRow(QStringLiteral("09"), QStringLiteral("新经费"), QStringLiteral("D1"), 1);
    // The row number is fixed here because inputRow() gives 5 once the save has added a fresh
    // input row.
    const int r = 4;
    // Enter in the name cell of a new row made it one for reimbursement.
    EXPECT_EQ(cell(r, W::colReimburse), QStringLiteral("是"));
    EXPECT_EQ(cell(r, W::colDepartment), QStringLiteral("D1 教务处"));
    EXPECT_EQ(cell(r, W::colPost), QStringLiteral("P12 教务员"));
    ASSERT_EQ(g->Col(), W::colNote);
    type(QStringLiteral("备注"));
    enter();
    ASSERT_EQ(g->Col(), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_TRUE(w->Picture3->isVisible());
    QTest::mouseClick(w->Label2[4], Qt::LeftButton);
    // A click on a swatch changes the preview; the row itself gets the colour when Command9 is
    // clicked.
    EXPECT_EQ(w->previewColour(), kCyan);
    dlg::DialogScript script;
    QTest::mouseClick(w->Command9, Qt::LeftButton);  // sets the colour and saves
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();

    const QSqlRecord rec = stored(QStringLiteral("09"));
    ASSERT_FALSE(rec.isEmpty());
    EXPECT_EQ(rec.value(0).toString(), QStringLiteral("新经费"));
    EXPECT_EQ(rec.value(1).toInt(), 1);
    EXPECT_EQ(rec.value(2).toString(), QStringLiteral("D1"));
    EXPECT_EQ(rec.value(3).toString(), QStringLiteral("P12"));
    EXPECT_EQ(rec.value(4).toString(), QStringLiteral("备注"));
    // This is kCyan written in decimal: 250 * 65536 + 250 * 256 + 145.
    EXPECT_EQ(rec.value(5).toLongLong(), 16448145);
    // No start date was typed, so the save put in today's.
    EXPECT_EQ(dates::dateFromDb(rec.value(6)), QDate::currentDate());

    // The row is numbered and knows its ID; a new input row takes the editor.
    EXPECT_EQ(cell(r, W::colNo), QStringLiteral("4"));
    EXPECT_FALSE(cell(r, W::colId).isEmpty());
    EXPECT_EQ(cell(r, W::colReimburse), QStringLiteral("是"));
    EXPECT_EQ(cell(r, W::colStart), today());
    // Saving the input row adds a new one below it: five rows become six, and the cursor goes to
    // row 5.
    EXPECT_EQ(g->Rows(), 6);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(g->Col(), W::colCode);
    EXPECT_TRUE(w->Text1->isVisible());

    reopen();
    const int again = rowOf(QStringLiteral("09"));
    ASSERT_GT(again, 0);
    EXPECT_EQ(w->rowColour(again), std::optional<OleColorValue>(kCyan));
    EXPECT_EQ(cell(again, W::colNote), QStringLiteral("备注"));
}

// Enter in the name cell marks a new row for reimbursement; a saved row's
// flag is changed only by a click on it.
TEST_F(FundCategoriesTest, EnterInTheNameCellMarksOnlyANewRowForReimbursement) {
    open();
    // Row 1 starts with 是 and row 2 with 否, and both keep their flag. Row 4 is the input row and
    // turns to 是. Nothing is saved between the cases, so the row numbers hold throughout.
    const struct {
        int row;
        QString flag;
    } cases[] = {{1, QStringLiteral("是")}, {2, QStringLiteral("否")}, {4, QStringLiteral("是")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        clickCell(c.row, W::colName);
        type(QStringLiteral("名称"));
        enter();
        EXPECT_EQ(cell(c.row, W::colReimburse), c.flag);
        EXPECT_EQ(g->Col(), W::colDepartment);
        EXPECT_TRUE(w->Command1->isVisible());
    }
}

TEST_F(FundCategoriesTest, EditingASavedRowThroughTheEditorUpdatesIt) {
    open();
    clickCell(1, W::colName);
    type(QStringLiteral("教学经费（本科）"));
    EXPECT_EQ(cell(1, W::colName), QStringLiteral("教学经费（本科）"));  // the grid shows what is typed
    // The row counts as changed while the typing is still going on, before Enter and before any
    // save.
    EXPECT_TRUE(w->isChanged(1));
    // Enter in the name cell of a row whose 用于报销 is "是" keeps i
    enter();
    EXPECT_EQ(cell(1, W::colReimburse), QStringLiteral("是"));
    EXPECT_EQ(g->Col(), W::colDepartment);
    EXPECT_TRUE(w->Command1->isVisible());

    clickCell(1, W::colStart);
    // A date with slashes is accepted; after the save the grid shows it as 2021-03-05.
    type(QStringLiteral("2021/03/05"));
    dlg::DialogScript script;
    enter();  // saves and goes to the input row
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(g->Row(), inputRow());
    EXPECT_EQ(g->Rows(), 5);  // no row added for a row in the middle

    const QSqlRecord rec = stored(QStringLiteral("01"));
    EXPECT_EQ(rec.value(0).toString(), QStringLiteral("教学经费（本科）"));
    EXPECT_EQ(rec.value(1).toInt(), 1);
    // Saving writes the colour along with the edited cells, so a row whose colour was not read
    // correctly would lose it here.
    EXPECT_EQ(rec.value(5).toLongLong(), qint64(kYellow));  // the colour is kept
    EXPECT_EQ(dates::dateFromDb(rec.value(6)), QDate(2021, 3, 5));
    EXPECT_EQ(cell(1, W::colStart), QStringLiteral("2021-03-05"));
    EXPECT_FALSE(w->isChanged(1));

    reopen();
    EXPECT_EQ(cell(1, W::colName), QStringLiteral("教学经费（本科）"));
}

// A refused save says what is missing.
TEST_F(FundCategoriesTest, MissingValuesAndBadDatesAreRefusedAndNothingIsWritten) {
    struct Case {
        const char *name;
        // Runs after open(), because the helpers it calls need the window.
        std::function<void()> prepare;
        QString message;
        int buttons;
        int col;  // where the user is taken
    };
    // The cursor does not go to the missing value in each case. A missing name and a bad date lead
    // to their own cells, but a missing post or department leads to the code cell, as a missing
    // code does.
    const std::vector<Case> cases = {
        {"no code", [this] { typeNewRow("", "名称", "D1", 0); }, "请输入经费类别编号。", dlg::vbOKOnly, W::colCode},
        {"no name", [this] { typeNewRow("10", "", "D1", 0); }, "请输入经费类别名称。", dlg::vbOKOnly, W::colName},
        {"no post",
         [this] {
             clickCell(inputRow(), W::colCode);
             type("10");
             enter();
             type("名称");
             enter();
             pickDepartment("D1");
         },
         "请选择初审岗位。", dlg::vbOKOnly, W::colCode},
        {"no department",
         [this] {
             clickCell(inputRow(), W::colCode);
             type("10");
             enter();
             type("名称");
         },
         "请选择初审部门。", dlg::vbOKOnly, W::colCode},
        {"a start date that is no date",
         [this] {
             typeNewRow("10", "名称", "D1", 0);
             // The thirteenth month makes the text a non-date although its form is right.
             // Everything else in the row is filled in, so the date is the one thing left to
             // refuse.
             clickCell(inputRow(), W::colStart);
             type("2024-13-01");
         },
         "开始日期“2024-13-01”无效，请按“YYYY-MM-DD”输入。", dlg::vbOKOnly | dlg::vbExclamation, W::colStart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.prepare();
        // Taken before the save, so the check below also shows that the refused row kept its
        // place.
        const int r = inputRow();
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->text, c.message);
        EXPECT_EQ(script.last()->buttons, c.buttons);
        EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
        EXPECT_EQ(g->Row(), r);
        EXPECT_EQ(g->Col(), c.col);
        EXPECT_EQ(categoryCount(), 4);
        // A row without an ID is still a new one: correcting it and saving again has to insert it,
        // not update something.
        EXPECT_TRUE(cell(r, W::colId).isEmpty());
        // Closing the window drops the refused row, so the next case starts from a blank input
        // row. The tables need no refill, since nothing was written.
        TearDown();
    }
}

TEST_F(FundCategoriesTest, ADuplicateCodeIsRefusedEvenOfAnEndedCategory) {
    // 04 ended last month and is not in the grid, so comparing with the listed rows would not find
    // it; the refusal has to come from the stored categories.
    for (const QString &code : {QStringLiteral("01"), QStringLiteral("04")}) {
        SCOPED_TRACE(code.toStdString());
        open();
        typeNewRow(code, QStringLiteral("重复"), QStringLiteral("D2"), 0);
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->text, code + QStringLiteral(" 已经存在，请选择新的类别编号"));
        EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
        EXPECT_EQ(categoryCount(), 4);
        // The row stays as typed, with the editor on its code.
        EXPECT_EQ(cell(inputRow(), W::colName), QStringLiteral("重复"));
        EXPECT_EQ(g->Col(), W::colCode);
        EXPECT_TRUE(w->Text1->isVisible());
        TearDown();
    }
}

TEST_F(FundCategoriesTest, ThePostListBelongsToTheRowsOwnDepartment) {
    open();
    clickCell(2, W::colPost);
    EXPECT_EQ(openPostList(), (QStringList{"P21 科研处长[E1 张三]"}));  // P22 has no holder
    clickCell(1, W::colPost);
    EXPECT_EQ(openPostList(), (QStringList{"P11 教务处长[E1 张三]", "P12 教务员[E2 李四]"}));

    // Another department clears the post and lists its own posts.
    clickCell(1, W::colDepartment);
    pickDepartment(QStringLiteral("D2"));
    EXPECT_EQ(cell(1, W::colDepartment), QStringLiteral("D2 科研处"));
    // P11 belongs to D1, so it cannot stay once the row is moved to D2.
    EXPECT_EQ(cell(1, W::colPost), QString());
    EXPECT_EQ(g->Col(), W::colPost);
    EXPECT_EQ(openPostList(), (QStringList{"P21 科研处长[E1 张三]"}));
    {
        dlg::DialogScript script;  // no post: refused
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->text, QStringLiteral("请选择初审岗位。"));
        // The department picked a moment ago is in the grid alone; the refused save left the
        // stored one as it was.
        EXPECT_EQ(stored(QStringLiteral("01")).value(2).toString(), QStringLiteral("D1"));
    }
    clickCell(1, W::colPost);
    openPostList();
    // Index 0 is now P21, because the list follows the department just picked and not the stored
    // one.
    pickPost(0);
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(stored(QStringLiteral("01")).value(2).toString(), QStringLiteral("D2"));
    EXPECT_EQ(stored(QStringLiteral("01")).value(3).toString(), QStringLiteral("P21"));

    // Picking the same department again keeps the pos
    clickCell(1, W::colDepartment);
    pickDepartment(QStringLiteral("D2"));
    EXPECT_EQ(cell(1, W::colPost), QStringLiteral("P21 科研处长"));
}

TEST_F(FundCategoriesTest, AStoredPostOfAnotherDepartmentIsNotSavedAgain) {
    // Written past the window, since picking through its own lists could not pair D2 with a post
    // of D1.
    db().exec(QStringLiteral("UPDATE 经费类别设置 SET 经费审批岗位 = 'P11' WHERE 经费类别编号 = '02'"));
    open();
    clickCell(2, W::colName);
    // The edit touches the name alone, yet the save checks the whole row and takes the user to the
    // post cell.
    type(QStringLiteral("科研经费二"));
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QStringLiteral("初审岗位“P11 教务处长”不属于初审部门“D2 科研处”，请重新选择初审岗位。"));
    EXPECT_EQ(g->Col(), W::colPost);
    EXPECT_EQ(stored(QStringLiteral("02")).value(0).toString(), QStringLiteral("科研经费"));
}

TEST_F(FundCategoriesTest, ARowWithoutAColourStoresNone) {
    open();
    // One script covers the three saves, so the check for an empty record below speaks for each of
    // them.
    dlg::DialogScript script;
    // A saved row without a colour (stored as 0 by older versions) keeps none.
    clickCell(2, W::colNote);
    type(QStringLiteral("说明"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // A new row saved from the button, never given a colour.
    typeNewRow(QStringLiteral("11"), QStringLiteral("无色经费"), QStringLiteral("D2"), 0);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // A new row taken through the palette without choosing a swatch.
    typeNewRow(QStringLiteral("12"), QStringLiteral("预览经费"), QStringLiteral("D2"), 0);
    clickCell(inputRow(), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // The panel shows the window background for a row without a colour. Accepting it must store
    // NULL and not that system colour.
    EXPECT_EQ(w->previewColour(), vbWindowBackground);
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();

    for (const char *code : {"02", "11", "12"}) {
        SCOPED_TRACE(code);
        const QSqlRecord rec = stored(QString::fromLatin1(code));
        // An empty record would also answer NULL for the colour, so without this check a row that
        // was not saved at all would pass.
        ASSERT_FALSE(rec.isEmpty());
        EXPECT_TRUE(rec.value(5).isNull());
    }
    EXPECT_EQ(stored(QStringLiteral("02")).value(4).toString(), QStringLiteral("说明"));
    reopen();
    EXPECT_EQ(w->rowColour(rowOf(QStringLiteral("11"))), std::nullopt);

    // What every reader of 底色 takes for "no colour".
    EXPECT_EQ(cat::colourFromDb(QVariant()), std::nullopt);
    EXPECT_EQ(cat::colourFromDb(0), std::nullopt);
    // 0x80000005 is vbWindowBackground, 2147483653 as an unsigned number. Read as a signed 32-bit
    // integer it is 2147483653 - 4294967296 = -2147483643, so both forms have to be recognised.
    EXPECT_EQ(cat::colourFromDb(qint64(0x80000005)), std::nullopt);
    EXPECT_EQ(cat::colourFromDb(-2147483643), std::nullopt);  // the same, read back as a signed integer
    EXPECT_EQ(cat::colourFromDb(11861758), std::optional<OleColorValue>(kYellow));
    EXPECT_TRUE(cat::colourToDb(std::nullopt).isNull());
}

// The colour panel starts from the row's own colour and the department
// panel from the row's own department: never what the last row was given.
TEST_F(FundCategoriesTest, ThePanelsOpenOnTheRowsOwnValues) {
    open();
    dlg::DialogScript script;
    // ▼ 确定 on the yellow row keeps it yellow.
    clickCell(rowOf(QStringLiteral("01")), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(w->previewColour(), kYellow);
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    EXPECT_EQ(cat::colourFromDb(stored(QStringLiteral("01")).value(5)), std::optional<OleColorValue>(kYellow));
    // A pick for row 01 is not row 02's.
    clickCell(rowOf(QStringLiteral("01")), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Label2[4], Qt::LeftButton);
    const OleColorValue picked = w->previewColour();
    // If the pick equalled the colour the row had before, the checks below would prove nothing.
    ASSERT_NE(picked, kYellow);
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    clickCell(rowOf(QStringLiteral("02")), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(w->previewColour(), vbWindowBackground);
    // Accepts the panel on row 02 without a pick: the row must stay without a colour, even though
    // row 01 was given one just before.
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    EXPECT_EQ(cat::colourFromDb(stored(QStringLiteral("01")).value(5)), std::optional<OleColorValue>(picked));
    EXPECT_EQ(cat::colourFromDb(stored(QStringLiteral("02")).value(5)), std::nullopt);
    EXPECT_FALSE(w->rowColour(rowOf(QStringLiteral("02"))).has_value());

    clickCell(rowOf(QStringLiteral("01")), W::colDepartment);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_NE(w->TreeView1->SelectedItem(), nullptr);
    EXPECT_EQ(w->TreeView1->SelectedItem()->Key(), QStringLiteral("$D1"));
    // The panel over row 01 was not accepted with Command6, so this also shows that opening it for
    // another row selects afresh.
    clickCell(rowOf(QStringLiteral("02")), W::colDepartment);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_NE(w->TreeView1->SelectedItem(), nullptr);
    EXPECT_EQ(w->TreeView1->SelectedItem()->Key(), QStringLiteral("$D2"));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
}

// A panel writes the row it was opened over, and the cell editor the cell
// it lies on, whatever the grid's current row became meanwhile.
TEST_F(FundCategoriesTest, APanelWritesTheRowItWasOpenedOver) {
    open();
    dlg::DialogScript script;
    clickCell(rowOf(QStringLiteral("01")), W::colColour);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Label2[4], Qt::LeftButton);
    const OleColorValue picked = w->previewColour();
    // Moves the grid's current row to 02 while the colour panel opened over 01 is still waiting
    // for its answer.
    test::arrowInGrid(g, Qt::Key_Down);
    ASSERT_EQ(g->Row(), rowOf(QStringLiteral("02")));
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    // The stored rows and the grid are both checked: a colour put on the wrong grid row would
    // reach the database with that row's next save.
    EXPECT_EQ(cat::colourFromDb(stored(QStringLiteral("01")).value(5)), std::optional<OleColorValue>(picked));
    EXPECT_EQ(cat::colourFromDb(stored(QStringLiteral("02")).value(5)), std::nullopt);
    EXPECT_FALSE(w->rowColour(rowOf(QStringLiteral("02"))).has_value());

    clickCell(rowOf(QStringLiteral("01")), W::colNote);
    // A press whose release falls elsewhere is not a full click on row 02. The editor still lies
    // on the note of row 01, so the text typed next belongs to that row.
    test::pressCellReleaseOutside(g, rowOf(QStringLiteral("02")), W::colNote);
    type(QStringLiteral("甲的说明"));
    EXPECT_EQ(cell(rowOf(QStringLiteral("01")), W::colNote), QStringLiteral("甲的说明"));
    EXPECT_TRUE(cell(rowOf(QStringLiteral("02")), W::colNote).isEmpty());
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
}

// Another workstation's change landing just after the window's own save is
// not taken for the window's: 确定 again with nothing typed meets it.
TEST_F(FundCategoriesTest, ItsOwnSaveIsWhatTheWindowKeeps) {
    open();
    // A second connection to the same database plays the other workstation.
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    dlg::DialogScript script;
    clickCell(rowOf(QStringLiteral("02")), W::colNote);
    type(QStringLiteral("本站的说明"));
    {
        // The other change lands directly after the window's commit. A window that read the row
        // again at that point and kept the result as its own would take over the foreign name
        // unnoticed.
        test::AfterNextCommit after([&] {
            other.exec(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = '别处改的' WHERE 经费类别编号 = '02'"));
        });
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        // Without this the test could pass although the other change was not made at the critical
        // moment.
        ASSERT_EQ(after.ran(), 1);
    }
    clickCell(rowOf(QStringLiteral("02")), W::colNote);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.lastText().contains(QStringLiteral("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(QStringLiteral("02")).value(0).toString(), QStringLiteral("别处改的"));
    // The first save had gone through before the other change, so its note stands beside the
    // foreign name; the second save wrote nothing.
    EXPECT_EQ(stored(QStringLiteral("02")).value(4).toString(), QStringLiteral("本站的说明"));
}

// 确定 saves the current row by itself: typing in other rows stays in the
// grid, unsaved, until that row is saved in turn.
TEST_F(FundCategoriesTest, OkSavesTheCurrentRowOnly) {
    open();
    clickCell(1, W::colName);
    type(QStringLiteral("教学经费甲"));
    clickCell(2, W::colName);
    type(QStringLiteral("科研经费乙"));
    // This click also turns the flag of row 2 from 否 to 是, which the later save must store as 1.
    clickCell(2, W::colReimburse);
    {
        // The ID from the hidden column limits the forced failure to updates of category 02.
        const qint64 id2 = cell(2, W::colId).toLongLong();
        test::FailingWrite fail(QStringLiteral("经费类别设置"), QStringLiteral("UPDATE"),
                                QStringLiteral("OLD.ID = %1").arg(id2));
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.last()->text.startsWith(QStringLiteral("错误号："))) << script.lastText().toStdString();
        EXPECT_EQ(stored(QStringLiteral("02")).value(0).toString(), QStringLiteral("科研经费"));
        EXPECT_EQ(cell(2, W::colName), QStringLiteral("科研经费乙"));  // the typing stays in the grid
        // After a failed write the row still counts as changed, so the user can save again without
        // retyping.
        EXPECT_TRUE(w->isChanged(2));
    }
    // The forced failure ended with the block above, so the same row can now be saved as it
    // stands.
    clickCell(2, W::colNote);
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(stored(QStringLiteral("02")).value(0).toString(), QStringLiteral("科研经费乙"));
    EXPECT_EQ(stored(QStringLiteral("02")).value(1).toInt(), 1);
    EXPECT_FALSE(w->isChanged(2));
    // Row 01 was not the current row: not saved, still typed.
    EXPECT_EQ(stored(QStringLiteral("01")).value(0).toString(), QStringLiteral("教学经费"));
    EXPECT_EQ(cell(1, W::colName), QStringLiteral("教学经费甲"));
    EXPECT_TRUE(w->isChanged(1));

    // Clicking a cell of row 1 makes it the current row, and its name typed much earlier is saved
    // now.
    clickCell(1, W::colNote);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(stored(QStringLiteral("01")).value(0).toString(), QStringLiteral("教学经费甲"));
    EXPECT_FALSE(w->isChanged(1));
}

TEST_F(FundCategoriesTest, ARowEndedByAnotherUserIsNotOverwritten) {
    open();
    clickCell(1, W::colName);
    type(QStringLiteral("改名"));
    // The change comes after the window has read the row. Two months back also puts the category
    // among the ended ones, so the reload drops it and 02 moves up to row 1.
    db().exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE 经费类别编号 = '01'"),
              {QDate::currentDate().addMonths(-2)});
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QStringLiteral("经费类别“01”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(stored(QStringLiteral("01")).value(0).toString(), QStringLiteral("教学经费"));
    EXPECT_EQ(rowOf(QStringLiteral("01")), -1);  // no longer listed
    EXPECT_EQ(rowOf(QStringLiteral("02")), 1);
}

// An update names the row as it was read: a change another workstation made
// since is never overwritten; the user is told and the row is read again,
// after which it saves as usual.
TEST_F(FundCategoriesTest, ARowChangedByAnotherWorkstationSinceItWasReadIsNotOverwritten) {
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    struct Case {
        const char *what;
        const char *change;  // on the other workstation, for category 01
        QVariantList values;
        int col;
        QString shown;  // column col after the reload
    };
    // Each case changes a single column, so a save that forgot to compare that column would fail
    // in exactly one named case.
    const Case cases[] = {
        {"name", "经费类别名称 = ?", {QStringLiteral("他人改名")}, W::colName, QStringLiteral("他人改名")},
        {"flag", "用于报销 = ?", {0}, W::colReimburse, QStringLiteral("否")},
        {"note", "说明 = ?", {QStringLiteral("他人说明")}, W::colNote, QStringLiteral("他人说明")},
        {"post", "经费审批岗位 = ?", {QStringLiteral("P12")}, W::colPost, QStringLiteral("P12 教务员")},
        {"start", "开始日期 = ?", {QDate(2019, 9, 1)}, W::colStart, QStringLiteral("2019-09-01")},
        {"colour", "底色 = ?", {int(kCyan)}, W::colNote, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        clickCell(1, W::colNote);
        type(QStringLiteral("我的说明"));
        // The other change falls between the typing and the save, when the window still holds the
        // row as it read it on opening.
        other.exec(QStringLiteral("UPDATE 经费类别设置 SET %1 WHERE 经费类别编号 = '01'").arg(QString::fromUtf8(c.change)),
                   c.values);
        // The record is kept whole, so the comparison after the refused save would notice a write
        // to any of the columns that stored() reads.
        const QSqlRecord theirs = stored(QStringLiteral("01"));
        {
            dlg::DialogScript script;
            QTest::mouseClick(w->Command2, Qt::LeftButton);
            ASSERT_EQ(script.asked().size(), 1u);
            EXPECT_EQ(script.last()->text, QStringLiteral("经费类别“01”已被其他用户修改或删除，数据将重新读取。"));
        }
        EXPECT_EQ(stored(QStringLiteral("01")), theirs);  // nothing of ours written
        ASSERT_EQ(rowOf(QStringLiteral("01")), 1);
        // The colour is not a cell text, so that case has a null string here and skips the
        // comparison; an empty but not null string would be compared.
        if (!c.shown.isNull()) {
            EXPECT_EQ(cell(1, c.col), c.shown);
        }
        EXPECT_NE(cell(1, W::colNote), QStringLiteral("我的说明"));
        EXPECT_FALSE(w->isChanged(1));
        {
            // 确定 again with nothing typed writes nothing of the row as read before.
            dlg::DialogScript script;
            QTest::mouseClick(w->Command2, Qt::LeftButton);
            EXPECT_EQ(stored(QStringLiteral("01")), theirs);
        }

        // Read again, the row saves.
        clickCell(1, W::colNote);
        type(QStringLiteral("我的说明"));
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        EXPECT_EQ(stored(QStringLiteral("01")).value(4).toString(), QStringLiteral("我的说明"));
        // And again: the window starts from what it wrote.
        clickCell(1, W::colName);
        type(QStringLiteral("再改"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        EXPECT_EQ(stored(QStringLiteral("01")).value(0).toString(), QStringLiteral("再改"));
        TearDown();
        // By now the other workstation and the window have both written category 01, so the
        // starting rows are restored before the next case opens the window.
        SetUp();
    }
}

TEST_F(FundCategoriesTest, DeleteRemovesAnUnusedCategoryOnly) {
    // This budget row refers to category 01 and is what stops its deletion.
    db().exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 经费类别) VALUES ('JH-2024', '01')"));
    open();
    clickCell(1, W::colName);
    {
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        // The question comes first and is answered with Yes; the refusal follows as a second
        // dialog, so the check for use is made after the user has confirmed.
        ASSERT_EQ(script.asked().size(), 2u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("确定要删除经费类别“01 教学经费”吗？"));
        EXPECT_EQ(script.last()->text,
                  QStringLiteral("经费类别“01 教学经费”已在预算计划、额度计划、课题划拨或报销单中使用，不能删除。"));
        EXPECT_EQ(categoryCount(), 4);
    }
    clickCell(2, W::colNote);
    {
        dlg::DialogScript script;
        // No leaves the category stored and the cursor on its row, so the next click on the button
        // asks about 02 again.
        script.answer(dlg::vbNo);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        EXPECT_EQ(categoryCount(), 4);
    }
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(stored(QStringLiteral("02")).isEmpty());
    EXPECT_EQ(rowOf(QStringLiteral("02")), -1);
    // 03 moves up from row 3 to row 2 and takes the number 2.
    EXPECT_EQ(cell(2, W::colCode), QStringLiteral("03"));
    EXPECT_EQ(cell(2, W::colNo), QStringLiteral("2"));  // renumbered
    EXPECT_EQ(g->Row(), inputRow());
}

// Typed changes that are not saved are dropped without a question.
TEST_F(FundCategoriesTest, ClosingAsksNothing) {
    open();
    clickCell(1, W::colNote);
    type(QStringLiteral("未保存"));
    // No answer is queued, because none should be asked for.
    dlg::DialogScript script;
    QTest::mouseClick(w->Command5, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_FALSE(isFormLoaded<W>());
    // The note was NULL at the start and still is: the typed text went with the window.
    EXPECT_TRUE(stored(QStringLiteral("01")).value(4).isNull());
}

}  // namespace
