// Trees and lists: nodes by key, list views, list and combo boxes.
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/TreeView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks that entries of trees and lists are found by key or position, keep their data when others
// are added or removed, and raise signals only where expected. Two helpers read a tree's order
// back as lists of keys, this one by walking from the first child through its siblings, so the
// parent must not be null. The controls differ on changes made by code: choosing a tree node stays
// silent, while setting the ListIndex of a list or combo box fires Click. Tests that click into a
// view show it and process events first, so that item rectangles are laid out.
QStringList keysOfChildren(Node *parent) {
    QStringList keys;
    for (Node *n = parent->Child(); n; n = n->Next())
        keys << n->Key();
    return keys;
}

// Top-level nodes have no parent node to walk from, so their order is read from the widget's
// items, each mapped back to its node.
QStringList topKeys(TreeView &t) {
    QStringList keys;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        keys << TreeView::nodeOf(t.topLevelItem(i))->Key();
    return keys;
}

}  // namespace

TEST(TreeView, NodesByKeyWithParentsAndSiblingOrder) {
    TreeView t;
    Node *root = t.Nodes().Add("$001", "001 总务处");
    ASSERT_NE(root, nullptr);
    t.Nodes().Add("$001", tvwChild, "$00101", "00101 车队");
    t.Nodes().Add("$001", tvwChild, "$00102", "00102 食堂");
    t.Nodes().Add("$00101", tvwFirst, "$00100", "00100 办公室");    // first among the relative's siblings
    t.Nodes().Add("$00101", tvwNext, "$0010a", "0010a 维修");      // right after its relative
    t.Nodes().Add("$00101", tvwPrevious, "$0010b", "0010b 仓库");  // right before it
    t.Nodes().Add(QString(), tvwFirst, "$000", "000 校长办公室");  // first top-level node
    t.Nodes().Add("$00102", tvwLast, "$00103", "00103 宿舍");       // last of the relative's siblings

    EXPECT_EQ(t.Nodes().Count(), 8);
    EXPECT_EQ(topKeys(t), (QStringList{"$000", "$001"}));
    // The first two children stand as 00101, 00102. Then 00100 goes to the front, 0010a right
    // after 00101, 0010b between 00100 and 00101, and 00103 to the end.
    EXPECT_EQ(keysOfChildren(root), (QStringList{"$00100", "$0010b", "$00101", "$0010a", "$00102", "$00103"}));
    Node *canteen = t.Nodes()("$00102");
    ASSERT_NE(canteen, nullptr);
    EXPECT_EQ(canteen->Parent(), root);
    EXPECT_EQ(canteen->Text(), "00102 食堂");
    EXPECT_EQ(canteen->Previous()->Key(), "$0010a");
    EXPECT_EQ(canteen->FirstSibling()->Key(), "$00100");
    EXPECT_EQ(canteen->LastSibling()->Key(), "$00103");
    EXPECT_EQ(canteen->Root(), root);
    // Only direct children count; the root itself and the top-level $000 make up the 8 in all.
    EXPECT_EQ(root->Children(), 6);
    EXPECT_EQ(root->Parent(), nullptr);
    // Index follows the order of adding, not the place in the tree: $001, $00101, $00102 gives 3,
    // although this node is the fifth of its siblings.
    EXPECT_EQ(canteen->Index(), 3);  // third one added
    EXPECT_EQ(t.Nodes().Item(3), canteen);
    EXPECT_EQ(canteen->FullPath(), "001 总务处\\00102 食堂");
}

TEST(TreeView, DuplicateKeyOrMissingRelativeAddsNothing) {
    TreeView t;
    ASSERT_NE(t.Nodes().Add("$1", "one"), nullptr);
    // A key already in use gives null and leaves the first node as it was, its text included, so
    // callers must check the result before using it.
    EXPECT_EQ(t.Nodes().Add("$1", "again"), nullptr);
    EXPECT_EQ(t.Nodes().Add("$9", tvwChild, "$2", "orphan"), nullptr);
    EXPECT_EQ(t.Nodes().Count(), 1);
    EXPECT_EQ(t.topLevelItemCount(), 1);
    EXPECT_EQ(t.Nodes()("$1")->Text(), "one");
    EXPECT_EQ(t.Nodes()("$2"), nullptr);
}

