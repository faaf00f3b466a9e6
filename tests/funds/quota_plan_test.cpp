// The quota plan window driven as a user meets it: clicks on grids, trees
// and lists, typed amounts, message boxes answered by a script, a real
// database and a second connection playing another workstation.
#include "funds/QuotaPlanData.h"
#include "funds/QuotaPlanWindow.h"
#include "funds/WindowDriving.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"
#include "support/LockedSpan.h"
#include "support/AfterCommit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include "support/GridMoves.h"

using namespace funds;

namespace {

// Decodes the UTF-8 literals of this source into QString, so Chinese captions, SQL and table names
// compare as Unicode text whatever the workstation's locale is.
QString s(const char *text) { return QString::fromUtf8(text); }

// The organisation and the budget are built once for the suite and shared; what SetUp empties
// before each test is the three plan tables. A test that adds categories, items or budget lines
// should therefore use codes the other tests do not count on.
class QuotaPlan : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(s("D1"), s("教务处"));
        org.department(s("D2"), s("计算机学院"), s("D1"));
        org.department(s("D3"), s("财务处"));
        // 3001 is the user SetUp starts the session as, so the text given here for that employee
        // is the same one handed to startSessionAs there. The other three serve as people in plans
        // and do not log in.
        for (const auto &[no, name] : {std::pair{"2001", "张三"}, {"2002", "李四"}, {"2003", "王五"}, {"3001", "赵六"}})
            org.employee(s(no), s(name), no == std::string("3001") ? s("x") : QString());
        org.post(s("P11"), s("教务处长"), s("D1"), s("2001"));
        org.post(s("P12"), s("教务干事"), s("D1"), s("2002"));
        org.post(s("P13"), s("教务秘书"), s("D1"));
        org.post(s("P14"), s("教研员"), s("D1"), s("2001"));  // a second post of 2001
        org.post(s("P21"), s("院长"), s("D2"), s("2003"));
        org.post(s("P31"), s("财务处长"), s("D3"), s("3001"));
        org.post(s("P32"), s("原会计"), s("D3"));  // ended long ago: no step picker offers it
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P32'"), {QDate(2020, 6, 30)});
        // The finance office's head keeps the plans.
        org.assign(s("3001"), s("P31"), true);
        // The right to the window hangs on the post, not on the person: 3001 is assigned P31, P31
        // is granted GED, and GED carries the privilege on 额度计划信息. Breaking one of the three links
        // leaves the session without it.
        org.grant(s("GED"), s("P31"));
        org.privilege(s("GED"), s("额度计划信息"), true);
        for (const auto &[code, name] : {std::pair{"01", "教学经费"}, {"02", "行政经费"}})
            db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES (?, ?, ?)"),
                      {s(code), s(name), QDate(2015, 1, 1)});
        for (const auto &[code, name] : {std::pair{"5010201", "办公费"}, {"5010203", "差旅费"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
        const int y = QDate::currentDate().year();
        const QString annual = plan::annualPlanNumber(y);
        // Only the current year gets an annual plan, and it carries a completion date. Tests use
        // year - 1 as the year without a budget, so a plan added here for that year would turn
        // their refusals into saves.
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"), {annual, y, QDate(y, 1, 2)});
        // Category 01 holds both items and 02 holds only 5010203. That makes 02 with 5010201 a
        // pair outside the budget, and it lets a test tell the two categories' item lists apart by
        // their length.
        for (const auto &[cat, catName, item, itemName] :
             {std::tuple{"01", "教学经费", "5010201", "办公费"}, {"01", "教学经费", "5010203", "差旅费"},
              {"02", "行政经费", "5010203", "差旅费"}})
            db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称) VALUES (?, ?, ?, ?, ?)"),
                      {annual, s(cat), s(catName), s(item), s(itemName)});
    }

    void SetUp() override {
        // Plan numbers are made from what is stored, so with these tables empty the first plan a
        // test saves becomes ED-00000001, which several tests expect by name.
        clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
        test::startSessionAs(db(), s("3001"), s("x"));
        year = QDate::currentDate().year();
    }

    void TearDown() override {
        core::endSession();
        for (Form *f : Form::loadedForms())
            f->Unload();
        // Unloaded windows may be waiting for deferred deletion, and no event loop runs between
        // tests to carry it out. Asking for this one event type deletes them now, so no window of
        // one test lives on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static frm额度计划信息 *openWindow() {
        frm额度计划信息 *f = form<frm额度计划信息>();
        f->Show();
        // Clicks are aimed at coordinates, so the pending show and layout events have to be
        // handled before a test asks a grid or tree where its cells and nodes are.
        QApplication::processEvents();
        return f;
    }

    static void click(QWidget *w) {
        // A hidden or disabled button would swallow the click and the test would fail later at a
        // puzzling place. The assertion leaves only this helper: the calling test records a fatal
        // failure but runs on.
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }

    static void clickCell(FlexGrid *g, int r, int c) {
        // The grid gives positions and heights in twips, and tw turns them into viewport pixels.
        // The click lands 5 pixels inside the column and halfway down the row; a row of 300 twips,
        // at 15 to the pixel, is hit 10 pixels below its top. Nothing is scrolled here, so the
        // cell must already be in view.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(c)) + 5, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }

    static void clickNode(TreeView *t, const QString &key) {
        Node *n = t->Nodes().Item(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        // An item under a collapsed parent has no valid rectangle, so the node is brought into
        // view before its centre is computed. Without this the click on a nested department such
        // as D2 could land on nothing.
        n->EnsureVisible();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(n->item()).center());
    }

    static void clickItem(ListBox *l, const QString &prefix) {
        for (int i = 0; i < l->ListCount(); ++i) {
            // The first entry with the prefix wins. Entries begin with their code, so a test can
            // name P11 without knowing the post's title or the holder shown behind it.
            if (l->List(i).startsWith(prefix)) {
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
                return;
            }
        }
        FAIL() << "no item " << prefix.toStdString();
    }

    static QStringList items(const ListBox *l) {
        QStringList out;
        for (int i = 0; i < l->ListCount(); ++i)
            out << l->List(i);
        return out;
    }

    static void chooseCategoryAndItem(frm额度计划信息 *f, const char *category, const char *item) {
        click(f->Command6);
        for (int i = 1; i <= f->TreeView1->Nodes().Count(); ++i) {
            // The blank after the code keeps 01 from matching a longer code that begins with 01.
            // The tree is searched by its text because a node's key also contains the category's
            // name. The category comes before the item, since the item list is filled from the
            // category chosen.
            if (f->TreeView1->Nodes().Item(i)->Text().startsWith(s(category) + QLatin1Char(' ')))
                clickNode(f->TreeView1, f->TreeView1->Nodes().Item(i)->Key());
        }
        click(f->Command7);
        clickItem(f->List1, s(item));
    }

    // Ticks every employee of a department and adds them.
    static void addStaff(frm额度计划信息 *f, const char *department) {
        // A department's node has the key $ followed by its code. Choosing one lists the people of
        // that department's own posts and not those below it: D1 gives 2001 and 2002, while 2003
        // comes only with D2, although D2 hangs under D1.
        clickNode(f->TreeView2, s("$") + s(department));
        click(f->Command12[0]);
        click(f->Command10);
    }

    // Types an amount into the box over a row's allowance and presses Enter.
    static void typeAllowance(frm额度计划信息 *f, int row, const QString &keys) {
        f->TabStrip1->setSelectedIndex(1);
        // Clicking the name column of a row opens the amount box for that row's allowance. The tab
        // has to be in front first, as a grid on a hidden tab receives no click.
        clickCell(f->MSFlexGrid2, row, frm额度计划信息::allowName);
        ASSERT_TRUE(f->Text2->isVisible());
        // A single Backspace is enough because the box opens with its whole text selected. With
        // empty keys this leaves an empty box, which is how the refusal of an empty amount is
        // tested.
        QTest::keyClick(f->Text2, Qt::Key_Backspace);
        QTest::keyClicks(f->Text2, keys);
        QTest::keyClick(f->Text2, Qt::Key_Return);
    }

    static void showStepTab(frm额度计划信息 *f) { f->TabStrip1->setSelectedIndex(2); }

    // Enters a step on the input row (or changes a step row) through the pickers.
    static void chooseStep(frm额度计划信息 *f, int row, const char *department, const char *post) {
        showStepTab(f);
        // The department goes first because the post picker offers the posts of the row's own
        // department. Row may be the input row, the last one, which becomes a real step once a
        // post is chosen, or an existing step, whose post is emptied when its department changes.
        clickCell(f->MSFlexGrid3, row, frm额度计划信息::stepDepartment);
        click(f->Command15);
        clickNode(f->TreeView3, s("$") + s(department));
        // A null post stops after the department, which leaves an input row that is not yet a step
        // or an existing step without its post.
        if (!post)
            return;
        clickCell(f->MSFlexGrid3, row, frm额度计划信息::stepPost);
        click(f->Command16);
        clickItem(f->List3, s(post));
    }

    // A complete new plan in the panel: two employees of D1 at 100, one step.
    static void fillNewPlan(frm额度计划信息 *f, const char *name = "教师办公定额") {
        click(f->Command1);
        f->Text4->setText(s(name));
        chooseCategoryAndItem(f, "01", "5010201");
        addStaff(f, "D1");
        // Typing into row 1 is enough for both employees: a new plan starts with one amount for
        // all ticked, so 100 reaches 2001 and 2002 and the total is 200.00.
        typeAllowance(f, 1, s("100"));
        chooseStep(f, 1, "D1", "P11");
    }

    static void clickListRow(frm额度计划信息 *f, const QString &number) {
        // Row 0 is the heading. Rows are found by plan number because a saved, deleted or reloaded
        // list can move a plan to another row.
        for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r) {
            if (f->MSFlexGrid1->TextMatrix(r, frm额度计划信息::listNumber) == number) {
                clickCell(f->MSFlexGrid1, r, frm额度计划信息::listName);
                return;
            }
        }
        FAIL() << "no list row " << number.toStdString();
    }

    // A stored plan as another workstation wrote it.
    static QString insertPlan(int n, const char *name, int planYear, const QDate &started = {}, const QDate &end = {}) {
        const QString number = quotaPlanNumber(n);
        // The parameters and the columns stand in a different order: end is bound to 终止日期 and
        // started to 拨付日期, the date that marks a plan as being carried out. A date left out is
        // stored as NULL. The total of 300 has to agree with the three allowances of 100 written
        // below.
        db().exec(s("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 额度计划, 开始日期, 终止日期, 拨付日期, 流水号) "
                    "VALUES (?, ?, ?, '01', '5010201', 300, ?, ?, ?, ?)"),
                  {number, s(name), QString::number(planYear), QDate(planYear, 1, 1), db::orNull(end),
                   db::orNull(started), n});
        for (const auto &[no, nm] : {std::pair{"2001", "张三"}, {"2002", "李四"}, {"2003", "王五"}})
            db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, ?, ?, 100)"), {number, s(no), s(nm)});
        // Counts the steps from 1, so every inserted plan has P11, P21 and P31 as steps 1, 2 and
        // 3, each from another department. Tests address these rows by position.
        int order = 0;
        for (const auto &[dept, post] : {std::pair{"D1", "P11"}, {"D2", "P21"}, {"D3", "P31"}})
            db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"),
                      {number, ++order, s(dept), s(post)});
        return number;
    }

    // Everything stored of a plan, for comparing before and after.
    static QStringList stored(const QString &number) {
        // The header comes first, then the allowances by employee number, then the steps in order.
        // A plan from insertPlan gives seven entries, beginning with its name and 300.00, so
        // value(0) is the header and mid(4) the steps. If only the header is deleted the six other
        // rows still show; an empty list means nothing of the plan is left.
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 名称, 额度计划, 拨付日期 FROM 额度计划 WHERE 编号 = ?"), {number}))
            out << r.value(0).toString() + QLatin1Char(' ') + Money::fromVariant(r.value(1)).toPlain() +
                       (r.value(2).isNull() ? QString() : s(" started"));
        for (const QSqlRecord &r :
             db().rows(s("SELECT 工号, 姓名, 额度 FROM 额度计划详细 WHERE 编号 = ? ORDER BY 工号"), {number}))
            out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') +
                       Money::fromVariant(r.value(2)).toPlain();
        for (const QSqlRecord &r :
             db().rows(s("SELECT 序, 部门, 岗位 FROM 额度报销审批路径设置 WHERE 编号 = ? ORDER BY 序"), {number}))
            out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') +
                       r.value(2).toString();
        return out;
    }

    static QStringList gridColumn(FlexGrid *g, int col) { return drive::gridColumn(g, col); }

    int year = 0;
};

