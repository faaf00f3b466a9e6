// The finance subject browser: the subjects of a kind as a tree under their
// parents, narrowed by expense category and, for budget subjects, by the
// budget systems in force for a department; the boxes a click fills; and the
// status query's look-up that opens it.
#include "contracts/ContractsWindows.h"
#include "contracts/SubjectBrowserWindow.h"
#include "core/LogonContext.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/QueryFixture.h"
#include "reimbursement/StatusQueryWindow.h"
#include "support/TreeLines.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

using namespace qtest;

namespace {

// Subjects of every kind over the query fixture's organisation, whose
// department D2 is made of another category ("DX"), and budget systems of
// both categories, in force or not.
class SubjectBrowserTest : public QueryTest {
protected:
    // Runs after the base set-up because it alters what that leaves: department D2 is updated, not
    // inserted, and the subject and budget system tables are emptied so that the whole trees
    // compared below hold these rows alone.
    void SetUp() override {
        QueryTest::SetUp();
        contracts::registerContractsWindows();
        clearTables({s("财务科目"), s("预算体系索引"), s("预算体系明细表")});
        db().exec(s("UPDATE 职能部门new SET 职能部门类别代号 = 'DX' WHERE 职能部门编号 = 'D2'"));
        // The field kind is the name of the flag column to set in 财务科目, not a value to store. Left
        // empty, no flag is set, as for 5, 7 and 701, which can then appear only as parents of a
        // listed subject.
        struct Subject {
            const char *code, *name, *parent, *kind, *category;
        };
        for (const Subject &x : {
                 Subject{"5", "支出", "", "", ""},
                 {"501", "办公支出", "5", "预算", "管理费用"},
                 {"50101", "办公用品", "501", "预算", "管理费用"},
                 {"50102", "邮电 通讯费", "501", "预算", "管理费用"},
                 {"50103", "材料费", "501", "预算", "物资费用"},
                 {"502", "工资", "5", "预算", "人事费用"},
                 {"503", "修缮费", "5", "预算", "管理费用"},
                 {"504", "设备费", "5", "预算", "管理费用"},
                 {"505", "会议费", "5", "预算", "管理费用"},
                 {"6", "代收代付", "", "非预算", "代收代付"},
                 {"601", "代收学费", "6", "非预算", "代收代付"},
                 {"602", "代付水电", "6", "非预算", "其他"},
                 {"7", "往来", "", "", ""},
                 {"701", "押金", "7", "", ""},
                 {"70101", "押金退还", "701", "其他", ""},
                 {"8", "借款", "", "向公司借款", ""},
             }) {
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 费用类别) VALUES (?, ?, ?, ?)"),
                      {s(x.code), s(x.name), db::orNull(s(x.parent)), db::orNull(s(x.category))});
            // A placeholder can stand for a value but not for a column, so the kind is put into
            // the statement's text and only the code is bound.
            if (*x.kind)
                db().exec(s("UPDATE 财务科目 SET %1 = 1 WHERE 科目代号 = ?").arg(s(x.kind)), {s(x.code)});
        }
        // The limits that matter are counted from today, so T2 stays in force and T3 and T4 stay
        // out of it whenever the test runs. For D1 that leaves T1 and T2, which together name
        // 50101, 50102, 50103 and 502; 503 and 504 are named only by systems not in force, and 505
        // only by the one of category DX.
        const QDate today = QDate::currentDate();
        system("T1", "DC", QDate(2020, 1, 1), QDate(), {"50101", "50102", "50103"});
        system("T2", "DC", QDate(2021, 1, 1), today.addYears(1), {"50101", "502"});  // 50101 again
        system("T3", "DC", today.addDays(30), QDate(), {"503"});                     // not yet in force
        system("T4", "DC", QDate(2020, 1, 1), today.addDays(-1), {"504"});           // ended
        system("T5", "DX", QDate(2020, 1, 1), QDate(), {"505"});                     // D2's category
    }
    // Unloaded forms are destroyed through deferred deletion, and no event loop runs between tests
    // to carry it out, so those events are sent by hand. The logon is cleared last, once the forms
    // are gone.
    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::logon().clear();
    }

    // Writes one budget system and its subjects, numbered from 1 in the order given. The number
    // serves as the name too, and an invalid date for until means a system without an end.
    static void system(const char *number, const char *category, const QDate &from, const QDate &until,
                       std::initializer_list<const char *> subjects) {
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 部门类别代号, 起始日期, 终止日期) VALUES (?, ?, ?, ?, ?)"),
            {s(number), s(number), s(category), from, db::orNull(until)});
        int row = 0;
        for (const char *code : subjects)
            db().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号) VALUES (?, ?, ?)"), {id, ++row, s(code)});
    }

    // The defaults are the plain case: budget subjects for D1, with no category and no 分摊单. A test
    // names only the members in which it differs, as in {.kind = "其他"}.
    struct Parameters {
        const char *department = "D1";
        const char *kind = "预算";
        const char *category = "";
        const char *sharing = "";
    };
    // The browser as its caller opens it, shown (its tree built).
    frm财务科目浏览 *open(const Parameters &p) {
        Form *f = windows::open(s("frm财务科目浏览"));
        // The tags are the browser's input and must be in place before Show, which builds the tree
        // from them. They are set by property name, through the general form type.
        f->Tag = s(p.department);
        f->setProperty("Text1(0).Tag", s(p.kind));
        f->setProperty("Text1(1).Tag", s(p.category));
        f->setProperty("Command2.Tag", s(p.sharing));
        f->Show();
        return dynamic_cast<frm财务科目浏览 *>(f);
    }
    // Nodes are keyed by "$" and the code, so 501 is found as "$501". The node is brought into
    // view first, since an item under a collapsed parent has no rectangle to click. The assertion
    // leaves only this helper, not the test that called it.
    static void click(TreeView *tree, const char *code) {
        Node *n = tree->Nodes().Item(s("$") + s(code));
        ASSERT_NE(n, nullptr) << code;
        n->EnsureVisible();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n->item()).center());
    }
};

