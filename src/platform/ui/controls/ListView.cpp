/*
 * Shows a tree widget as a flat table whose rows and columns are reached through ListItem and
 * ColumnHeader objects. Each ListItem is paired with one QTreeWidgetItem: the collection owns the
 * first, the tree the second, and the address stored under kItemRole leads from the tree item back
 * to its ListItem when Qt reports an event. Callers count rows and headings from 1, Qt from 0.
 * Code that sets check marks holds settingCheck_ meanwhile, so that ItemCheck is not raised for
 * its own changes.
 */
#include "platform/ui/controls/ListView.h"

#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/forms/Form.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Role in column 0 that holds the address of the row's ListItem.
constexpr int kItemRole = Qt::UserRole + 1;

Qt::Alignment qtAlignment(int a) {
    return (a == lvwColumnRight ? Qt::AlignRight : a == lvwColumnCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

// Draws the rules between cells when the list shows grid lines.
class GridLineDelegate : public QStyledItemDelegate {
public:
    GridLineDelegate(ListView *v) : QStyledItemDelegate(v), view_(v) {}
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override {
        QStyledItemDelegate::paint(p, opt, index);
        // Read at each painting, so setGridLines needs only to repaint the viewport.
        if (!view_->GridLines())
            return;
        p->save();
        p->setPen(OleColor(RGB(192, 192, 192)));
        // Each cell draws just its right and bottom edges; its neighbours supply the other two, so
        // no rule is drawn twice.
        p->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        p->restore();
    }

private:
    ListView *view_;
};

}  // namespace

// ---- column headers ---------------------------------------------------------

QString ColumnHeader::Text() const { return view_->headerItem()->text(index_); }
void ColumnHeader::setText(const QString &t) { view_->headerItem()->setText(index_, t); }
int ColumnHeader::Width() const { return toTwips(view_->columnWidth(index_)); }
void ColumnHeader::setWidth(int twips) { view_->setColumnWidth(index_, tw(std::max(0, twips))); }
void ColumnHeader::setAlignment(int a) {
    alignment_ = a;
    view_->headerItem()->setTextAlignment(index_, qtAlignment(a));
    // Qt keeps the alignment per cell, so the rows already present must be changed too. Later rows
    // get theirs in prepareItem.
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        view_->topLevelItem(i)->setTextAlignment(index_, qtAlignment(a));
}

// The position is not used: a new heading goes to the end. The first one takes over the blank
// column the constructor made, as Count() is 0 and the column count is set to 1.
ColumnHeader *ColumnHeaderCollection::Add(int, const QString &key, const QString &text, int widthTw,
                                          int alignment) {
    const int index = Count();
    view_->setColumnCount(index + 1);
    headers_.push_back(std::unique_ptr<ColumnHeader>(new ColumnHeader(view_, index, key)));
    ColumnHeader *h = headers_.back().get();
    h->setText(text);
    // A negative width stands for the default of 1440 twips, which is one inch.
    h->setWidth(widthTw < 0 ? 1440 : widthTw);
    h->setAlignment(alignment);
    return h;
}

ColumnHeader *ColumnHeaderCollection::Item(int index) const {
    return index >= 1 && index <= Count() ? headers_[size_t(index - 1)].get() : nullptr;
}

ColumnHeader *ColumnHeaderCollection::Item(const QString &key) const {
    for (const auto &h : headers_)
        if (h->Key() == key)
            return h.get();
    return nullptr;
}

void ColumnHeaderCollection::Clear() {
    headers_.clear();
    // One blank column stays so that the rows still have a place for their text. Pointers to the
    // former headings are no longer valid.
    view_->setColumnCount(1);
    view_->headerItem()->setText(0, QString());
}

// ---- list items ---------------------------------------------------------------

int ListItem::Index() const { return view_->indexOfTopLevelItem(item_) + 1; }

void ListItem::setSubItems(int i, const QString &t) {
    // Writing past the last column adds columns without a ColumnHeader, which is why the heading
    // looked up below can be null. Column i has heading i + 1: sub-item 1 is in the second column,
    // under heading 2.
    if (i >= view_->columnCount())
        view_->setColumnCount(i + 1);
    item_->setText(i, t);
    if (auto *h = view_->headers_.Item(i + 1))
        item_->setTextAlignment(i, qtAlignment(h->Alignment()));
}

void ListItem::setChecked(bool on) {
    // setCheckState raises itemChanged before it returns, so the flag has to be set around the
    // call. checked_ is updated too, as the handler compares the next mark with it.
    view_->settingCheck_ = true;
    checked_ = on;
    item_->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    view_->settingCheck_ = false;
}

void ListItem::setSelected(bool on) {
    // SelectedItem reads the current item, so in single selection the current item has to move
    // along with the selection.
    if (on && !view_->MultiSelect())
        view_->setCurrentItem(item_);
    item_->setSelected(on);
}

void ListItem::setForeColor(OleColorValue c) {
    fore_ = c;
    for (int i = 0; i < view_->columnCount(); ++i)
        item_->setForeground(i, OleColor(c));
}

void ListItem::setBold(bool on) {
    for (int i = 0; i < view_->columnCount(); ++i) {
        QFont f = item_->font(i);
        f.setBold(on);
        item_->setFont(i, f);
    }
}

void ListItem::EnsureVisible() { view_->scrollToItem(item_); }

ListItem *ListItemCollection::Add(int index, const QString &key, const QString &text) {
    if (!key.isEmpty() && Item(key)) {
        qWarning("ListView: key %s is not unique", qPrintable(key));
        return nullptr;
    }
    auto *item = new QTreeWidgetItem(QStringList{text});
    // With three rows, index 2 inserts at Qt's row 1, while -1, 0 or 9 append at row 3.
    const int at = index >= 1 && index <= Count() ? index - 1 : Count();
    view_->insertTopLevelItem(at, item);
    items_.push_back(std::unique_ptr<ListItem>(new ListItem(view_, item, key)));
    ListItem *li = items_.back().get();
    if (!key.isEmpty())
        byKey_.insert(key, li);
    // The address is stored as a number that listItemOf turns back into a pointer. It stays good
    // while items_ grows, since the vector moves only the unique_ptrs and not the ListItems.
    item->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(li)));
    view_->prepareItem(item);
    return li;
}