// A list of a thousand plans shows its row numbers whole, and the notes
// column still takes what the others leave of the grid.
TEST_F(QuotaPlan, RowNumbersOfAThousandPlansShowWholeAndTheNotesTakeTheRest) {
    {
        // One transaction spares a commit for each of the thousand inserts. It is committed before
        // the window opens, so the window's first fill reads all the rows.
        db::Transaction t(db());
        for (int n = 1; n <= 1000; ++n)
            db().exec(s("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 额度计划, 开始日期, 流水号) "
                        "VALUES (?, ?, ?, '01', '5010201', 300, ?, ?)"),
                      {quotaPlanNumber(n), s("定额"), QString::number(year), QDate(year, 1, 1), n});
        t.commit();
    }
    frm额度计划信息 *f = openWindow();
    FlexGrid *g = f->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 1001);
    ASSERT_EQ(g->TextMatrix(1000, frm额度计划信息::listNo), s("1000"));
    // The column width is in twips, so it is divided by 15 to compare it with the pixels the font
    // needs for four digits plus 6 pixels of room.
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(s("1000")) + 6, g->ColWidth(frm额度计划信息::listNo) / 15);
    int widths = 0;
    for (int c = 0; c < g->Cols(); ++c)
        widths += g->ColWidth(c);
    // The sum is fixed at the grid's width less 360 twips, 24 pixels. Whatever the number column
    // gains for its fourth digit must come off the notes column, or the total would drift from
    // this value.
    EXPECT_EQ(widths, toTwips(g->width()) - 360);
}