TEST(TreeView, RemoveTakesTheDescendantsAndFreesTheirKeys) {
    TreeView t;
    t.Nodes().Add("$1", "one");
    t.Nodes().Add("$1", tvwChild, "$11", "child");
    t.Nodes().Add("$11", tvwChild, "$111", "grandchild");
    t.Nodes().Add("$2", "two");
    // Three of the four nodes go with this one call, since child and grandchild hang below $1.
    t.Nodes().Remove("$1");
    EXPECT_EQ(t.Nodes().Count(), 1);
    EXPECT_FALSE(t.Nodes().Exists("$111"));
    // Indexes close up after a removal: $2 was the fourth node added and is now number 1.
    EXPECT_EQ(t.Nodes()("$2")->Index(), 1);
    EXPECT_NE(t.Nodes().Add("$111", "reused"), nullptr);
    t.Nodes().Clear();
    EXPECT_EQ(t.Nodes().Count(), 0);
    EXPECT_EQ(t.SelectedItem(), nullptr);
}

TEST(TreeView, ClickingANodeTellsNodeClickButSelectingInCodeDoesNot) {
    TreeView t;
    t.resize(300, 300);
    Node *a = t.Nodes().Add("$a", "a");
    Node *b = t.Nodes().Add("$b", "b");
    t.Nodes().Add("$b", tvwChild, "$b1", "b1");
    t.show();
    QApplication::processEvents();
    std::vector<Node *> clicked;
    QObject::connect(&t, &TreeView::NodeClick, [&](Node *n) { clicked.push_back(n); });
    t.setSelectedItem(a);
    EXPECT_EQ(t.SelectedItem(), a);
    EXPECT_TRUE(clicked.empty());

    // Mouse events go to the viewport, because visualItemRect gives its coordinates.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(b->item()).center());
    EXPECT_EQ(clicked, std::vector<Node *>{b});
    EXPECT_EQ(t.SelectedItem(), b);

    // Moving with the keys selects too, and tells it.
    t.setFocus();
    // a is the row right above b, so one step up reaches it.
    QTest::keyClick(t.viewport(), Qt::Key_Up);
    EXPECT_EQ(t.SelectedItem(), a);
    EXPECT_EQ(clicked, (std::vector<Node *>{b, a}));

    QSignalSpy expand(&t, &TreeView::Expand);
    b->EnsureVisible();
    // Showing b1 has to open its parent b. The call before it opened nothing, as b is a top-level
    // node, so Expand comes just once.
    t.Nodes()("$b1")->EnsureVisible();
    EXPECT_TRUE(b->Expanded());
    EXPECT_EQ(expand.count(), 1);
}

