/*
 * Checks how flagged departments and the superiors above them become one flat list, and how that
 * list fills a TreeView. Rows are inserted straight into the department and link tables, read back
 * as strings, and compared in exact order, so a parent has to come before its children. The first
 * test runs its table of cases in one fixture and must empty both tables between them; the second
 * fills the same tree twice.
 */
#include "contracts/CirculationDepartmentTree.h"
#include "funds/WindowDriving.h"
#include "platform/ui/controls/TreeView.h"
#include "support/TestDb.h"

#include <functional>

namespace {

using drive::s;
namespace cc = contracts::circulation;

class CirculationTreeTest : public test::DbTest {
protected:
    void SetUp() override { clearTables({s("职能部门new"), s("上级部门new")}); }

    // The name is built from the code, so "02" is stored as "部门02"; the fill test relies on this
    // when it expects the node text "02 部门02". Leaving out `ended` passes a null QDate, which
    // stands for a department still in use.
    static void dept(const char *code, bool flagged, const QDate &ended = QDate()) {
        db().exec(s("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 终止日期, 发票领用) VALUES (?, ?, ?, ?)"),
                  {s(code), s("部门") + s(code), db::orNull(ended), flagged ? 1 : 0});
    }
    // Every link starts on the same day, so two links of one department can't be told apart by
    // their start date.
    static void link(const char *code, const char *parent, const QDate &ended = QDate()) {
        db().exec(s("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期, 终止日期) VALUES (?, ?, ?, ?)"),
                  {s(code), s(parent), QDate(2015, 1, 1), db::orNull(ended)});
    }
    // "key<parentKey" per node, in the order they are added.
    static QStringList shape() {
        // A top node has an empty parent key, so it ends in the bare sign, as in "B01<".
        QStringList out;
        for (const cc::TreeDepartment &d : cc::circulationDepartments(db()))
            out << d.key + QLatin1Char('<') + d.parentKey;
        return out;
    }
};

TEST_F(CirculationTreeTest, FlaggedDepartmentsHangUnderTheirOpenSuperiorChain) {
    // The date lies in the past on any run. The lambdas capture it by copy.
    const QDate ended(2020, 1, 1);
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no flagged department gives an empty tree",
         [] {
             dept("01", false);
             dept("02", false);
             link("02", "01");
         },
         {}},
        {"an unflagged superior chain is added above the flagged one",
         [] {
             // 01 and 02 are listed because 03 below them is flagged; 09 has no flagged department
             // under it and stays out.
             dept("01", false);
             dept("02", false);
             dept("03", true);
             dept("09", false);
             link("02", "01");
             link("03", "02");
         },
         {s("B01<"), s("B02<B01"), s("B03<B02")}},
        {"a superior sorting after its descendant is added once",
         [] {
             // 09 is wanted twice, as flagged itself and as the superior of 01, but is expected
             // once and ahead of 01 despite its higher code.
             dept("01", true);
             dept("09", true);
             link("01", "09");
         },
         {s("B09<"), s("B01<B09")}},
        {"two open links show the department once",
         [] {
             dept("01", true);
             dept("02", true);
             dept("03", true);
             link("03", "01");
             link("03", "02");
         },
         {s("B01<"), s("B02<"), s("B03<B01")}},
        {"an empty superior code and a department without links are top",
         [] {
             dept("01", true);
             dept("02", true);
             link("01", "");
         },
         {s("B01<"), s("B02<")}},
        {"the ended link is passed over for the open one",
         [] {
             dept("01", true);
             dept("02", true);
             dept("03", true);
             link("03", "01", QDate(2019, 1, 1));
             link("03", "02");
         },
         {s("B01<"), s("B02<"), s("B03<B02")}},
        {"a department whose links all ended is not listed",
         [] {
             // An ended link is not the same as no link: 02 drops out here, while a department
             // without link rows is top.
             dept("01", true);
             dept("02", true);
             link("02", "01", QDate(2019, 1, 1));
         },
         {s("B01<")}},
        {"an ended superior puts the department at the top",
         [ended] {
             // Here the link itself is open and the superior has ended, so 02 stays and merely
             // loses its parent.
             dept("01", false, ended);
             dept("02", true);
             link("02", "01");
         },
         {s("B02<")}},
        {"an unknown superior puts the department at the top",
         [] {
             dept("02", true);
             link("02", "77");
         },
         {s("B02<")}},
        {"an ended department is never listed",
         [ended] {
             dept("01", true, ended);
             dept("02", true);
         },
         {s("B02<")}},
        {"a cycle ends, cut where it closes",
         [] {
             // Going up from 01 leads to 02, then 03, then back to 01. The climb stops there,
             // which makes 03 the top and gives the order 03, 02, 01.
             dept("01", true);
             dept("02", false);
             dept("03", false);
             link("01", "02");
             link("02", "03");
             link("03", "01");
         },
         {s("B03<"), s("B02<B03"), s("B01<B02")}},
        {"a department that is its own superior is top",
         [] {
             dept("01", true);
             link("01", "01");
         },
         {s("B01<")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so rows of the previous case would otherwise
        // remain.
        clearTables({s("职能部门new"), s("上级部门new")});
        c.setUp();
        EXPECT_EQ(shape(), c.expected);
    }
}

TEST_F(CirculationTreeTest, FillingRebuildsTheTreeFromScratch) {
    dept("01", false);
    dept("02", true);
    link("02", "01");
    TreeView tree;
    // A node the fill did not create shows whether old content is removed.
    tree.Nodes().Add(s("Bold"), s("left from before"));
    cc::FillCirculationDepartmentTree(&tree);
    ASSERT_EQ(tree.Nodes().Count(), 2);
    EXPECT_FALSE(tree.Nodes().Exists(s("Bold")));
    Node *child = tree.Nodes().Item(s("B02"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Text(), s("02 部门02"));
    ASSERT_NE(child->Parent(), nullptr);
    EXPECT_EQ(child->Parent()->Key(), s("B01"));

    // The second fill must end at three nodes, B01, B02 and B03, and not add to the two already
    // there.
    dept("03", true);
    cc::FillCirculationDepartmentTree(&tree);
    EXPECT_EQ(tree.Nodes().Count(), 3);
}

}  // namespace