TEST_F(QuotaPlan, ANewPlanIsSavedWholeAndASecondConfirmUpdatesIt) {
    // The script collects the text of every message box and answers it, so no test waits for a
    // hand. An empty list of texts after 确定 therefore shows that no check objected, and the last
    // text is printed if one did.
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    fillNewPlan(f);
    EXPECT_EQ(f->Label1[13]->text(), s("<编号保存时自动生成>"));
    EXPECT_EQ(f->Label1[5]->text(), s("额度计划在%1年度预算中列支").arg(year));
    // 2001 holds two posts in D1: listed twice, added once.
    EXPECT_EQ(items(f->List2), (QStringList{s("2001 张三"), s("2001 张三"), s("2002 李四")}));
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowEmployee), (QStringList{s("2001"), s("2002")}));
    EXPECT_EQ(f->Label1[12]->text(), s("200.00"));
    // Choosing a post on the input row appends a fresh input row, made current.
    EXPECT_EQ(f->MSFlexGrid3->Rows(), 3);
    EXPECT_EQ(f->MSFlexGrid3->Row(), 2);
    EXPECT_TRUE(f->Command15->isVisible());

    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    const QString number = s("ED-00000001");
    EXPECT_EQ(f->Label1[13]->text(), number);
    // Four entries are a whole new plan: the header with its total, two allowances and one step.
    // The input row left at the end of the step grid is not stored as a step.
    EXPECT_EQ(stored(number),
              (QStringList{s("教师办公定额 200.00"), s("2001 张三 100.00"), s("2002 李四 100.00"), s("1 D1 P11")}));
    // Reads the header columns that the stored helper leaves out. The year and the start date were
    // not typed, so they show the defaults, while an empty note and an empty end must arrive as
    // NULL and not as empty text.
    const auto h = db().rows(s("SELECT 年份, 经费类别, 经费科目, 说明, 终止日期, 流水号, CzyDH, 开始日期 FROM 额度计划"));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].value(0).toString(), QString::number(year));
    EXPECT_EQ(h[0].value(1).toString(), s("01"));
    EXPECT_EQ(h[0].value(2).toString(), s("5010201"));
    EXPECT_TRUE(h[0].value(3).isNull());
    EXPECT_TRUE(h[0].value(4).isNull());
    EXPECT_EQ(h[0].value(5).toInt(), 1);
    EXPECT_EQ(h[0].value(6).toString(), s("3001"));
    EXPECT_EQ(dates::dateFromDb(h[0].value(7)), QDate::currentDate());
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listNumber), number);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listTotal), s("200.00"));
    EXPECT_FALSE(f->MSFlexGrid2->TextMatrix(1, frm额度计划信息::allowId).isEmpty());  // reloaded with keys
    EXPECT_TRUE(f->Picture2->isVisible());

    f->Text4->setText(s("教师办公定额（修订）"));
    // The panel stayed open after the save and one amount for all is still ticked, so 150.5 typed
    // in row 1 goes to both employees and the total becomes 2 x 150.50 = 301.00.
    typeAllowance(f, 1, s("150.5"));
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    // The second confirm must find the plan by the number the first one gave it; if the panel
    // still took it for a new plan, there would be two rows here.
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 额度计划")).toInt(), 1);
    EXPECT_EQ(stored(number), (QStringList{s("教师办公定额（修订） 301.00"), s("2001 张三 150.50"),
                                           s("2002 李四 150.50"), s("1 D1 P11")}));
}

TEST_F(QuotaPlan, TheChecksOfConfirmRunInTheirOrder) {
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    click(f->Command1);
    // Clears the script before each click, so the comparison demands exactly one message: the
    // first failing check speaks and the later ones stay silent. Each step of the test mends just
    // the input named last, which is what proves the order of the checks.
    const auto confirmSays = [&](const char *message) {
        script.clear();
        click(f->Command8);
        EXPECT_EQ(script.texts(), QStringList{s(message)});
    };
    confirmSays("请输入额度计划名称");
    f->Text4->setText(s("定额"));
    // Well formed but with a month 13, so the check has to test the calendar and not just the
    // shape of the text.
    f->Text5->setText(s("2026-13-01"));
    confirmSays("开始日期非法");
    f->Text5->setText(s("2026-02-01"));
    f->Text6->setText(s("明年"));
    confirmSays("终止日期非法");
    // An empty end date is allowed and means a plan without an end, so the next complaint is
    // already the one about the category.
    f->Text6->clear();
    confirmSays("请输入经费类别");
    click(f->Command6);
    clickNode(f->TreeView1, s("L01 教学经费"));
    confirmSays("请输入经费科目");
    click(f->Command7);
    clickItem(f->List1, s("5010203"));
    // D2 adds 2003 with 0.00, the amount box being still untouched. There is an employee but the
    // total is zero, and that is what the next message is about.
    addStaff(f, "D2");
    confirmSays("请确定每个教职员工的报销额度");
    typeAllowance(f, 1, s("-50"));  // a negative total passes
    confirmSays("请确定报销审批环节");
    chooseStep(f, 1, "D3", nullptr);  // a department alone on the input row is no step
    confirmSays("请确定报销审批环节");
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    click(f->Command16);
    clickItem(f->List3, s("P31"));
    // Choosing P31 has just made row 1 a real step and added a new input row below it. Moving row
    // 1 to D1 now empties its post, so the plan has an incomplete step and not, as before, no step
    // at all. That is why the message differs from the one above.
    chooseStep(f, 1, "D1", nullptr);  // another department empties the step's post
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, frm额度计划信息::stepPost), QString());
    confirmSays("审批环节数据不完整，请修改后再按[确定]按钮");
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 额度计划")).toInt(), 0);
}

TEST_F(QuotaPlan, AllowancesOneForAllAndOneEachAddUpExactly) {
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    click(f->Command1);
    // Ticked means one amount for all: an amount typed in any row is written to every row, and
    // employees added later start with it. The first half of the test relies on this default.
    ASSERT_EQ(f->Check2->Value(), vbChecked);
    addStaff(f, "D1");
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowAmount), (QStringList{s("0.00"), s("0.00")}));
    typeAllowance(f, 2, s("333.33"));
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowAmount), (QStringList{s("333.33"), s("333.33")}));
    addStaff(f, "D2");  // takes the amount box's amount
    // Three employees at 333.33 make 999.99 to the cent; the sum must not pick up rounding on the
    // way.
    EXPECT_EQ(f->Label1[12]->text(), s("999.99"));
    addStaff(f, "D1");  // nobody twice
    // The heading and three employees. Adding D1 again finds 2001 and 2002 already in the grid and
    // leaves them out without a message.
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);

    // Unticked, an amount belongs to its own row. The total then becomes 333.33 + 0.01 + 333.33 =
    // 666.67.
    f->Check2->setValue(vbUnchecked);
    typeAllowance(f, 2, s("0.01"));
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowAmount),
              (QStringList{s("333.33"), s("0.01"), s("333.33")}));
    EXPECT_EQ(f->Label1[12]->text(), s("666.67"));
    addStaff(f, "D3");
    // With one amount for each, a newly added employee starts at 0.00 and does not take over the
    // amount last typed in the box.
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(4, frm额度计划信息::allowAmount), s("0.00"));
    typeAllowance(f, 4, s("1234567.89"));
    // 666.67 + 1,234,567.89 = 1,235,234.56. The large amount also shows that the label groups
    // thousands while the cents stay exact.
    EXPECT_EQ(f->Label1[12]->text(), s("1,235,234.56"));
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(QuotaPlan, AllowanceAmountsThatAreNoAmountsAreRefusedAtEntry) {
    frm额度计划信息 *f = openWindow();
    click(f->Command1);
    addStaff(f, "D2");
    typeAllowance(f, 1, s("12.5"));
    // A sign alone, a point alone, a sign in the middle, nothing at all, and two amounts with
    // three decimals. The last two are refused and not rounded, and the previous 12.50 stays in
    // the grid and in the total.
    for (const char *typed : {"-", ".", "1-2", "", "1.234", "10.005"}) {
        SCOPED_TRACE(typed);
        dlg::DialogScript script;
        typeAllowance(f, 1, s(typed));
        ASSERT_EQ(script.texts().size(), 1);
        EXPECT_TRUE(script.lastText().contains(s("不是有效的金额")));
        EXPECT_EQ(f->MSFlexGrid2->TextMatrix(1, frm额度计划信息::allowAmount), s("12.50"));
        EXPECT_EQ(f->Label1[12]->text(), s("12.50"));
        // The box lies over the cell that the next round has to click, so it is put away by hand
        // after a refusal. Hiding does not clear its text: the last entry, 10.005, is still in it
        // after the loop.
        f->Text2->hide();
    }
    // Employees added with one amount for all take the box's amount: one
    // that is no amount of cents adds nobody.
    dlg::DialogScript script;
    clickNode(f->TreeView2, s("$D1"));
    click(f->Command12[0]);
    click(f->Command10);
    EXPECT_EQ(script.texts(), QStringList{s("额度“10.005”不是有效的金额：只能是数字，最多两位小数。")});
    // The heading and 2003 only. The amount is checked before anyone is added, so a bad one does
    // not leave some of the ticked employees in the grid.
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 2);
}