TEST(TreeView, CheckBoxesTellUserChangesOnly) {
    TreeView t;
    t.setCheckboxes(true);
    Node *n = t.Nodes().Add("$1", "one");
    QSignalSpy checks(&t, &TreeView::NodeCheck);
    n->setChecked(true);
    EXPECT_TRUE(n->Checked());
    EXPECT_EQ(checks.count(), 0);
    // Changing the state on the widget item bypasses setChecked, which keeps NodeCheck quiet for
    // changes from code.
    n->item()->setCheckState(0, Qt::Unchecked);  // as the user's click does
    EXPECT_FALSE(n->Checked());
    EXPECT_EQ(checks.count(), 1);
    n->setForeColor(vbRed);
    n->setBold(true);
    EXPECT_EQ(n->item()->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(n->Bold());
    // QTreeWidget reports colour and font changes through the same itemChanged signal as check
    // marks, so these two must not be taken for a tick.
    EXPECT_EQ(checks.count(), 1);
}

TEST(ListView, ReportViewWithColumnsItemsAndSubItems) {
    ListView v;
    v.resize(400, 300);
    // Index -1 appends. Columns and items count from 1 and can also be looked up by key.
    v.ColumnHeaders().Add(-1, "no", "编号", 1200);
    v.ColumnHeaders().Add(-1, "name", "名称", 2400, lvwColumnRight);
    EXPECT_EQ(v.ColumnHeaders().Count(), 2);
    EXPECT_EQ(v.ColumnHeaders().Item(2)->Width(), 2400);
    EXPECT_EQ(v.ColumnHeaders().Item("no")->Text(), "编号");

    ListItem *a = v.ListItems().Add(-1, "k1", "001");
    // Sub-item 1 is the second column; the first shows the item's own text.
    a->setSubItems(1, "甲");
    // Taking place 1 pushes k1 down to 2, so an index held from before an insertion no longer
    // names the same item.
    ListItem *b = v.ListItems().Add(1, "k2", "000");  // inserted first
    EXPECT_EQ(v.ListItems().Add(-1, "k1", "dup"), nullptr);
    EXPECT_EQ(v.ListItems().Count(), 2);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(v.ListItems().Item("k1")->SubItems(1), "甲");
    a->Tag = "id-7";
    // The tag is found at the item's new position, as it belongs to the item and not to the row.
    EXPECT_EQ(v.ListItems().Item(2)->Tag, "id-7");

    v.setCheckboxes(true);
    QSignalSpy checks(&v, &ListView::ItemCheck);
    a->item()->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(a->Checked());
    EXPECT_EQ(checks.count(), 1);

    v.show();
    QApplication::processEvents();
    QSignalSpy clicks(&v, &ListView::ItemClick);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.visualItemRect(a->item()).center() + QPoint(40, 0));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(v.SelectedItem(), a);
    EXPECT_TRUE(a->Selected());
    v.ListItems().Remove("k2");
    EXPECT_EQ(a->Index(), 1);
    // A key is free again once its item is gone.
    EXPECT_EQ(v.ListItems().Item("k2"), nullptr);
    ASSERT_NE(v.ListItems().Add(-1, "k2", "again"), nullptr);
    EXPECT_EQ(v.ListItems().Item("k2")->Text(), "again");
    v.ListItems().Clear();
    EXPECT_EQ(v.ListItems().Item("k1"), nullptr);
    EXPECT_NE(v.ListItems().Add(-1, "k1", "new"), nullptr);
}

TEST(ListBox, ItemDataTravelsWithItsItemAndListIndexFiresClick) {
    ListBox l;
    QSignalSpy clicks(&l, &ListBox::Click);
    l.AddItem("b");
    // NewIndex is the position of the item added last, so its data has to be set before the next
    // AddItem.
    l.setItemData(l.NewIndex(), 20);
    l.AddItem("a", 0);
    EXPECT_EQ(l.NewIndex(), 0);
    l.setItemData(l.NewIndex(), 10);
    l.AddItem("c");
    l.setItemData(l.NewIndex(), 30);
    EXPECT_EQ(l.ListCount(), 3);
    EXPECT_EQ(l.ListIndex(), -1);  // adding chooses nothing
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(l.ItemData(0), 10);
    // "b" was added at 0 and moved to 1 when "a" went in front, and its 20 moved with it.
    EXPECT_EQ(l.ItemData(1), 20);
    EXPECT_EQ(l.List(2), "c");

    l.setListIndex(1);
    EXPECT_EQ(l.ListIndex(), 1);
    EXPECT_EQ(l.Text(), "b");
    EXPECT_EQ(clicks.count(), 1);
    l.RemoveItem(0);
    EXPECT_EQ(l.ItemData(0), 20);
    EXPECT_EQ(l.ListIndex(), 0);  // still item "b"
    l.RemoveItem(0);              // the chosen item goes: nothing is chosen
    EXPECT_EQ(l.ListIndex(), -1);
    // The one Click is from setListIndex. Neither the shift from 1 to 0 nor the loss of the chosen
    // item fires another.
    EXPECT_EQ(clicks.count(), 1);
    l.Clear();
    EXPECT_EQ(l.ListCount(), 0);
}