TEST_F(SubjectBrowserTest, ListsTheSubjectsOfAKindUnderTheirParents) {
    struct Case {
        const char *name;
        Parameters parameters;
        QStringList tree;
        bool told = false;  // the user is told that the word is no class
    };
    // A parent is listed for the sake of its children, even where it would not pass the filters
    // itself. With 管理费用, for example, 50103 (物资费用) and 502 (人事费用) drop out of D1's four subjects,
    // while 5, which has neither kind nor category, stays above 501, 50101 and 50102.
    const Case cases[] = {
        {"budget subjects of the systems in force for D1's category; a subject in two systems once, parents "
         "read whatever their kind",
         {},
         {"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费", "    50103 材料费", "  502 工资"}},
        {"any word but 分摊单 keeps the restriction", {.sharing = "yusuan"},
         {"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费", "    50103 材料费", "  502 工资"}},
        {"and an expense category", {.category = "管理费用"},
         {"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费"}},
        {"another department category, other systems", {.department = "D2"}, {"5 支出", "  505 会议费"}},
        {"no department, no system", {.department = ""}, {}},
        {"分摊单 lists every budget subject", {.sharing = "分摊单"},
         {"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费", "    50103 材料费", "  502 工资",
          "  503 修缮费", "  504 设备费", "  505 会议费"}},
        {"non-budget subjects, whatever the department and 分摊单", {.department = "D2", .kind = "非预算", .sharing = "分摊单"},
         {"6 代收代付", "  601 代收学费", "  602 代付水电"}},
        {"non-budget subjects of a category", {.kind = "非预算", .category = "代收代付"}, {"6 代收代付", "  601 代收学费"}},
        {"other subjects under parents of no kind", {.kind = "其他"}, {"7 往来", "  701 押金", "    70101 押金退还"}},
        {"the other kind words of a line list their kind", {.kind = "向公司借款"}, {"8 借款"}},
        {"a category that no subject has", {.kind = "非预算", .category = "人事费用"}, {}},
        {"a form line without a kind lists nothing", {.kind = ""}, {}},
        {"a word that is no class lists nothing, and says so", {.kind = "yusuan"}, {}, true},
    };
    for (const Case &c : cases) {
        // Made before the window opens, so that a message raised while the tree is built is
        // caught, and made afresh for each case, so that the count below belongs to that case
        // alone.
        dlg::DialogScript script;
        frm财务科目浏览 *w = open(c.parameters);
        ASSERT_NE(w, nullptr);
        // Each node gives one line, indented by two spaces a level, so this comparison covers
        // order and nesting as well as which subjects are listed.
        EXPECT_EQ(test::treeLines(w->TreeView1), c.tree) << c.name;
        // Counted before the second activation below, which is checked for its tree only.
        EXPECT_EQ(script.asked().size(), c.told ? 1u : 0u) << c.name << ": " << script.lastText().toStdString();
        if (c.told) {
            EXPECT_TRUE(script.lastText().contains(s("yusuan"))) << c.name;
        }
        // Activated again: built anew, no subject twice.
        w->fireActivate();
        EXPECT_EQ(test::treeLines(w->TreeView1), c.tree) << c.name;
        // The window is unloaded and its deletion carried out here, so that the next case does not
        // meet the one before it.
        w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SubjectBrowserTest, ClickingASubjectShowsItsCodeAndWholeName) {
    Form *f = windows::open(s("frm财务科目浏览"));
    f->setProperty("Text1(0).Tag", s("预算"));
    f->setProperty("Command2.Tag", s("分摊单"));
    f->setProperty("Text1(0).Text", s("50101"));
    f->setProperty("Text1(1).Text", s("办公用品"));
    f->Show();
    auto *w = dynamic_cast<frm财务科目浏览 *>(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), s("财务科目浏览"));
    EXPECT_TRUE(w->Text1[0]->isReadOnly());
    EXPECT_EQ(w->Text1[0]->text(), s("50101"));  // the caller's until a click
    EXPECT_EQ(w->Text1[1]->text(), s("办公用品"));
    EXPECT_FALSE(w->TreeView1->image(1).isNull());

    // A QPointer turns null when its object is destroyed, so it tells a window that was closed and
    // deleted from one that still exists, without touching freed memory.
    QPointer<Form> alive(w);
    QTest::mouseClick(w->Command1, Qt::LeftButton);  // 选择 with nothing selected
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->isVisible());

    // 501 is a budget subject itself, so it is having children, not being of another kind, that
    // keeps it from filling the boxes.
    click(w->TreeView1, "501");  // a subject with children clears the boxes
    EXPECT_EQ(w->Text1[0]->text(), s(""));
    EXPECT_EQ(w->Text1[1]->text(), s(""));
    w->TreeView1->Nodes().Item(s("$501"))->setExpanded(true);
    click(w->TreeView1, "50102");
    EXPECT_EQ(w->Text1[0]->text(), s("50102"));
    // This name has a space in it. The node reads "50102 邮电 通讯费", so taking only the word after
    // the code would lose 通讯费.
    EXPECT_EQ(w->Text1[1]->text(), s("邮电 通讯费"));
    // 503 belongs only to a system not yet in force; it can be clicked here because 分摊单 lifts that
    // restriction.
    click(w->TreeView1, "503");
    EXPECT_EQ(w->Text1[0]->text(), s("503"));
    EXPECT_EQ(w->Text1[1]->text(), s("修缮费"));

    QTest::mouseClick(w->Command1, Qt::LeftButton);  // 选择 with a subject selected closes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    frm财务科目浏览 *again = open({});
    QPointer<Form> second(again);
    QTest::mouseClick(again->Command2, Qt::LeftButton);  // 退出
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
}