// 删除 and 计划执行 act on the list's row; the panel, holding another plan,
// keeps what was typed in it and 确定 saves it.
TEST_F(QuotaPlan, ListActionsOnAnotherPlanKeepThePanelsInput) {
    // Runs the same steps with 删除 and then with 计划执行, each named by a pointer to the window's
    // button member, since the window itself is created anew in every round.
    for (QPushButton *frm额度计划信息::*action : {&frm额度计划信息::Command3, &frm额度计划信息::Command4}) {
        clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
        const QString other = insertPlan(1, "另一计划", year);
        dlg::DialogScript script;
        frm额度计划信息 *f = openWindow();
        clickListRow(f, other);
        // The list still has the other plan as its current row while the panel now holds a new
        // one. The two may differ, and the button clicked next must go by the list.
        fillNewPlan(f);
        click(f->*action);
        ASSERT_EQ(script.texts().size(), 1);  // the Part's question about the other plan
        EXPECT_TRUE(script.lastText().contains(s("另一计划")));
        // After 删除 nothing of the other plan may be left; after 计划执行 its rows must still be there.
        // The one comparison covers both rounds.
        EXPECT_EQ(stored(other).isEmpty(), action == &frm额度计划信息::Command3);
        ASSERT_TRUE(f->Picture2->isVisible());
        EXPECT_EQ(f->Text4->text(), s("教师办公定额"));
        script.clear();
        click(f->Command8);
        EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
        // The number is read from the panel because it depends on the round: the other plan may or
        // may not still hold its own. The four entries are the header, two allowances and one
        // step.
        EXPECT_EQ(stored(f->Label1[13]->text()).size(), 4);
        EXPECT_EQ(f->MSFlexGrid1->TextMatrix(f->MSFlexGrid1->Rows() - 1, frm额度计划信息::listName), s("教师办公定额"));
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A saved plan is appended to the list (or its row shown anew) and stays
// chosen, even when it ends before this month and a fill would leave it out.
TEST_F(QuotaPlan, ASavedPlanStaysInTheListWhateverItsEnd) {
    const QDate today = QDate::currentDate();
    // The day before the first of this month, so the end lies just outside what a fill of the list
    // shows. On 15 March it is the last day of February.
    const QString lastMonth = dates::show(QDate(today.year(), today.month(), 1).addDays(-1));
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    fillNewPlan(f);
    f->Text6->setText(lastMonth);
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listNumber), s("ED-00000001"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listEnd), lastMonth);
    // The row carries its key and is the current one, so the buttons below act on it without the
    // user choosing it again.
    EXPECT_FALSE(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listId).isEmpty());
    EXPECT_EQ(f->MSFlexGrid1->Row(), 1);
    for (QPushButton *b : {f->Command2, f->Command3, f->Command4})
        EXPECT_TRUE(b->isEnabled());

    f->Text4->setText(s("改名"));
    click(f->Command8);
    // Still the heading and one plan: the second save shows the existing row anew and does not
    // append another.
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm额度计划信息::listName), s("改名"));
    click(f->Command4);
    EXPECT_FALSE(db().scalar(s("SELECT 拨付日期 FROM 额度计划 WHERE 编号 = 'ED-00000001'")).isNull());
}

// What the panel holds unsaved is asked about before anything throws it
// away; No keeps it, Yes lets the action go on.
TEST_F(QuotaPlan, UnsavedInputIsAskedAboutBeforeItGoes) {
    const QString mine = insertPlan(1, "定额", year);
    const QString other = insertPlan(2, "另一计划", year);
    struct Case {
        const char *what;
        std::function<void(frm额度计划信息 *)> act;
    };
    // Each case is one action that would replace or discard the panel's contents. The first
    // switches to another plan; the other four concern the plan being edited, so its own unsaved
    // changes are at stake.
    const Case cases[] = {
        {"another row chosen", [&](frm额度计划信息 *f) { clickListRow(f, other); }},
        {"新增", [](frm额度计划信息 *f) { click(f->Command1); }},
        {"修改 again", [](frm额度计划信息 *f) { click(f->Command2); }},
        {"删除 of the panel's plan", [](frm额度计划信息 *f) { click(f->Command3); }},
        {"计划执行 of the panel's plan", [](frm额度计划信息 *f) { click(f->Command4); }},
    };
    const QStringList before = stored(mine);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frm额度计划信息 *f = openWindow();
        clickListRow(f, mine);
        click(f->Command2);
        f->Text4->setText(s("改了名"));
        {
            dlg::DialogScript script;
            // No answers the question about unsaved changes, so the action must stop right there.
            // The exact comparison of the texts shows that it did not go on to ask its own
            // question about deleting or starting.
            script.answer(dlg::vbNo);
            c.act(f);
            EXPECT_EQ(script.texts(), QStringList{s("额度计划ED-00000001的修改尚未保存，要放弃这些修改吗？")});
            EXPECT_TRUE(f->Picture2->isVisible());
            EXPECT_EQ(f->Text4->text(), s("改了名"));
            EXPECT_EQ(stored(mine), before);
        }
        // Unchanged input goes without a word.
        f->Text4->setText(s("定额"));
        dlg::DialogScript script;
        // This No is for the question 删除 and 计划执行 ask on their own account. It keeps the plan
        // unchanged so that the next case can start from the same rows.
        script.answer(dlg::vbNo);
        c.act(f);
        EXPECT_FALSE(script.lastText().contains(s("尚未保存")));
        EXPECT_EQ(stored(mine), before);
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(QuotaPlan, RemovalsAndStepChangesWaitForConfirmAndCancelKeepsTheStoredPlan) {
    const QString number = insertPlan(1, "定额", year);
    const QStringList before = stored(number);
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, number);
    click(f->Command2);
    ASSERT_TRUE(f->isEditable());
    EXPECT_EQ(f->Label1[12]->text(), s("300.00"));

    clickCell(f->MSFlexGrid2, 2, frm额度计划信息::allowEmployee);
    script.answer(dlg::vbNo);
    click(f->Command11);
    EXPECT_EQ(script.lastText(), s("是否要移除2002 李四?"));
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);
    // The one scripted No is used up. Without a queued answer the script lets the question pass,
    // so this second click does remove 2002.
    click(f->Command11);
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowEmployee), (QStringList{s("2001"), s("2003")}));
    // The rows are numbered again after a removal; a gap at 2 would show that the numbers belonged
    // to the old rows.
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowNo), (QStringList{s("1"), s("2")}));
    EXPECT_EQ(f->Label1[12]->text(), s("200.00"));

    showStepTab(f);
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    click(f->Command18);  // 向上 on the first step does nothing
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, frm额度计划信息::stepPost), s("P11 教务处长"));
    click(f->Command19);
    EXPECT_EQ(gridColumn(f->MSFlexGrid3, frm额度计划信息::stepPost),
              (QStringList{s("P21 院长"), s("P11 教务处长"), s("P31 财务处长"), QString()}));
    // The current row follows the moved step, so a second click would move P11 further down and
    // not P21.
    EXPECT_EQ(f->MSFlexGrid3->Row(), 2);
    clickCell(f->MSFlexGrid3, 3, frm额度计划信息::stepPost);
    click(f->Command19);  // a step never moves into the input row
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(3, frm额度计划信息::stepPost), s("P31 财务处长"));
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    // After the move P21 stands in row 1. The question names the post with its holder, which shows
    // that it is built from the row as it is now and not from the stored order.
    click(f->Command17);
    EXPECT_EQ(script.lastText(), s("确认要删除P21 院长 王五 这个审批环节?"));
    EXPECT_EQ(gridColumn(f->MSFlexGrid3, frm额度计划信息::stepPost),
              (QStringList{s("P11 教务处长"), s("P31 财务处长"), QString()}));
    EXPECT_EQ(stored(number), before);  // nothing reached the database yet

    click(f->Command9);
    EXPECT_EQ(stored(number), before);
    clickListRow(f, number);
    click(f->Command2);
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);
    // The heading, three steps and the input row. Reopening after a cancel reads the plan afresh,
    // so the removed and moved rows are back in their stored places.
    EXPECT_EQ(f->MSFlexGrid3->Rows(), 5);

    // The same changes saved: one transaction, the total from the stored rows.
    clickCell(f->MSFlexGrid2, 2, frm额度计划信息::allowEmployee);
    click(f->Command11);
    showStepTab(f);
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    click(f->Command19);
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    click(f->Command17);
    script.clear();
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    // Without 2002 the total is 300 - 100 = 200. P31 was step 3 and is stored as step 2, so the
    // steps are numbered again from 1 without a gap.
    EXPECT_EQ(stored(number),
              (QStringList{s("定额 200.00"), s("2001 张三 100.00"), s("2003 王五 100.00"), s("1 D1 P11"), s("2 D3 P31")}));
}