TEST(ListBox, UserClickAndMultiSelect) {
    ListBox l;
    l.resize(200, 200);
    for (const char *t : {"x", "y", "z"})
        l.AddItem(t);
    l.show();
    QApplication::processEvents();
    QSignalSpy clicks(&l, &ListBox::Click), dbl(&l, &ListBox::DblClick);
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, l.visualItemRect(l.item(2)).center());
    EXPECT_EQ(l.ListIndex(), 2);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, l.visualItemRect(l.item(2)).center());
    EXPECT_EQ(dbl.count(), 1);

    l.setMultiSelect(vbMultiSelectSimple);
    l.setSelected(0, true);
    l.setSelected(1, true);
    EXPECT_TRUE(l.Selected(0));
    EXPECT_TRUE(l.Selected(1));
    // Item 2, chosen by the mouse earlier, is still selected after the switch to multiple
    // selection, so it counts along with 0 and 1.
    EXPECT_EQ(l.SelCount(), 3);

    l.setStyle(vbListBoxCheckbox);
    // The three selections do not carry over as ticks when the style changes.
    EXPECT_EQ(l.SelCount(), 0);
    l.setSelected(1, true);
    EXPECT_TRUE(l.Selected(1));
    EXPECT_FALSE(l.Selected(0));
}

TEST(ComboBox, AddingChoosesNothingAndListIndexFiresClick) {
    ComboBox c;
    c.setStyle(vbComboDropdownList);
    QSignalSpy clicks(&c, &ComboBox::Click);
    c.AddItem("01 现金");
    c.setItemData(c.NewIndex(), 1);
    c.AddItem("02 转账");
    c.setItemData(c.NewIndex(), 2);
    c.AddItem("00 其他", 0);
    c.setItemData(c.NewIndex(), 9);
    // A plain QComboBox chooses the first item put into an empty list; here the choice must stay
    // empty and no Click may come.
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(c.ItemData(0), 9);
    // "02 转账" was added at 1 and shifted to 2 by the insertion at the front, taking its data
    // along.
    EXPECT_EQ(c.ItemData(2), 2);

    c.setListIndex(2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(c.Text(), "02 转账");
    // In the drop-down list style, setting a text chooses the item that matches it and fires
    // Click; a text that matches none leaves the choice alone.
    c.setText("01 现金");
    EXPECT_EQ(c.ListIndex(), 1);
    EXPECT_EQ(clicks.count(), 2);
    c.setText("no such item");
    EXPECT_EQ(c.ListIndex(), 1);
    c.RemoveItem(1);
    // Removing the chosen item leaves nothing chosen instead of passing the choice to a neighbour,
    // and again without a Click.
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ComboBox, EditableComboKeepsTypedTextAndTellsChange) {
    ComboBox c;
    c.AddItem("甲");
    c.AddItem("乙");
    c.show();
    QApplication::processEvents();
    QSignalSpy changes(&c, &ComboBox::Change);
    c.setFocus();
    // The keys go to the inner line edit, where typing happens, and each one raises its own
    // Change. Typed text that matches no item leaves ListIndex at -1.
    QTest::keyClicks(c.lineEdit(), "ab");
    EXPECT_EQ(c.Text(), "ab");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(c.ListIndex(), -1);
    // Setting the key to 0 drops it before it reaches the text, so "xc" adds only the "c" to "ab".
    QObject::connect(&c, &ComboBox::KeyPress, [](int &k) {
        if (k == 'x')
            k = 0;
    });
    QTest::keyClicks(c.lineEdit(), "xc");
    EXPECT_EQ(c.Text(), "abc");
    c.Clear();
    // Clear empties the typed text as well as the list.
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.ListCount(), 0);
}