int ListItemCollection::Count() const { return view_->topLevelItemCount(); }

ListItem *ListItemCollection::Item(int index) const {
    // Index 0 or one past the end makes topLevelItem return null, which listItemOf passes on as
    // null.
    return ListView::listItemOf(view_->topLevelItem(index - 1));
}

ListItem *ListItemCollection::Item(const QString &key) const {
    return key.isEmpty() ? nullptr : byKey_.value(key);
}

void ListItemCollection::removeItem(ListItem *li) {
    if (!li)
        return;
    if (!li->key_.isEmpty())
        byKey_.remove(li->key_);
    // Deleting a tree item also takes it out of the tree. The ListItem is freed last, because its
    // key and tree item are needed first.
    delete li->item_;
    // items_ is in order of adding, not of display, so the entry is searched for by address.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == li) {
            items_.erase(items_.begin() + long(i));
            break;
        }
}

void ListItemCollection::Remove(int index) { removeItem(Item(index)); }
void ListItemCollection::Remove(const QString &key) { removeItem(Item(key)); }

void ListItemCollection::Clear() {
    // The tree rows go first, as they hold the addresses of the ListItems freed next.
    view_->clear();
    items_.clear();
    byKey_.clear();
}

// ---- ListView -------------------------------------------------------------------

ListView::ListView(QWidget *parent) : ItemTreeWidget(parent), headers_(this), items_(this) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setColumnCount(1);
    headerItem()->setText(0, QString());
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    setItemDelegate(new GridLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (ColumnHeader *h = headers_.Item(section + 1))
            emit ColumnClick(h);
    });
    // Qt sends itemChanged for texts, colours and fonts as well. Only a mark in column 0 that
    // differs from checked_ counts as a tick by the user.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *i, int column) {
        ListItem *li = listItemOf(i);
        if (!li || column != 0 || !checkboxes_ || settingCheck_)
            return;
        const bool now = i->checkState(0) == Qt::Checked;
        if (now != li->checked_) {
            li->checked_ = now;
            emit ItemCheck(li);
        }
    });
}

// Members are destroyed before the base class, so without this the tree would still hold rows
// pointing to ListItems already freed.
ListView::~ListView() { clear(); }

ListItem *ListView::listItemOf(const QTreeWidgetItem *item) {
    if (!item)
        return nullptr;
    return reinterpret_cast<ListItem *>(item->data(0, kItemRole).value<quintptr>());
}

ListItem *ListView::SelectedItem() const { return listItemOf(currentItem()); }

// Moves both the current item and the selection without raising ItemClick; null clears both.
void ListView::setSelectedItem(ListItem *li) {
    if (!li) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    setCurrentItem(li->item_);
    li->item_->setSelected(true);
}

// Gives a new row the alignment of each column that has a heading and, if check boxes are on, an
// empty box, without raising ItemCheck.
void ListView::prepareItem(QTreeWidgetItem *item) {
    for (int i = 0; i < columnCount(); ++i)
        if (auto *h = headers_.Item(i + 1))
            item->setTextAlignment(i, qtAlignment(h->Alignment()));
    if (checkboxes_) {
        settingCheck_ = true;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        settingCheck_ = false;
    }
}

void ListView::setCheckboxes(bool on) {
    checkboxes_ = on;
    settingCheck_ = true;
    for (const auto &li : items_.items_) {
        if (on) {
            li->item_->setFlags(li->item_->flags() | Qt::ItemIsUserCheckable);
            // The mark comes from checked_, so ticks survive switching the boxes off and on again.
            li->item_->setCheckState(0, li->checked_ ? Qt::Checked : Qt::Unchecked);
        } else {
            li->item_->setFlags(li->item_->flags() & ~Qt::ItemIsUserCheckable);
            // Removing the value makes the box disappear; an unchecked state would still be drawn.
            li->item_->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    settingCheck_ = false;
}

void ListView::setFullRowSelect(bool on) {
    fullRowSelect_ = on;
    setAllColumnsShowFocus(on);
}

void ListView::setGridLines(bool on) {
    gridLines_ = on;
    viewport()->update();
}

void ListView::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::mousePressEvent(QMouseEvent *e) {
    // The tree goes first, so the selection is already up to date when ItemClick is raised. A
    // press outside the rows raises nothing.
    QTreeWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        if (ListItem *li = listItemOf(itemAt(e->position().toPoint())))
            emit ItemClick(li);
}

void ListView::currentItemMovedByKey(QTreeWidgetItem *item) {
    if (ListItem *found = listItemOf(item))
        emit ItemClick(found);
}
