/*
 * Checks the department tree and the post list as they stand in real widgets. Each test starts
 * from emptied organisation tables, writes its own rows, calls a fill function and compares the
 * widget's whole content with an expected list. The widgets hold a stale entry before the first
 * fill, so a fill that added to the old content instead of replacing it would fail.
 */
#include "masterdata/DepartmentTree.h"

#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/TreeView.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>

namespace {

using namespace masterdata;

class DepartmentTreeFillTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("职能部门new"), QStringLiteral("上级部门new"), QStringLiteral("岗位信息new"),
                     QStringLiteral("员工档案")});
    }

    // An ended department gets the past date 2023-12-31, any other one NULL.
    static void department(const QString &code, const QString &name, int position, bool ended = false) {
        db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置, 终止日期) "
                                 "VALUES (?, ?, ?, ?)"),
                  {code, name, position, ended ? QVariant(QDate(2023, 12, 31)) : QVariant()});
    }
    static void link(const QString &code, const QString &parent, const QDate &from) {
        db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
                  {code, parent, from});
    }

    // Every node of the widget as "key<parentKey|text|image", in the order
    // of the Nodes collection.
    static QStringList describe(const TreeView &tree) {
        QStringList out;
        // Nodes are counted from 1 up to and including Count(); a loop that stopped before Count()
        // would miss the last one.
        for (int i = 1; i <= tree.Nodes().Count(); ++i) {
            const Node *n = tree.Nodes().Item(i);
            // A top-level node has no parent to ask for a key, so nothing stands between the two
            // marks: $02<|02 财务处|1.
            out << n->Key() + QLatin1Char('<') + (n->Parent() ? n->Parent()->Key() : QString()) + QLatin1Char('|') +
                       n->Text() + QLatin1Char('|') + QString::number(n->Image);
        }
        return out;
    }
};

TEST_F(DepartmentTreeFillTest, NodesHangUnderTheirCurrentParentsInTheWidget) {
    const QDate y2020(2020, 1, 1), y2024(2024, 1, 1);
    department(QStringLiteral("01"), QStringLiteral("办公室"), 2);
    department(QStringLiteral("02"), QStringLiteral("财务处"), 1);
    department(QStringLiteral("0201"), QStringLiteral("核算科"), 3);
    department(QStringLiteral("03"), QStringLiteral("旧处"), 4, /*ended*/ true);
    department(QStringLiteral("0301"), QStringLiteral("旧科"), 5);
    department(QStringLiteral("0302"), QStringLiteral("旧科二"), 6);
    department(QStringLiteral("X"), QStringLiteral("环甲"), 7);
    department(QStringLiteral("Y"), QStringLiteral("环乙"), 8);
    link(QStringLiteral("0201"), QStringLiteral("01"), y2020);  // moved from 办公室 to 财务处
    link(QStringLiteral("0201"), QStringLiteral("02"), y2024);
    link(QStringLiteral("0301"), QStringLiteral("03"), y2020);  // under an ended parent
    link(QStringLiteral("0302"), QStringLiteral("0301"), y2020);
    link(QStringLiteral("X"), QStringLiteral("Y"), y2020);  // a loop
    // With this link X and Y name each other as parent, so no walk down from a top-level node
    // reaches either.
    link(QStringLiteral("Y"), QStringLiteral("X"), y2020);

    TreeView tree;
    // Whatever was there before goes.
    tree.Nodes().Add(QStringLiteral("$old"), QStringLiteral("old"));
    const std::vector<DepartmentNode> nodes = FillDepartmentTree(&tree, DepartmentOrder::DisplayPosition);

    // 02 has position 1 and comes before 01 with position 2; 0201 follows its parent at once
    // although its own position is 3.
    EXPECT_EQ(describe(tree), (QStringList{"$02<|02 财务处|1", "$0201<$02|0201 核算科|1", "$01<|01 办公室|1"}));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].key, QStringLiteral("$0201"));
    // The code comes back from the key and from the text before the blank.
    const Node *moved = tree.Nodes().Item(QStringLiteral("$0201"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(departmentCodeFromKey(moved->Key()), QStringLiteral("0201"));
    EXPECT_EQ(moved->Text().section(QLatin1Char(' '), 0, 0), QStringLiteral("0201"));

    // Ending the department that holds a child removes both on the next fill.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = '02'"), {QDate(2024, 6, 30)});
    // The latest link of 0201 still names 02, so it does not fall back to its older parent 01.
    FillDepartmentTree(&tree, DepartmentOrder::DisplayPosition);
    EXPECT_EQ(describe(tree), (QStringList{"$01<|01 办公室|1"}));
}

TEST_F(DepartmentTreeFillTest, PostListHoldsTheDepartmentsStaffedPostsOnly) {
    test::OrgBuilder org(db());
    org.employee(QStringLiteral("E1"), QStringLiteral("张三"), QString());
    // P1 alone meets both conditions: P2 has nobody in it, and P3 belongs to D2 although E1 holds
    // it too.
    org.post(QStringLiteral("P1"), QStringLiteral("处长"), QStringLiteral("D1"), QStringLiteral("E1"));
    org.post(QStringLiteral("P2"), QStringLiteral("空岗"), QStringLiteral("D1"));
    org.post(QStringLiteral("P3"), QStringLiteral("科长"), QStringLiteral("D2"), QStringLiteral("E1"));

    ListBox list;
    list.AddItem(QStringLiteral("left over"));
    FillPostList(&list, QStringLiteral("D1"));
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.List(0), QStringLiteral("P1 处长[E1 张三]"));
    FillPostList(&list, QStringLiteral("D9"));
    EXPECT_EQ(list.ListCount(), 0);
}

}  // namespace
