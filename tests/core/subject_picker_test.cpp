/*
 * Checks how accounting subjects are arranged into a tree and how the picker form shows them and
 * hands a choice back. One part calls arrangeSubjectTree directly on rows made in memory; the rest
 * opens the form on a small 财务科目 table that SetUp fills afresh. Nodes are looked up by the key "$"
 * plus the code, so the layout and the form must agree on it. A choice is read from OnChosen, from
 * Result or from the return of pick. Where a message is expected, the DialogScript is set up
 * before the step that raises it and is read afterwards.
 */
#include "core/CoreWindows.h"
#include "core/SubjectTree.h"
#include "core/SubjectPickerWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/TestDb.h"
#include "support/TreeLines.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {

using core::Subject;
using core::SubjectRow;

QStringList render(TreeView *tree) { return test::treeLines(tree); }

// EnsureVisible comes first because the tree starts collapsed and Qt gives an empty rectangle for
// an item under a closed parent, whose centre would miss the node. The click goes to the viewport,
// since visualItemRect answers in its coordinates.
void clickNode(TreeView *tree, Node *n) {
    n->EnsureVisible();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n->item()).center());
}

// The builder alone: order by code length then code, parents from
// 上级科目代号 hung from the last row back; a missing parent or a loop stops
// the building at that row, or moves only that row to the top, and nothing
// makes it run on forever.
TEST(SubjectTree, ArrangesByParentCodeAndStopsAtABrokenParent) {
    // The name is made from the code: row("10", "2") is subject 10 named n10, and its line in the
    // tree reads "10 n10".
    auto row = [](const char *code, const char *parent) {
        return SubjectRow{QString::fromLatin1(code), QStringLiteral("n") + QString::fromLatin1(code), QString(),
                          QString::fromLatin1(parent), QDate(), std::nullopt};
    };
    struct Case {
        const char *name;
        std::vector<SubjectRow> rows;  // in the reading order: shorter codes first
        QStringList tree;
        // Empty when no parent was broken. With HangAtTop it is filled as well, although the
        // building goes on.
        QString stoppedBy;
        core::BrokenParents broken = core::BrokenParents::StopBuilding;
    };
    // Rows are hung from the last back. In the missing parent case 100 goes under 2 and 12 under
    // 10, then 11 finds no 99 and the building stops, so 10 has not reached 2 and stays at the top
    // with its child 12. With HangAtTop the same rows go on past 11, and 10 does get under 2. In
    // the last case 5 is met first, yet the message names 3, the first broken row in reading
    // order.
    const Case cases[] = {
        {"whole tree",
         {row("2", ""), row("3", ""), row("10", "2"), row("11", "3"), row("12", "10"), row("21", "12"),
          row("100", "2"), row("2", "10") /* a repeated code is left out */},
         {"2 n2", "  10 n10", "    12 n12", "      21 n21", "  100 n100", "3 n3", "  11 n11"},
         QString()},
        {"missing parent: the rows after it keep their places, it and those before stay at the top",
         {row("2", ""), row("10", "2"), row("11", "99"), row("12", "10"), row("100", "2")},
         {"2 n2", "  100 n100", "10 n10", "  12 n12", "11 n11"},
         QStringLiteral("科目 11 的上级科目 99 不存在")},
        {"two subjects naming each other",
         {row("3", "4"), row("4", "3"), row("5", "")},
         {"3 n3", "  4 n4", "5 n5"},
         QStringLiteral("科目 3 与上级科目 4 形成循环")},
        {"a subject naming itself",
         {row("2", ""), row("6", "6"), row("10", "2")},
         {"2 n2", "  10 n10", "6 n6"},
         QStringLiteral("科目 6 与上级科目 6 形成循环")},
        {"a loop closed through a long chain",
         {row("1", "1234"), row("12", "1"), row("123", "12"), row("1234", "123")},
         {"1 n1", "  12 n12", "    123 n123", "      1234 n1234"},
         QStringLiteral("科目 1 与上级科目 1234 形成循环")},
        {"missing parent hung at the top: only that subject moves",
         {row("2", ""), row("10", "2"), row("11", "99"), row("12", "10"), row("100", "2")},
         {"2 n2", "  10 n10", "    12 n12", "  100 n100", "11 n11"},
         QStringLiteral("科目 11 的上级科目 99 不存在"), core::BrokenParents::HangAtTop},
        {"hung at the top: a loop and a missing parent, the first row's named",
         {row("3", "4"), row("4", "3"), row("5", "77")},
         {"3 n3", "  4 n4", "5 n5"},
         QStringLiteral("科目 3 与上级科目 4 形成循环"), core::BrokenParents::HangAtTop},
    };
    for (const Case &c : cases) {
        const core::SubjectTreeLayout layout = core::arrangeSubjectTree(c.rows, c.broken);
        QStringList lines;
        // Entries list a parent directly before its subtree, so indenting by depth is enough to
        // spell out the tree.
        for (const auto &e : layout.entries) {
            lines << QString(2 * e.depth, QLatin1Char(' ')) + e.text;
            EXPECT_EQ(e.key, QStringLiteral("$") + e.row.code) << c.name;
        }
        EXPECT_EQ(lines, c.tree) << c.name;
        EXPECT_EQ(layout.stoppedBy, c.stoppedBy) << c.name;
    }
}

