/*
 * Gives a QTreeWidget a node interface in which each item carries the address of its Node under
 * kNodeRole, and the Node points back to the item. TreeNodes owns the nodes in order_, in order of
 * adding, with byKey_ as an index of those that have a key; the tree owns the items. Adding and
 * removing must therefore keep items, order_ and byKey_ in step. TreeView turns item signals into
 * node signals, and settingCheck_ silences the ones caused by the code's own check changes.
 */
#include "platform/ui/controls/TreeView.h"

#include "platform/ui/controls/ControlEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <functional>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

// The index of an item among its siblings and the means to insert a sibling.
int siblingIndex(QTreeWidgetItem *item) {
    QTreeWidgetItem *p = item->parent();
    return p ? p->indexOfChild(item) : item->treeWidget()->indexOfTopLevelItem(item);
}

void insertSibling(QTreeWidget *tree, QTreeWidgetItem *parent, int index, QTreeWidgetItem *item) {
    if (parent)
        parent->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
}

int siblingCount(QTreeWidget *tree, QTreeWidgetItem *parent) {
    return parent ? parent->childCount() : tree->topLevelItemCount();
}

QTreeWidgetItem *siblingAt(QTreeWidget *tree, QTreeWidgetItem *parent, int index) {
    // An index off either end gives null, on which Next and Previous rely at the last and first
    // sibling.
    if (index < 0 || index >= siblingCount(tree, parent))
        return nullptr;
    return parent ? parent->child(index) : tree->topLevelItem(index);
}

}  // namespace

// ---- Node ------------------------------------------------------------------

QString Node::Text() const { return item_->text(0); }
void Node::setText(const QString &t) { item_->setText(0, t); }
// Counts from 1 in order of adding, not by place in the tree; it scans the list, and removing an
// earlier node lowers it.
int Node::Index() const { return tree_->nodes_.indexOf(this) + 1; }

Node *Node::Parent() const { return TreeView::nodeOf(item_->parent()); }
int Node::Children() const { return item_->childCount(); }
Node *Node::Child() const { return item_->childCount() ? TreeView::nodeOf(item_->child(0)) : nullptr; }

Node *Node::sibling(int offset) const {
    return TreeView::nodeOf(siblingAt(tree_, item_->parent(), siblingIndex(item_) + offset));
}
Node *Node::Next() const { return sibling(1); }
Node *Node::Previous() const { return sibling(-1); }
Node *Node::FirstSibling() const { return TreeView::nodeOf(siblingAt(tree_, item_->parent(), 0)); }
Node *Node::LastSibling() const {
    return TreeView::nodeOf(siblingAt(tree_, item_->parent(), siblingCount(tree_, item_->parent()) - 1));
}
Node *Node::Root() const {
    QTreeWidgetItem *i = item_;
    while (i->parent())
        i = i->parent();
    return TreeView::nodeOf(i);
}
QString Node::FullPath() const {
    QStringList parts;
    // Prepending while climbing puts the root first, as in Fruit\Apple; the parts are texts, not
    // keys.
    for (QTreeWidgetItem *i = item_; i; i = i->parent())
        parts.prepend(i->text(0));
    return parts.join(u'\\');
}

bool Node::Expanded() const { return item_->isExpanded(); }
void Node::setExpanded(bool on) { item_->setExpanded(on); }
bool Node::Checked() const { return item_->checkState(0) == Qt::Checked; }
void Node::setChecked(bool on) {
    tree_->settingCheck_ = true;
    // checked_ keeps the state apart from the item, so that it survives setCheckboxes(false) and a
    // user's change can be told from other item changes.
    checked_ = on;
    item_->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    tree_->settingCheck_ = false;
}
// The current item can be deselected, so both conditions are needed.
bool Node::Selected() const { return tree_->currentItem() == item_ && item_->isSelected(); }
void Node::setSelected(bool on) {
    if (on)
        tree_->setSelectedItem(this);
    else
        item_->setSelected(false);
}
bool Node::Bold() const { return item_->font(0).bold(); }
void Node::setBold(bool on) {
    QFont f = item_->font(0);
    f.setBold(on);
    item_->setFont(0, f);
}
void Node::setForeColor(OleColorValue c) {
    fore_ = c;
    item_->setForeground(0, OleColor(c));
}
void Node::setBackColor(OleColorValue c) {
    back_ = c;
    item_->setBackground(0, OleColor(c));
}
void Node::EnsureVisible() {
    for (QTreeWidgetItem *p = item_->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree_->scrollToItem(item_);
}

// ---- Nodes -------------------------------------------------------------------

Node *TreeNodes::Add(const QString &relative, int relationship, const QString &key, const QString &text,
                     int image) {
    Node *rel = nullptr;
    if (!relative.isEmpty()) {
        rel = Item(relative);
        if (!rel) {
            qWarning("TreeView: no node with key %s", qPrintable(relative));
            return nullptr;
        }
    }
    return Add(rel, relationship, key, text, image);
}

Node *TreeNodes::Add(Node *rel, int relationship, const QString &key, const QString &text, int image) {
    if (!key.isEmpty() && byKey_.contains(key)) {
        qWarning("TreeView: key %s is not unique", qPrintable(key));
        return nullptr;
    }
    auto *item = new QTreeWidgetItem(QStringList{text});
    if (!rel) {
        // With no relative the node goes to the top level, first for tvwFirst and last for any
        // other relationship.
        insertSibling(tree_, nullptr, relationship == tvwFirst ? 0 : tree_->topLevelItemCount(), item);
    } else if (relationship == tvwChild) {
        rel->item_->addChild(item);
    } else {
        QTreeWidgetItem *parent = rel->item_->parent();
        // With the relative third of five siblings, at is 2: tvwFirst inserts at 0, tvwNext at 3,
        // tvwPrevious at 2, pushing the relative down, and other values at 5, the end.
        const int at = siblingIndex(rel->item_);
        const int index = relationship == tvwFirst ? 0
                        : relationship == tvwNext ? at + 1
                        : relationship == tvwPrevious ? at
                        : siblingCount(tree_, parent);
        insertSibling(tree_, parent, index, item);
    }
    auto node = std::unique_ptr<Node>(new Node(tree_, item, key));
    Node *n = node.get();
    n->Image = image;
    // This link is what nodeOf reads back; the Node lives on the heap behind a unique_ptr, so its
    // address holds when order_ grows.
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
    if (image > 0)
        item->setIcon(0, tree_->image(image));
    tree_->prepareItem(item);
    order_.push_back(std::move(node));
    if (!key.isEmpty())
        byKey_.insert(key, n);
    return n;
}

Node *TreeNodes::Item(int index) const {
    return index >= 1 && index <= Count() ? order_[size_t(index - 1)].get() : nullptr;
}

Node *TreeNodes::Item(const QString &key) const { return byKey_.value(key, nullptr); }

int TreeNodes::indexOf(const Node *n) const {
    for (size_t i = 0; i < order_.size(); ++i)
        if (order_[i].get() == n)
            return int(i);
    return -1;
}

void TreeNodes::forget(Node *n) {
    // The key must go first, since erasing from order_ frees the node that holds it.
    if (!n->key_.isEmpty())
        byKey_.remove(n->key_);
    const int i = indexOf(n);
    if (i >= 0)
        order_.erase(order_.begin() + i);
}

void TreeNodes::removeNode(Node *n) {
    if (!n)
        return;
    // Deleting an item deletes its children too, so the nodes of the whole subtree are gathered
    // while the items still exist, and freed after. Removing a node with two leaves frees three
    // nodes.
    std::vector<Node *> doomed;
    std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *it) {
        doomed.push_back(TreeView::nodeOf(it));
        for (int i = 0; i < it->childCount(); ++i)
            collect(it->child(i));
    };
    collect(n->item_);
    delete n->item_;
    for (Node *d : doomed)
        if (d)
            forget(d);
}