// A parent code that names no subject: the subject stands at the top level,
// the rest of the tree is whole, and the user is told once.
TEST_F(SubjectBrowserTest, ASubjectWhoseParentIsMissingStandsAtTheTop) {
    // No budget system names 50104, so the browser is opened with 分摊单 below; otherwise the subject
    // would be filtered out before its parent mattered.
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('50104', '印刷费', '599', 1)"));
    dlg::DialogScript script;
    frm财务科目浏览 *w = open({.sharing = "分摊单"});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(test::treeLines(w->TreeView1),
              (QStringList{"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费", "    50103 材料费",
                           "  502 工资", "  503 修缮费", "  504 设备费", "  505 会议费", "50104 印刷费"}));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, s("科目 50104 的上级科目 599 不存在"));
    EXPECT_EQ(script.last()->title, s("系统提示"));
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
}

// Parent codes that name each other: the walk up the parents ends, both
// subjects are shown, and the user is told of the loop.
TEST_F(SubjectBrowserTest, ParentCodesInALoopEndTheWalk) {
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 其他) VALUES ('90', '甲', '91', 1)"));
    // Only 90 is of the kind asked for; 91 comes in as its parent. The walk goes from 90 to 91 and
    // back to 90, which it has already met, and stops there. 90 then stands at the top with 91
    // beneath it, so each is shown once.
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 其他) VALUES ('91', '乙', '90', 0)"));
    dlg::DialogScript script;
    frm财务科目浏览 *w = open({.kind = "其他"});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(test::treeLines(w->TreeView1),
              (QStringList{"7 往来", "  701 押金", "    70101 押金退还", "90 甲", "  91 乙"}));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, s("科目 90 与上级科目 91 形成循环"));
}