TEST_F(QuotaPlan, PostsOfTheRowsOwnDepartmentOnlyAndGoneStepsMarked) {
    const QString number = insertPlan(1, "定额", year);
    // P99 is no post at all, unlike P32, which exists but has ended. The grid must keep such a
    // step visible and marked, or the user could not tell what to remove.
    db().exec(s("UPDATE 额度报销审批路径设置 SET 岗位 = 'P99' WHERE 序 = 2 AND 编号 = ?"), {number});
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, number);
    click(f->Command2);
    EXPECT_EQ(gridColumn(f->MSFlexGrid3, frm额度计划信息::stepPost),
              (QStringList{s("P11 教务处长"), s("P99 （已撤销）"), s("P31 财务处长"), QString()}));

    chooseStep(f, 4, "D3", nullptr);  // the department chosen last is not what row 1 offers
    clickCell(f->MSFlexGrid3, 1, frm额度计划信息::stepPost);
    click(f->Command16);
    // P13 has no holder and is offered with empty brackets; P14 appears as a second post of the
    // same person. P21 is missing because it belongs to D2, even though D2 lies under D1.
    EXPECT_EQ(items(f->List3), (QStringList{s("P11 教务处长 [张三]"), s("P12 教务干事 [李四]"), s("P13 教务秘书 []"),
                                            s("P14 教研员 [张三]")}));
    clickItem(f->List3, s("P12"));
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, frm额度计划信息::stepApprover), s("李四"));
    clickCell(f->MSFlexGrid3, 4, frm额度计划信息::stepPost);
    click(f->Command16);
    EXPECT_EQ(items(f->List3), QStringList{s("P31 财务处长 [赵六]")});
    f->List3->hide();

    // The marked step stops the save until it is removed.
    click(f->Command8);
    EXPECT_TRUE(script.lastText().contains(s("不属于部门"))) << script.lastText().toStdString();
    // P12 was chosen for step 1 in the same save, and still P11 is stored: the refusal over step 2
    // leaves the whole plan as it was.
    EXPECT_EQ(db().scalar(s("SELECT 岗位 FROM 额度报销审批路径设置 WHERE 序 = 1")).toString(), s("P11"));
    clickCell(f->MSFlexGrid3, 2, frm额度计划信息::stepPost);
    click(f->Command17);
    script.clear();
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    // Skips the header and the three allowances to compare just the steps. The input row with D3
    // alone was dropped, and P31 moved up from 3 to 2 after the marked step was removed.
    EXPECT_EQ(stored(number).mid(4), (QStringList{s("1 D1 P12"), s("2 D3 P31")}));
}

TEST_F(QuotaPlan, WhatTheListOffersByYearAndStart) {
    const QString current = insertPlan(1, "本年未执行", year);
    const QString earlier = insertPlan(2, "上年未执行", year - 1);
    const QString started = insertPlan(3, "已执行", year, QDate(year, 1, 5));
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 4);
    EXPECT_FALSE(f->Command2->isEnabled());

    struct Case {
        QString number;
        const char *caption;
        bool deletable;
        bool editable;
    };
    // Deleting and starting depend on whether the plan has been started; editing also needs the
    // current year. So last year's plan keeps the caption 修改 and can be deleted or started, yet
    // its panel opens for viewing.
    for (const Case &c : {Case{current, "修改", true, true}, Case{earlier, "修改", true, false},
                          Case{started, "查看详细", false, false}}) {
        SCOPED_TRACE(c.number.toStdString());
        clickListRow(f, c.number);
        EXPECT_EQ(f->Command2->text(), s(c.caption));
        EXPECT_EQ(f->Command3->isEnabled(), c.deletable);
        EXPECT_EQ(f->Command4->isEnabled(), c.deletable);
        click(f->Command2);
        for (QWidget *w : {static_cast<QWidget *>(f->Command6), static_cast<QWidget *>(f->Command7),
                           static_cast<QWidget *>(f->Command13), static_cast<QWidget *>(f->Command14),
                           static_cast<QWidget *>(f->Command8)})
            EXPECT_EQ(w->isVisible(), c.editable);
        // A grid that may only be viewed must not open the amount box, as the box would be a
        // second way to change a plan whose buttons are hidden.
        clickCell(f->MSFlexGrid2, 1, frm额度计划信息::allowName);
        EXPECT_EQ(f->Text2->isVisible(), c.editable);
        EXPECT_EQ(f->Command10->isEnabled(), c.editable);
        click(f->Command9);
    }

    // The earlier year's plan can still be started, then only viewed.
    clickListRow(f, earlier);
    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("确认 上年未执行 额度报销计划开始执行?"));
    EXPECT_FALSE(db().scalar(s("SELECT 拨付日期 FROM 额度计划 WHERE 编号 = ?"), {earlier}).isNull());
    // The caption and the buttons have to follow the start at once, without the row being chosen
    // again; otherwise a started plan could still be deleted from here.
    EXPECT_EQ(f->Command2->text(), s("查看详细"));
    EXPECT_FALSE(f->Command3->isEnabled());

    clickListRow(f, current);
    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("确认要删除本年未执行 报销额度计划?"));
    EXPECT_TRUE(stored(current).isEmpty());
    EXPECT_EQ(gridColumn(f->MSFlexGrid1, frm额度计划信息::listNo), (QStringList{s("1"), s("2")}));
    // The header, three allowances and three steps of the third plan: deleting its neighbour must
    // not touch rows filed under another number.
    EXPECT_EQ(stored(started).size(), 7);
}