class SubjectPickerTest : public test::DbTest {
protected:
    // openPicker opens the form by its name, so the windows are registered first; the table is
    // cleared so that the rows below make up the whole tree.
    void SetUp() override {
        core::registerCoreWindows();
        clearTables({QStringLiteral("财务科目")});
        struct S { const char *code; const char *name; const char *parent; bool ended; };
        // The rows go in out of code order, so the order seen in the tree is not that of
        // insertion. An empty parent is stored as NULL, because *s.parent is then the terminating
        // zero. 5010206 has an end date and is still expected in the tree.
        for (const S &s : {S{"501", "教育事业支出", "", false}, S{"50102", "商品和服务支出", "501", false},
                           S{"5010203", "差旅 交通费", "50102", false}, S{"5010206", "招待费", "50102", true},
                           S{"50101", "工资福利支出", "501", false}, S{"401", "事业收入", "", false},
                           S{"40101", "", "401", false}, S{"9", "孤儿", "", false}})
            db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 终止日期) VALUES (?, ?, ?, ?)"),
                      {QString::fromUtf8(s.code), QString::fromUtf8(s.name),
                       *s.parent ? QVariant(QString::fromUtf8(s.parent)) : QVariant(),
                       s.ended ? QVariant(QDate(2023, 12, 31)) : QVariant()});
    }
    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        // An unloaded form's object lives until its deferred delete is delivered. No event loop
        // does that between tests, so it is done by hand, or old forms would last into the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives null when the name opens no form of this type, so callers assert before using it. The
    // subjects have been read by the time it returns.
    frm会计科目浏览 *openPicker() {
        auto *p = dynamic_cast<frm会计科目浏览 *>(windows::open(QStringLiteral("frm会计科目浏览")));
        if (p)
            p->Show();
        return p;
    }
};

TEST_F(SubjectPickerTest, ShowsEverySubjectAsATreeCollapsed) {
    frm会计科目浏览 *p = openPicker();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("会计科目浏览"));
    // Among siblings the shorter code comes first, so 9 stands before 401 although it would sort
    // after it as text. 40101 has no name and keeps the blank after its code.
    EXPECT_EQ(render(p->TreeView1), (QStringList{
                                         "9 孤儿",
                                         "401 事业收入", "  40101 ",
                                         "501 教育事业支出",
                                         "  50101 工资福利支出",
                                         "  50102 商品和服务支出", "    5010203 差旅 交通费", "    5010206 招待费",
                                     }));
    // Nodes are numbered from 1, so the last index is Count() itself.
    for (int i = 1; i <= p->TreeView1->Nodes().Count(); ++i)
        EXPECT_FALSE(p->TreeView1->Nodes().Item(i)->Expanded());
    // Tag holds the parent's code, and is empty for a subject whose parent is NULL.
    EXPECT_EQ(p->TreeView1->Nodes().Item(QStringLiteral("$5010206"))->Tag, QStringLiteral("50102"));
    EXPECT_EQ(p->TreeView1->Nodes().Item(QStringLiteral("$501"))->Tag, QString());
    EXPECT_TRUE(p->Text1[0]->isReadOnly());
    EXPECT_TRUE(p->Text1[1]->isReadOnly());
}

TEST_F(SubjectPickerTest, MissingParentStopsTheTreeThereWithAMessage) {
    // 40102 sorts between 40101 and 50101. Going back from the end, 5010206, 5010203, 50102 and
    // 50101 are hung before 402 is looked for and not found.
    db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('40102', '其他', '402')"));
    dlg::DialogScript script;
    frm会计科目浏览 *p = openPicker();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QStringLiteral("科目 40102 的上级科目 402 不存在"));
    EXPECT_EQ(script.last()->title, QStringLiteral("系统提示"));
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    // The longer codes were handled before and keep their places; 40101,
    // read before the broken row, stays at the top level.
    EXPECT_EQ(render(p->TreeView1), (QStringList{
                                         "9 孤儿", "401 事业收入",
                                         "501 教育事业支出",
                                         "  50101 工资福利支出",
                                         "  50102 商品和服务支出", "    5010203 差旅 交通费", "    5010206 招待费",
                                         "40101 ", "40102 其他",
                                     }));
}

