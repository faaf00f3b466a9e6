/*
 * Checks the tree and the post list as plain data, without a widget. Two tests write departments
 * and dated parent links, load the tree in a given order and compare it with indented lines; a
 * third feeds the builder directly. While render() turns nodes into lines it also checks their
 * keys, texts, depths and parent keys, so comparing the lines covers the structure too. Post items
 * are checked as shown and as the codes taken back from them.
 */
#include "masterdata/DepartmentData.h"

#include "support/TestDb.h"

#include <QDate>

namespace {

using namespace masterdata;

// The tree as indented lines ("code name", two blanks per level), after
// checking that every node hangs under the node above it of one level less.
QStringList render(const std::vector<DepartmentNode> &nodes) {
    QStringList lines;
    // Holds the keys on the path from the top-level node down to the node last seen, one per
    // level, so its size is that node's depth plus one.
    std::vector<QString> keyAtDepth;
    for (const DepartmentNode &n : nodes) {
        EXPECT_EQ(n.key, QStringLiteral("$") + n.code);
        EXPECT_EQ(n.text, n.code + QLatin1Char(' ') + n.name);
        EXPECT_LE(n.depth, static_cast<int>(keyAtDepth.size()));
        // Cutting the path to the node's depth drops the previous sibling and its subtree and
        // leaves the parent last. After B, B2 and B21, the node B1 of depth 1 cuts the path to B
        // alone, so its parent key must be $B.
        keyAtDepth.resize(n.depth);
        EXPECT_EQ(n.parentKey, n.depth == 0 ? QString() : keyAtDepth.back()) << n.key.toStdString();
        keyAtDepth.push_back(n.key);
        lines << QString(2 * n.depth, QLatin1Char(' ')) + n.text;
    }
    return lines;
}

class DepartmentTreeTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("职能部门new"), QStringLiteral("上级部门new"), QStringLiteral("岗位信息new"),
                     QStringLiteral("员工档案")});
    }

    struct Dept {
        const char *code;
        // Empty is stored as NULL, a department without a display position.
        std::optional<int> position;
        bool ended = false;
    };
    struct Link {
        const char *code;
        const char *parent;
        // Empty is stored as NULL; such an undated link does not give the department a parent.
        std::optional<QDate> from;
    };
    // A department's name is its code in lower case letters: "A" is "a".
    static void insert(const std::vector<Dept> &depts, const std::vector<Link> &links) {
        for (const Dept &d : depts)
            db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置, 终止日期) "
                                     "VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(d.code), QString::fromLatin1(d.code).toLower(),
                       d.position ? QVariant(*d.position) : QVariant(),
                       d.ended ? QVariant(QDate(2023, 12, 31)) : QVariant()});
        for (const Link &l : links)
            db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
                      {QString::fromLatin1(l.code), QString::fromLatin1(l.parent),
                       l.from ? QVariant(*l.from) : QVariant()});
    }
};