TEST_F(QuotaPlan, AnotherWorkstationStartingOrDeletingMeanwhileIsTold) {
    // A second connection has its own session on the same database, so its updates reach the
    // window the way another workstation's would, behind the back of what the window has read.
    const db::Db other = database()->openSecond(s("workstation2"));
    struct Case {
        const char *what;
        bool deleteIt;  // else start it
        QPushButton *frm额度计划信息::*button;
        const char *message;
    };
    const Case cases[] = {
        {"change of a plan started meanwhile", false, &frm额度计划信息::Command8, "已由其他用户开始执行"},
        {"start of a plan started meanwhile", false, &frm额度计划信息::Command4, "已由其他用户开始执行"},
        {"delete of a plan started meanwhile", false, &frm额度计划信息::Command3, "已由其他用户开始执行"},
        {"change of a plan deleted meanwhile", true, &frm额度计划信息::Command8, "已被其他用户修改或删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
        const QString number = insertPlan(1, "定额", year);
        dlg::DialogScript script;
        frm额度计划信息 *f = openWindow();
        clickListRow(f, number);
        click(f->Command2);
        f->Text4->setText(s("改名"));
        if (c.deleteIt)
            other.exec(s("DELETE FROM 额度计划 WHERE 编号 = ?"), {number});
        else
            other.exec(s("UPDATE 额度计划 SET 拨付日期 = ? WHERE 编号 = ?"), {QDate(year, 3, 1), number});
        // Taken after the other side's change, this is what must survive. In the delete case the
        // header is gone while the six detail rows remain, so a save that brought the header back
        // would show up here.
        const QStringList theirs = stored(number);
        // 确定 works from the open panel, while 删除 and 计划执行 are tested as actions on the list, so
        // the panel with its typed name is closed first.
        if (c.button != &frm额度计划信息::Command8)
            click(f->Command9);
        click(f->*(c.button));
        EXPECT_TRUE(script.lastText().contains(s(c.message))) << script.lastText().toStdString();
        EXPECT_EQ(stored(number), theirs);
        EXPECT_EQ(f->MSFlexGrid1->Rows(), c.deleteIt ? 1 : 2);  // the list reloaded
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The panel holds the plan it was filled from: a refused list action on
// another plan reads the list again and leaves the panel so; 确定 then
// meets another workstation's change of the panel's plan and keeps it.
TEST_F(QuotaPlan, AListReadAgainLeavesThePanelOnItsPlanAsRead) {
    const QString mine = insertPlan(1, "定额", year);
    const QString theirs = insertPlan(2, "另一计划", year);
    const db::Db other = database()->openSecond(s("quota-list-again"));
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, mine);
    click(f->Command2);
    f->Text3->setPlainText(s("本站的说明"));
    // Both changes come after the window has read the list. This one makes the panel's reading out
    // of date; the next one makes the other plan impossible to delete.
    other.exec(s("UPDATE 额度计划 SET 名称 = '另一工作站的名称' WHERE 编号 = ?"), {mine});
    other.exec(s("UPDATE 额度计划 SET 拨付日期 = ? WHERE 编号 = ?"), {QDate(year, 3, 1), theirs});
    script.answer(dlg::vbNo).answer(dlg::vbYes);  // keep the panel's input; delete the other plan
    clickListRow(f, theirs);
    click(f->Command3);
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_TRUE(script.lastText().contains(s("已由其他用户开始执行"))) << script.lastText().toStdString();
    // Reading the list again has brought in the new name, but the panel still rests on its own
    // reading. If the save compared with the fresher list instead, it would see no difference and
    // write the old name over the other workstation's.
    click(f->Command8);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(mine).value(0), s("另一工作站的名称 300.00"));
}

TEST_F(QuotaPlan, TheListLeavesOutPlansEndedBeforeThisMonth) {
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    // The two dates stand on either side of the limit: the last day of last month is left out and
    // the first day of this month stays, so the comparison must include the first itself.
    insertPlan(1, "上月结束", year, {}, monthStart.addDays(-1));
    insertPlan(2, "本月结束", year, {}, monthStart);
    insertPlan(3, "无终止", year);
    frm额度计划信息 *f = openWindow();
    EXPECT_EQ(gridColumn(f->MSFlexGrid1, frm额度计划信息::listName), (QStringList{s("本月结束"), s("无终止")}));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, frm额度计划信息::listEnd), QString());
    // Check1 lifts the limit: all three plans and the heading.
    click(f->Check1);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 4);
}

TEST_F(QuotaPlan, AnotherCategoryEmptiesTheItem) {
    frm额度计划信息 *f = openWindow();
    click(f->Command1);
    chooseCategoryAndItem(f, "01", "5010201");
    click(f->Command6);
    clickNode(f->TreeView1, s("L01 教学经费"));
    EXPECT_EQ(f->Text1[1]->text(), s("5010201 办公费"));  // the same category keeps it
    click(f->Command6);
    clickNode(f->TreeView1, s("L02 行政经费"));
    EXPECT_EQ(f->Text1[1]->text(), QString());
    // 02 holds only 5010203 in the budget. The list has to be filled again with the category, or
    // it would still offer 5010201 from 01.
    EXPECT_EQ(items(f->List1), QStringList{s("5010203 差旅费")});
}

// ----------------------------------------------------------- data functions

QuotaPlanEdit completeEdit(int year) {
    // The smallest edit that saves: a budget line that exists, one allowance other than zero and
    // one step whose post belongs to its department. Tests spoil a single thing in it, so a
    // refusal can be traced to that change.
    QuotaPlanEdit e;
    e.year = year;
    e.name = s("定额");
    e.start = QDate(year, 1, 1);
    e.categoryCode = s("01");
    e.itemCode = s("5010201");
    e.allowances = {{s("2001"), s("张三"), Money::fromInt(10), {}}};
    QuotaStepRow step;
    step.departmentCode = s("D1");
    step.postCode = s("P11");
    e.steps = {step};
    return e;
}

TEST_F(QuotaPlan, AnEndedPostIsOfferedForNoNewStepButStillNamesItsStoredOnes) {
    const auto codes = [](PostsOffered which) {
        QStringList out;
        for (const DepartmentPost &p : loadDepartmentPosts(db(), s("D3"), which))
            out << p.post.code;
        return out;
    };
    EXPECT_EQ(codes(PostsOffered::Live), QStringList{s("P31")});
    EXPECT_EQ(codes(PostsOffered::EndedToo), (QStringList{s("P31"), s("P32")}));

    const QString number = insertPlan(1, "定额", year);
    // Gives the last step the ended post. The picker must not offer P32, but a plan already using
    // it has to show its name, and it does not count as gone the way an unknown code does.
    db().exec(s("UPDATE 额度报销审批路径设置 SET 岗位 = 'P32' WHERE 序 = 3 AND 编号 = ?"), {number});
    const std::vector<QuotaStepRow> steps = loadQuotaSteps(db(), number);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2].postName, s("原会计"));
    EXPECT_FALSE(steps[2].isGone());
}

TEST_F(QuotaPlan, NumbersSkipTakenOnesAndStartAtOne) {
    EXPECT_EQ(saveQuotaPlan(db(), core::actingUser(), completeEdit(year)).value.toString(), s("ED-00000001"));
    // With 7 as the highest serial the next number would be 8, but the row inserted next already
    // bears ED-00000008 under serial 3. The save has to step over it to 9 and store 9 as the
    // serial too.
    db().exec(s("UPDATE 额度计划 SET 流水号 = 7"));
    db().exec(s("INSERT INTO 额度计划 (编号, 名称, 流水号) VALUES ('ED-00000008', 'x', 3)"));
    const db::WriteResult r = saveQuotaPlan(db(), core::actingUser(), completeEdit(year));
    ASSERT_TRUE(r.isDone());
    EXPECT_EQ(r.value.toString(), s("ED-00000009"));
    EXPECT_EQ(db().scalar(s("SELECT 流水号 FROM 额度计划 WHERE 编号 = 'ED-00000009'")).toInt(), 9);
    // Eight digits are a minimum width: smaller numbers are padded with zeros and a longer one is
    // kept whole.
    EXPECT_EQ(quotaPlanNumber(123456789), s("ED-123456789"));
}