// The status query's form view looks a line's subject up: the browser opens
// modally on the form's department and the line's kind and category.
TEST_F(SubjectBrowserTest, StatusQueryLookUpOpensTheBrowserOnTheLine) {
    core::logon().setFields({s("E2"), s("李四"), s("D1"), s("财务处"), s("P2"), s("会计")});
    // The two lines differ in kind, and only the first has a category, so a look-up that took its
    // values from the wrong line would show another tree.
    addForm({.state = St::Unsubmitted,
             .lines = {{"50101", s("10"), "纸", "预算", "管理费用"}, {"601", s("5"), "学费", "非预算", ""}}});
    QMdiArea area;  // the main window's document area
    area.setGeometry(100, 50, 1400, 900);
    area.show();
    Form::setMdiArea(&area);
    auto *query = form<Frm报销审批查询>();
    query->resize(1300, 850);
    query->Show();
    query->Combo1->setText(s("全部"));
    query->Combo2->setText(s("全部"));
    QTest::mouseClick(query->Command3, Qt::LeftButton);
    ASSERT_EQ(query->ListView1->ListItems().Count(), 1);

    // What the browser held while it was open, copied out because the window is gone by the time
    // the look-up returns. documentChild starts as true so that a browser that was never found
    // fails the check for a dialog.
    struct Seen {
        QString tag, kind, category, row, command1;
        QStringList tree;
        bool documentChild = true;
        QPoint centre;
    };
    // Performs one look-up from start to end: enters the line's box, presses its button, and reads
    // and closes the browser from inside the modal loop. The focus event is sent directly, so the
    // result does not hang on the window system granting real focus.
    const auto lookUp = [query](int line) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(query->Text2[size_t(line)], &in);
        Seen seen;
        // Must be queued before the button is clicked, because that click does not return while
        // the browser is modal. The timer fires within the modal loop; without it nothing would
        // close the browser and the test would hang.
        QTimer::singleShot(0, [&seen] {
            frm财务科目浏览 *b = nullptr;
            for (Form *f : Form::loadedForms())
                if (auto *found = dynamic_cast<frm财务科目浏览 *>(f); found && found->isModalShown())
                    b = found;
            // Leaves seen at its defaults, whose empty strings and tree then fail the expectations
            // below.
            if (!b)
                return;
            seen = {b->Tag,
                    b->property("Text1(0).Tag").toString(),
                    b->property("Text1(1).Tag").toString(),
                    b->property("TreeView1.Tag").toString(),
                    b->property("Command1.Tag").toString(),
                    test::treeLines(b->TreeView1),
                    b->subWindow() != nullptr,
                    b->geometry().center()};
            // 退出 ends the modal loop, which lets the click on Command10 return.
            QTest::mouseClick(b->Command2, Qt::LeftButton);
        });
        QTest::mouseClick(query->Command10[size_t(line)], Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    };

    dlg::DialogScript script;
    const Seen budget = lookUp(0);
    EXPECT_EQ(budget.tag, s("D1"));
    EXPECT_EQ(budget.kind, s("预算"));
    EXPECT_EQ(budget.category, s("管理费用"));
    EXPECT_EQ(budget.row, s("0"));
    EXPECT_EQ(budget.command1, s("审批"));
    EXPECT_EQ(budget.tree, (QStringList{"5 支出", "  501 办公支出", "    50101 办公用品", "    50102 邮电 通讯费"}));
    // A dialog centred over the document area, not a document child.
    EXPECT_FALSE(budget.documentChild);
    // The browser is a window of its own, so its geometry is in screen coordinates; the area's
    // centre is mapped to the screen to be compared with it. The tolerance is the sum of both
    // offsets: 2 across and 2 down passes, 3 and 2 does not.
    const QPoint areaCentre = area.viewport()->mapToGlobal(area.viewport()->rect().center());
    EXPECT_LE((budget.centre - areaCentre).manhattanLength(), 4)
        << budget.centre.x() << "," << budget.centre.y() << " vs " << areaCentre.x() << "," << areaCentre.y();

    // This line has no category, so 602 (其他) is listed beside 601 (代收代付).
    const Seen nonBudget = lookUp(1);
    EXPECT_EQ(nonBudget.row, s("1"));
    EXPECT_EQ(nonBudget.tree, (QStringList{"6 代收代付", "  601 代收学费", "  602 代付水电"}));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    query->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The area is a local of this test, so the forms must let go of it before it is destroyed; the
    // query window is unloaded and deleted first.
    Form::setMdiArea(nullptr);
}

}  // namespace