TEST_F(DepartmentTreeTest, ShapesOfTheOrganisation) {
    const QDate y2020(2020, 1, 1), y2024(2024, 1, 1), future(2099, 1, 1);
    struct Case {
        const char *name;
        std::vector<Dept> depts;
        std::vector<Link> links;
        QStringList expected;
    };
    // Leading blanks give the depth. In the first case B has position 1 and precedes A with 2, and
    // below B the branch of B2 comes before B1 for the same reason. In the loop case W belongs to
    // no loop itself but hangs under X, so it disappears too.
    const std::vector<Case> cases = {
        {"siblings follow the display position, each followed by its subtree",
         {{"A", 2}, {"B", 1}, {"B1", 2}, {"B2", 1}, {"B21", 1}},
         {{"B1", "B", y2020}, {"B2", "B", y2020}, {"B21", "B2", y2020}},
         {"B b", "  B2 b2", "    B21 b21", "  B1 b1", "A a"}},
        {"no link, an empty parent, or only undated links make a top-level node",
         {{"A", 3}, {"B", 1}, {"C", 2}},
         {{"B", "", y2020}, {"C", "A", std::nullopt}},
         {"B b", "C c", "A a"}},
        {"a moved department hangs under the parent of its latest link, even a future one",
         {{"A", 1}, {"B", 2}, {"M", 3}},
         {{"M", "A", y2020}, {"M", "B", future}},
         {"A a", "B b", "  M m"}},
        {"a later link to no parent makes it top-level again",
         {{"A", 1}, {"M", 2}},
         {{"M", "A", y2020}, {"M", "", y2024}},
         {"A a", "M m"}},
        {"two links of the same latest date: the smaller parent code holds",
         {{"A", 2}, {"B", 1}, {"D", 3}},
         {{"D", "B", y2024}, {"D", "A", y2024}, {"D", "B", y2020}},
         {"B b", "A a", "  D d"}},
        {"an ended parent hides its current children and everything below",
         {{"A", 1}, {"P", 2, true}, {"C", 3}, {"G", 4}},
         {{"C", "P", y2020}, {"G", "C", y2020}},
         {"A a"}},
        {"an ended department is missing with its whole subtree",
         {{"A", 1}, {"E", 2, true}, {"F", 3}},
         {{"E", "A", y2020}, {"F", "E", y2020}},
         {"A a"}},
        {"a parent code that names no department hides the child",
         {{"A", 1}, {"C", 2}, {"G", 3}},
         {{"C", "ZZ", y2020}, {"G", "C", y2020}},
         {"A a"}},
        {"departments in a loop of links are not shown and the walk ends",
         {{"R", 1}, {"X", 2}, {"Y", 3}, {"Z", 4}, {"W", 5}},
         {{"X", "Y", y2020}, {"Y", "X", y2020}, {"Z", "Z", y2020}, {"W", "X", y2020}},
         {"R r"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test and reuse codes such as A, so the rows of the case before have
        // to go first.
        SetUp();
        insert(c.depts, c.links);
        EXPECT_EQ(render(LoadDepartmentTree(db(), DepartmentOrder::DisplayPosition)), c.expected);
    }
}

TEST_F(DepartmentTreeTest, EachOrderTheWindowsUse) {
    // Text order and length order differ for these codes: as text 10 and 100 come before 2, by
    // length 2 and 9 come first. 10 and 2 share position 1, which leaves the code to decide, and
    // 100 has no position, which puts it ahead of both.
    insert({{"10", 1}, {"9", 2}, {"100", std::nullopt}, {"2", 1}, {"21", 5}}, {{"21", "2", QDate(2020, 1, 1)}});
    struct Case {
        DepartmentOrder order;
        QStringList expected;
    };
    // 21 stays right behind its parent 2 in each order, because an order ranks siblings and not
    // the list as a whole.
    const std::vector<Case> cases = {
        {DepartmentOrder::DisplayPosition, {"100 100", "10 10", "2 2", "  21 21", "9 9"}},
        {DepartmentOrder::Code, {"10 10", "100 100", "2 2", "  21 21", "9 9"}},
        {DepartmentOrder::CodeLengthThenCode, {"2 2", "  21 21", "9 9", "10 10", "100 100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        EXPECT_EQ(render(LoadDepartmentTree(db(), c.order)), c.expected);
    }
}

TEST_F(DepartmentTreeTest, ACodeMetTwiceIsPlacedOnce) {
    // The fields are code, name and parent code. The second A and the second B are dropped with
    // their names, so the first entry met decides, and C still finds its place under B.
    const std::vector<DepartmentEntry> entries = {
        {"A", "a", ""}, {"B", "b", "A"}, {"A", "again", ""}, {"B", "b2", "A"}, {"C", "c", "B"}};
    EXPECT_EQ(render(buildDepartmentTree(entries)), (QStringList{"A a", "  B b", "    C c"}));
    EXPECT_EQ(departmentCodeFromKey(QStringLiteral("$0201")), QStringLiteral("0201"));
}

TEST_F(DepartmentTreeTest, PostListNamesEachPostWithItsHolder) {
    for (const char *no : {"E1", "E2"})
        db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"),
                  {QString::fromLatin1(no), QStringLiteral("张") + QString::fromLatin1(no)});
    struct Post {
        const char *code, *name, *dept;
        QVariant holder;
    };
    // P2 goes in before P1, yet the list comes back by post code. P3 has no holder, the holder of
    // P4 is not in the employee table and P5 belongs to D2, so two posts remain.
    for (const Post &p : std::vector<Post>{{"P2", "会计", "D1", "E1"},
                                           {"P1", "处长[正]", "D1", "E2"},
                                           {"P3", "空岗", "D1", QVariant()},
                                           {"P4", "无人", "D1", "E9"},
                                           {"P5", "别处", "D2", "E1"}})
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号) VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(p.code), QString::fromUtf8(p.name), QString::fromLatin1(p.dept), p.holder});

    QStringList texts;
    for (const PostListItem &item : 获取岗位信息(db(), QStringLiteral("D1")))
        texts << item.text();
    EXPECT_EQ(texts, (QStringList{"P1 处长[正][E2 张E2]", "P2 会计[E1 张E1]"}));
    EXPECT_TRUE(获取岗位信息(db(), QStringLiteral("D3")).empty());

    // Taken back: everything before the first "[" (a name holding "[" is
    // cut there), and the post code before the first blank.
    EXPECT_EQ(postTextFromItem(texts[1]), QStringLiteral("P2 会计"));
    EXPECT_EQ(postTextFromItem(texts[0]), QStringLiteral("P1 处长"));
    EXPECT_EQ(postCodeFromItem(texts[0]), QStringLiteral("P1"));
}

}  // namespace