TEST_F(QuotaPlan, ASaveNeverStandsOnAMissingBudgetLineOrAForeignPost) {
    struct Case {
        const char *what;
        std::function<void(QuotaPlanEdit &)> change;
        const char *message;
    };
    // Each change leaves the rest of the edit valid. The data function is called directly, so
    // these rules hold without the window's own checks; in the last case 10 and -10 cancel out to
    // a total of zero.
    const Case cases[] = {
        {"item not under the category", [](QuotaPlanEdit &e) { e.categoryCode = s("02"); }, "不在"},
        {"a year without a started annual plan", [](QuotaPlanEdit &e) { e.year -= 1; }, "不在"},
        {"post of another department", [](QuotaPlanEdit &e) { e.steps[0].postCode = s("P31"); }, "不属于部门"},
        {"allowances adding up to zero",
         [](QuotaPlanEdit &e) { e.allowances.push_back({s("2002"), s("李四"), Money::fromInt(-10), {}}); },
         "请确定每个教职员工的报销额度"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuotaPlanEdit e = completeEdit(year);
        c.change(e);
        const db::WriteResult r = saveQuotaPlan(db(), core::actingUser(), e);
        // A refusal comes back as a result with its reason. Both tables are counted because a
        // header or an allowance left behind would mean that the save had written before it
        // finished checking.
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_TRUE(r.reason.contains(s(c.message))) << r.reason.toStdString();
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 额度计划")).toInt(), 0);
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 额度计划详细")).toInt(), 0);
    }
}

// While a new plan holds the plans' numbers, other workstations creating
// plans wait for its inserts only; its total is its allowances'.
TEST_F(QuotaPlan, ANewPlanHoldsItsNumberOnlyForItsInserts) {
    // Fetched before the span begins to watch, so whatever this takes is not counted among the
    // save's statements.
    const core::ActingUser user = core::actingUser();
    test::LockedSpan span(s("额度计划"), s("编号"));
    const db::WriteResult r = saveQuotaPlan(db(), user, completeEdit(year));
    ASSERT_TRUE(r.isDone());
    // Shows that the span caught something; without it the next line would also pass if nothing
    // had been watched. No reads may occur in between, as each would lengthen the wait of the
    // others.
    EXPECT_FALSE(span.statements().isEmpty());
    EXPECT_EQ(span.reads(), QStringList());
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 额度计划 FROM 额度计划 WHERE 编号 = ?"), {r.value})), Money::fromInt(10));
}

// Another workstation's save landing just after the panel's own: the panel
// keeps what its save wrote, so a second 确定 with nothing typed meets the
// other's change and keeps it, and nothing of the old text is written.
TEST_F(QuotaPlan, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    const QString number = insertPlan(1, "定额", year);
    const db::Db other = database()->openSecond(s("quota-after-commit"));
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, number);
    click(f->Command2);
    f->Text3->setPlainText(s("本站的说明"));
    {
        // Places the other workstation's update in the narrow gap after the save has committed and
        // before the window goes on. The count of 1 shows that it ran there, so the rest of the
        // test does not pass for want of a conflict.
        test::AfterNextCommit theirs([&] {
            other.exec(s("UPDATE 额度计划 SET 说明 = '另一工作站的说明', 名称 = '另一工作站的名称' WHERE 编号 = ?"), {number});
        });
        click(f->Command8);
        ASSERT_EQ(theirs.ran(), 1);
    }
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(f->Text4->text(), s("定额"));  // what the save wrote
    // Nothing has been typed since the save, but the plan in the database has moved on. Had the
    // panel taken the later state as its base without showing it, this click would pass the
    // comparison and write the old name back.
    click(f->Command8);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(number).value(0), s("另一工作站的名称 300.00"));
    EXPECT_EQ(db().scalar(s("SELECT 说明 FROM 额度计划 WHERE 编号 = ?"), {number}).toString(), s("另一工作站的说明"));
    // The refusal then a click with nothing typed: the panel shows the plan
    // as stored; nothing of the old text reaches the plan.
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->Text4->text(), s("另一工作站的名称"));
    EXPECT_EQ(f->Text3->toPlainText(), s("另一工作站的说明"));
    // The notes were already saved by the first confirm and so are not typing to be kept. The
    // panel now holds the other workstation's texts, and writing them back changes nothing.
    click(f->Command8);
    EXPECT_EQ(stored(number).value(0), s("另一工作站的名称 300.00"));
    EXPECT_EQ(db().scalar(s("SELECT 说明 FROM 额度计划 WHERE 编号 = ?"), {number}).toString(), s("另一工作站的说明"));
}