TEST_F(SubjectPickerTest, ClickShowsTheWholeNameAndChooseHandsItBack) {
    frm会计科目浏览 *p = openPicker();
    ASSERT_NE(p, nullptr);
    std::vector<Subject> told;
    p->OnChosen = [&](const Subject &s) { told.push_back(s); };

    // Lasts for the whole test, so its empty list at the end covers both the press with nothing
    // selected and the real choice.
    dlg::DialogScript script;
    QTest::mouseClick(p->Command1, Qt::LeftButton);  // nothing selected: stays, silent
    EXPECT_TRUE(isFormLoaded<frm会计科目浏览>());
    EXPECT_TRUE(told.empty());

    clickNode(p->TreeView1, p->TreeView1->Nodes().Item(QStringLiteral("$40101")));
    EXPECT_EQ(p->Text1[0]->text(), QStringLiteral("40101"));
    EXPECT_EQ(p->Text1[1]->text(), QString());
    // This name has a blank inside, so taking only the last word of the node's text would show 交通费
    // alone.
    clickNode(p->TreeView1, p->TreeView1->Nodes().Item(QStringLiteral("$5010203")));
    EXPECT_EQ(p->Text1[0]->text(), QStringLiteral("5010203"));
    EXPECT_EQ(p->Text1[1]->text(), QStringLiteral("差旅 交通费"));

    // Choosing unloads the form, so a QPointer is taken first: it turns null if the object is
    // destroyed, where p would dangle.
    QPointer<frm会计科目浏览> alive(p);
    QTest::mouseClick(p->Command1, Qt::LeftButton);
    const Subject expected{QStringLiteral("5010203"), QStringLiteral("差旅 交通费")};
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], expected);
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->Result, expected);
    EXPECT_FALSE(isFormLoaded<frm会计科目浏览>());
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(SubjectPickerTest, ExpandingAfterAChoiceShowsAndSelectsTheExpandedNode) {
    frm会计科目浏览 *p = openPicker();
    ASSERT_NE(p, nullptr);
    Node *income = p->TreeView1->Nodes().Item(QStringLiteral("$401"));
    Node *spending = p->TreeView1->Nodes().Item(QStringLiteral("$501"));
    income->setExpanded(true);  // nothing selected yet: nothing shown
    EXPECT_EQ(p->Text1[0]->text(), QString());

    // From here a node is selected, so expanding another moves the selection to it: 501 replaces
    // 401 and is what Command1 hands back, though it was not clicked.
    clickNode(p->TreeView1, income);
    spending->setExpanded(true);
    EXPECT_EQ(p->Text1[0]->text(), QStringLiteral("501"));
    EXPECT_EQ(p->TreeView1->SelectedItem(), spending);
    std::optional<Subject> chosen;
    p->OnChosen = [&](const Subject &s) { chosen = s; };
    QTest::mouseClick(p->Command1, Qt::LeftButton);
    EXPECT_EQ(chosen, (Subject{QStringLiteral("501"), QStringLiteral("教育事业支出")}));
}

TEST_F(SubjectPickerTest, ModalPickReturnsTheChoiceOrNothing) {
    // The modal picker is answered from inside its own event loop.
    auto answer = [](const QString &key, bool choose) {
        // The timer is set before pick blocks and fires once pick runs its loop. key and choose
        // are copied because answer has returned by then.
        QTimer::singleShot(0, [key, choose] {
            auto *p = dynamic_cast<frm会计科目浏览 *>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Tag, QStringLiteral("预算体系"));
            clickNode(p->TreeView1, p->TreeView1->Nodes().Item(key));
            QTest::mouseClick(choose ? p->Command1 : p->Command2, Qt::LeftButton);
        });
    };
    answer(QStringLiteral("$50101"), true);
    EXPECT_EQ(frm会计科目浏览::pick(nullptr, QStringLiteral("预算体系")),
              (Subject{QStringLiteral("50101"), QStringLiteral("工资福利支出")}));

    // The node is clicked here too before Command2 is pressed: a selected subject alone is no
    // choice.
    answer(QStringLiteral("$401"), false);
    EXPECT_EQ(frm会计科目浏览::pick(nullptr, QStringLiteral("预算体系")), std::nullopt);
}

TEST_F(SubjectPickerTest, OpeningAgainReadsTheSubjectsAfresh) {
    frm会计科目浏览 *p = openPicker();
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p->Command2, Qt::LeftButton);
    EXPECT_FALSE(isFormLoaded<frm会计科目浏览>());
    // Destroys the closed form, so that the second opening cannot meet the old object with its old
    // nodes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('5010204', '会议费', '50102')"));
    p = openPicker();
    ASSERT_NE(p, nullptr);
    Node *n = p->TreeView1->Nodes().Item(QStringLiteral("$5010204"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Parent()->Key(), QStringLiteral("$50102"));
}

TEST_F(SubjectPickerTest, ReadingFailureIsShownAsDescription) {
    db().exec(QStringLiteral("ALTER TABLE 财务科目 RENAME TO 财务科目_隐藏"));
    dlg::DialogScript script;
    frm会计科目浏览 *p = openPicker();
    // The name is put back before the assertions, because a failed ASSERT leaves the test at once
    // and later tests would find no table. The form is still returned after the failure, with an
    // empty tree.
    db().exec(QStringLiteral("ALTER TABLE 财务科目_隐藏 RENAME TO 财务科目"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TreeView1->Nodes().Count(), 0);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->title, QStringLiteral("系统提示"));
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
}

}  // namespace