void TreeNodes::Remove(const QString &key) { removeNode(Item(key)); }
void TreeNodes::Remove(int index) { removeNode(Item(index)); }

void TreeNodes::Clear() {
    // Items go before nodes so that no item is left with the address of a freed node.
    tree_->clear();
    order_.clear();
    byKey_.clear();
}

// ---- TreeView ------------------------------------------------------------------

TreeView::TreeView(QWidget *parent) : ItemTreeWidget(parent), nodes_(this) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) {
        if (Node *n = nodeOf(i))
            emit Expand(n);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) {
        if (Node *n = nodeOf(i))
            emit Collapse(n);
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *i, int column) {
        Node *n = nodeOf(i);
        if (!n || column != 0 || !checkboxes_ || settingCheck_)
            return;
        // itemChanged also fires for text, colour and icon changes, so the state is compared with
        // checked_ and only a real switch emits NodeCheck.
        const bool now = i->checkState(0) == Qt::Checked;
        if (now != n->checked_) {
            n->checked_ = now;
            emit NodeCheck(n);
        }
    });
}

TreeView::~TreeView() {
    // The items go with the widget; the nodes must not outlive them.
    clear();
}

Node *TreeView::nodeOf(const QTreeWidgetItem *item) {
    if (!item)
        return nullptr;
    return reinterpret_cast<Node *>(item->data(0, kNodeRole).value<quintptr>());
}

Node *TreeView::SelectedItem() const { return nodeOf(currentItem()); }

void TreeView::setSelectedItem(Node *n) {
    if (!n) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    setCurrentItem(n->item_);
    n->item_->setSelected(true);
}

void TreeView::prepareItem(QTreeWidgetItem *item) {
    // Qt draws a box only where check state data exists, so without checkboxes_ none is set.
    if (checkboxes_) {
        settingCheck_ = true;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        settingCheck_ = false;
    }
}

void TreeView::setCheckboxes(bool on) {
    checkboxes_ = on;
    // Without the guard, setFlags would reach the itemChanged handler before the saved state is
    // back, and a checked node would be taken as just unchecked.
    settingCheck_ = true;
    for (const auto &n : nodes_.order_) {
        if (on) {
            n->item_->setFlags(n->item_->flags() | Qt::ItemIsUserCheckable);
            n->item_->setCheckState(0, n->checked_ ? Qt::Checked : Qt::Unchecked);
        } else {
            n->item_->setFlags(n->item_->flags() & ~Qt::ItemIsUserCheckable);
            // Clearing the state data removes the box; checked_ keeps the value for the next time.
            n->item_->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    settingCheck_ = false;
}

void TreeView::mousePressEvent(QMouseEvent *e) {
    // The base call comes first so that the selection is already up to date when NodeClick fires.
    QTreeWidget::mousePressEvent(e);
    QTreeWidgetItem *item = itemAt(e->position().toPoint());
    // itemAt answers for the whole row, indentation and expander included, so the rectangle keeps
    // clicks there from counting.
    if (item && e->button() == Qt::LeftButton && visualItemRect(item).contains(e->position().toPoint())) {
        const QRect r = visualRect(indexFromItem(item));
        if (r.contains(e->position().toPoint()))
            if (Node *n = nodeOf(item))
                emit NodeClick(n);
    }
}

// Emits the same NodeClick as a mouse press; a null item emits nothing.
void TreeView::currentItemMovedByKey(QTreeWidgetItem *item) {
    if (Node *found = nodeOf(item))
        emit NodeClick(found);
}