// A save refused because another workstation changed the plan meanwhile
// ends the edit: the plan stays selected by its number, the panel shows it
// as stored with only the notes the user typed kept, and the next 确定
// writes that typing over what is stored. A plan started meanwhile is only
// shown; one deleted meanwhile closes the panel.
TEST_F(QuotaPlan, ARefusalShowsThePlanAsStoredWithOnlyTheTypingKept) {
    const db::Db other = database()->openSecond(s("quota-refusal"));
    struct Case {
        const char *what, *change;
        bool panel, editable;
    };
    const Case cases[] = {
        {"renamed", "UPDATE 额度计划 SET 名称 = '另一工作站的名称' WHERE 编号 = ?", true, true},
        {"started", "UPDATE 额度计划 SET 名称 = '另一工作站的名称', 拨付日期 = ? WHERE 编号 = ?", true, false},
        {"deleted", "DELETE FROM 额度计划 WHERE 编号 = ?", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
        // Plans stand before and after the one edited, so finding row 2 current afterwards shows
        // that the selection was restored by number and did not fall back to the first or last
        // row.
        insertPlan(1, "甲", year);
        const QString number = insertPlan(2, "乙", year);
        insertPlan(3, "丙", year);
        dlg::DialogScript script;
        frm额度计划信息 *f = openWindow();
        clickListRow(f, number);
        click(f->Command2);
        f->Text3->setPlainText(s("本站的说明"));
        // The renaming and the deletion take the number alone; the start has a date placeholder
        // ahead of it, hence the separate call.
        if (c.editable || !c.panel)
            other.exec(s(c.change), {number});
        else
            other.exec(s(c.change), {QDate(year, 3, 1), number});
        click(f->Command8);
        EXPECT_FALSE(script.texts().isEmpty());
        EXPECT_EQ(f->Picture2->isVisible(), c.panel);
        if (c.panel) {
            EXPECT_EQ(f->MSFlexGrid1->Row(), 2);
            EXPECT_EQ(f->Label1[13]->text(), number);
            EXPECT_EQ(f->Text4->text(), s("另一工作站的名称"));
            // The typed notes stay only where the user can still save them. A plan started
            // meanwhile shows what is stored, here no notes at all.
            EXPECT_EQ(f->Text3->toPlainText(), c.editable ? s("本站的说明") : QString());
            EXPECT_EQ(f->Command8->isVisible(), c.editable);
        }
        if (c.editable) {
            // The refusal has renewed the panel's base, so the same click now succeeds. The result
            // joins both sides: the name from the other workstation and the notes typed here.
            script.clear();
            click(f->Command8);
            EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
            EXPECT_EQ(stored(number).value(0), s("另一工作站的名称 300.00"));
            EXPECT_EQ(db().scalar(s("SELECT 说明 FROM 额度计划 WHERE 编号 = ?"), {number}).toString(), s("本站的说明"));
        }
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An allowance or a step another workstation added after the panel read the
// plan is a change too: the save is refused and the added row stays alone
// at its place. A save that changes nothing of a row leaves the row as it
// was (no new stamp a reading taken before it could not tell apart).
TEST_F(QuotaPlan, RowsAddedMeanwhileRefuseTheSaveAndUnchangedRowsAreNotRewritten) {
    const db::Db other = database()->openSecond(s("quota-rows-added"));
    struct Case {
        const char *what;
        const char *theirInsert;
    };
    const Case cases[] = {
        {"an allowance", "INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, '3001', '赵六', 100)"},
        {"a step", "INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES (?, 4, 'D1', 'P12')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
        const QString number = insertPlan(1, "定额", year);
        dlg::DialogScript script;
        frm额度计划信息 *f = openWindow();
        clickListRow(f, number);
        click(f->Command2);
        // The panel adds a step 4 of its own. In the second case the other workstation stores its
        // step at that same place, so a save that compared only the rows it had read would put two
        // steps at 4.
        chooseStep(f, 4, "D1", "P13");
        other.exec(s(c.theirInsert), {number});
        const QStringList theirs = stored(number);
        click(f->Command8);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(stored(number), theirs);
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    clearTables({s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置")});
    const QString number = insertPlan(1, "定额", year);
    // An old stamp that no save made today could produce, set before the panel reads the plan. If
    // it is still there afterwards, the row was not written.
    const QDateTime stamp(QDate(2020, 1, 1), QTime(8, 0));
    for (const char *table : {"额度计划详细", "额度报销审批路径设置"})
        other.exec(s("UPDATE %1 SET UpdateDate = ?").arg(s(table)), {stamp});
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, number);
    click(f->Command2);
    f->Text4->setText(s("新名称"));
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(stored(number).value(0), s("新名称 300.00"));
    // All three allowances and all three steps keep the stamp, although the header was saved with
    // a new name.
    for (const char *table : {"额度计划详细", "额度报销审批路径设置"})
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM %1 WHERE UpdateDate = ?").arg(s(table)), {stamp}).toInt(), 3)
            << table;
}

// The amount box over an allowance closes when the grid's current row
// leaves it: what is typed then changes no other employee's allowance.
TEST_F(QuotaPlan, TheAllowanceBoxClosesWhenItsRowIsLeft) {
    const QString number = insertPlan(1, "定额", year);
    dlg::DialogScript script;
    frm额度计划信息 *f = openWindow();
    clickListRow(f, number);
    click(f->Command2);
    f->TabStrip1->setSelectedIndex(1);
    // With one amount for all, 555 would rightly reach every row and the test could not tell a
    // stray entry from a wanted one.
    if (f->Check2->Value() == vbChecked)
        click(f->Check2);
    clickCell(f->MSFlexGrid2, 1, frm额度计划信息::allowName);
    ASSERT_TRUE(f->Text2->isVisible());
    // The mouse goes down on row 2 and comes up outside the grid, so the current row changes
    // without a completed click. The box must close on the change of row and not wait for the
    // click.
    test::pressCellReleaseOutside(f->MSFlexGrid2, 2, frm额度计划信息::allowName);
    EXPECT_FALSE(f->Text2->isVisible());
    // Typing goes straight to the hidden box, as keys still on their way would. Rows 2 and 3 are
    // compared; had the box followed the current row, 555 would now stand in row 2.
    f->Text2->selectAll();
    QTest::keyClicks(f->Text2, s("555"));
    QTest::keyClick(f->Text2, Qt::Key_Return);
    EXPECT_EQ(gridColumn(f->MSFlexGrid2, frm额度计划信息::allowAmount).mid(1), (QStringList{s("100.00"), s("100.00")}));
}


// Plan A, then plan B differing in every box, its category put into the
// year's budget after the window read its categories: B is shown whole, the
// category tree and item list are B's, and 确定 with nothing typed leaves B
// as it was stored. A category the budget does not hold leaves no other
// category chosen in the tree, nor its items offered.
TEST_F(QuotaPlan, TheNextPlanIsShownWholeAndSavedUntouchedAsStored) {
    // Everything stored of a plan's header, beside what `stored` lists.
    const auto storedHeader = [](const QString &number) {
        QStringList out;
        for (const QSqlRecord &r :
             db().rows(s("SELECT 经费类别, 经费科目, 开始日期, 终止日期, 说明, 年份 FROM 额度计划 WHERE 编号 = ?"), {number}))
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i).toString();
        return out;
    };
    // Plan B, differing from insertPlan's in every box the panel shows.
    const auto reshapeAsOther = [this](const QString &number, const char *category, const char *item) {
        db().exec(s("UPDATE 额度计划 SET 名称 = '科研定额', 经费类别 = ?, 经费科目 = ?, 开始日期 = ?, 终止日期 = ?, "
                    "说明 = 'B的说明', 额度计划 = 50 WHERE 编号 = ?"),
                  {s(category), s(item), QDate(year, 2, 3), QDate(year, 11, 30), number});
        db().exec(s("DELETE FROM 额度计划详细 WHERE 编号 = ?"), {number});
        db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, '3001', '赵六', 50)"), {number});
        db().exec(s("DELETE FROM 额度报销审批路径设置 WHERE 编号 = ?"), {number});
        db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES (?, 1, 'D3', 'P31')"), {number});
    };
    const QString a = insertPlan(1, "定额", year);
    const QString b = insertPlan(2, "定额", year);
    frm额度计划信息 *f = openWindow();
    // Added after the window has opened, so its categories, read on loading, lack 03. Showing plan
    // B properly requires reading them again. SetUp does not clear these tables, so 03, 04 and
    // 5010205 are codes the other tests do not use.
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES ('03', '科研经费', ?)"), {QDate(2015, 1, 1)});
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5010205', '会议费')"));
    db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称) VALUES (?, '03', '科研经费', '5010205', '会议费')"),
              {plan::annualPlanNumber(year)});
    reshapeAsOther(b, "03", "5010205");
    dlg::DialogScript script;
    clickListRow(f, a);
    click(f->Command2);
    // Plan A fills the item list with the two items of 01. They are the leftovers that must be
    // gone once B is shown.
    ASSERT_EQ(f->List1->ListCount(), 2);
    clickListRow(f, b);
    click(f->Command2);
    EXPECT_EQ(f->Text1[0]->text(), s("03 科研经费"));
    EXPECT_EQ(f->Text1[1]->text(), s("5010205 会议费"));
    ASSERT_NE(f->TreeView1->SelectedItem(), nullptr);
    EXPECT_EQ(f->TreeView1->SelectedItem()->Text(), s("03 科研经费"));
    EXPECT_EQ(items(f->List1), QStringList{s("5010205 会议费")});
    // Joins both helpers' lists, so the comparison after 确定 covers the dates, notes, category and
    // item as well as the total, the allowance and the step. A box still holding A's value would
    // be saved into B and show here.
    const QStringList before = stored(b) + storedHeader(b);
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(stored(b) + storedHeader(b), before);

    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES ('04', '基建经费', ?)"), {QDate(2015, 1, 1)});
    // 04 is a known category, so its name can be shown in the box, but no budget line holds it.
    // The tree has no node for it, and B's choice of 03 must not stay selected in its place.
    reshapeAsOther(a, "04", "5010205");  // a category outside the budget
    clickListRow(f, a);
    click(f->Command2);
    EXPECT_EQ(f->Text1[0]->text(), s("04 基建经费"));
    EXPECT_EQ(f->TreeView1->SelectedItem(), nullptr);
    EXPECT_EQ(items(f->List1), QStringList());
}

}  // namespace
