#pragma once
#include "platform/ui/controls/ItemTreeWidget.h"
#include "platform/ui/controls/OleColor.h"

#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

class TreeView;

// Where Nodes.Add puts a node, relative to the node it names.
enum : int { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

// One node of a TreeView. Owned by its tree; valid until it is removed or
// the tree is cleared.
class Node {
public:
    QString Key() const { return key_; }
    QString Text() const;
    void setText(const QString &t);
    QString Tag;
    int Image = 0;
    // 1-based position in the tree's Nodes collection (order of adding).
    int Index() const;

    Node *Parent() const;
    int Children() const;     // number of children
    Node *Child() const;      // first child
    Node *Next() const;       // next sibling
    Node *Previous() const;   // previous sibling
    Node *FirstSibling() const;
    Node *LastSibling() const;
    Node *Root() const;       // top-level ancestor
    QString FullPath() const; // texts from the root, joined by "\"

    bool Expanded() const;
    void setExpanded(bool on);
    bool Checked() const;
    void setChecked(bool on);
    bool Selected() const;
    void setSelected(bool on);
    bool Bold() const;
    void setBold(bool on);
    OleColorValue ForeColor() const { return fore_; }
    void setForeColor(OleColorValue c);
    OleColorValue BackColor() const { return back_; }
    void setBackColor(OleColorValue c);
    // Expands the ancestors and scrolls the node into view.
    void EnsureVisible();

    QTreeWidgetItem *item() const { return item_; }

private:
    friend class TreeView;
    friend class TreeNodes;
    Node(TreeView *tree, QTreeWidgetItem *item, QString key) : tree_(tree), item_(item), key_(std::move(key)) {}
    Node *sibling(int offset) const;
    TreeView *tree_;
    QTreeWidgetItem *item_;
    QString key_;
    OleColorValue fore_ = vbWindowText, back_ = vbWindowBackground;
    bool checked_ = false;  // last check state seen, to tell NodeCheck
};

// The Nodes collection of a TreeView.
//
// Add returns nullptr and adds nothing when the key is already in the tree
// or when the relative key names no node (the original raised an error in
// both cases; windows check the result where they expect it).
class TreeNodes {
public:
    explicit TreeNodes(TreeView *tree) : tree_(tree) {}
    // relative: key of the node the relationship refers to; empty for the top level.
    Node *Add(const QString &relative, int relationship, const QString &key, const QString &text, int image = 0);
    Node *Add(Node *relative, int relationship, const QString &key, const QString &text, int image = 0);
    // A top-level node at the end.
    Node *Add(const QString &key, const QString &text) { return Add(QString(), tvwLast, key, text); }
    int Count() const { return int(order_.size()); }
    Node *Item(int index) const;  // 1-based
    Node *Item(const QString &key) const;
    Node *operator()(const QString &key) const { return Item(key); }
    Node *operator()(int index) const { return Item(index); }
    bool Exists(const QString &key) const { return byKey_.contains(key); }
    // Removes the node with its descendants.
    void Remove(const QString &key);
    void Remove(int index);
    void Clear();
    int indexOf(const Node *n) const;

private:
    friend class TreeView;
    void forget(Node *n);
    void removeNode(Node *n);
    TreeView *tree_;
    std::vector<std::unique_ptr<Node>> order_;
    QHash<QString, Node *> byKey_;
};

// The tree of nodes by key ("$" + code keys are the custom).
class TreeView : public ItemTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    TreeNodes &Nodes() { return nodes_; }
    const TreeNodes &Nodes() const { return nodes_; }

    // The selected node; setting it selects without NodeClick. nullptr: none.
    Node *SelectedItem() const;
    void setSelectedItem(Node *n);

    bool Checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool on);
    // Pictures for the nodes' Image numbers (1-based, as an image list).
    void setImages(const QList<QIcon> &images) { images_ = images; }
    QIcon image(int index) const { return index >= 1 && index <= images_.size() ? images_[index - 1] : QIcon(); }

    static Node *nodeOf(const QTreeWidgetItem *item);

signals:
    void NodeClick(Node *node);
    void NodeCheck(Node *node);
    void Expand(Node *node);
    void Collapse(Node *node);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void currentItemMovedByKey(QTreeWidgetItem *item) override;

private:
    friend class Node;
    friend class TreeNodes;
    void prepareItem(QTreeWidgetItem *item);
    TreeNodes nodes_;
    bool checkboxes_ = false;
    bool settingCheck_ = false;
    QList<QIcon> images_;
};
