/*
 * Wraps QListWidget as a list of texts with a number per row. Click and ItemCheck are raised from
 * Qt's own change notices, so a setter such as setListIndex can raise them just as the user does.
 * AddItem, RemoveItem, Clear and setStyle hold quiet_ set while they work, which silences both.
 * Text and setText go through ListIndex and setListIndex.
 */
#include "platform/ui/controls/ListBox.h"

#include "platform/ui/controls/ControlEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace {
// Role under which a row carries its ItemData number, apart from the text it shows.
constexpr int kDataRole = Qt::UserRole + 7;
}

ListBox::ListBox(QWidget *parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!quiet_)
            emit Click();
    });
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        if (!quiet_ && style_ == vbListBoxCheckbox)
            emit ItemCheck(row(it));
    });
}

void ListBox::AddItem(const QString &text, int index) {
    // The guard puts quiet_ back to its former value on leaving, whichever way the method ends.
    QScopedValueRollback guard(quiet_, true);
    auto *it = new QListWidgetItem(text);
    it->setData(kDataRole, qint64(0));
    if (style_ == vbListBoxCheckbox) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    if (index < 0 || index > count())
        addItem(it);
    else
        insertItem(index, it);
    // Asked for only after the insertion, because a sorted list picks the row itself and may
    // ignore the index given.
    newIndex_ = row(it);
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= count())
        return;
    QScopedValueRollback guard(quiet_, true);
    const bool wasSelected = item(index)->isSelected();
    delete takeItem(index);
    // When the current row goes, Qt makes a neighbour current and, in single selection, selects
    // it. Both are undone here so that ListIndex gives -1 after the selected row is removed.
    if (wasSelected && multiSelect_ == vbMultiSelectNone) {
        clearSelection();
        setCurrentRow(-1);
    }
}

void ListBox::Clear() {
    QScopedValueRollback guard(quiet_, true);
    clear();
    newIndex_ = -1;
}

QString ListBox::List(int i) const { return i >= 0 && i < count() ? item(i)->text() : QString(); }
void ListBox::setList(int i, const QString &text) {
    if (i >= 0 && i < count())
        item(i)->setText(text);
}
qint64 ListBox::ItemData(int i) const {
    return i >= 0 && i < count() ? item(i)->data(kDataRole).toLongLong() : 0;
}
void ListBox::setItemData(int i, qint64 value) {
    if (i >= 0 && i < count())
        item(i)->setData(kDataRole, value);
}

int ListBox::ListIndex() const {
    // With multiple selection this is the row that has the focus, which need not be selected.
    if (multiSelect_ != vbMultiSelectNone)
        return currentRow();
    const auto sel = selectedItems();
    return sel.isEmpty() ? -1 : row(sel.first());
}

void ListBox::setListIndex(int i) {
    // An index out of range, such as -1, takes the selection away instead of being ignored.
    if (i < 0 || i >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
}

QString ListBox::Text() const { return List(ListIndex()); }

// Selects the first row whose text matches exactly, case included; without a match the selection
// stays as it is.
void ListBox::setText(const QString &text) {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == text) {
            setListIndex(i);
            return;
        }
}

bool ListBox::Selected(int i) const {
    if (i < 0 || i >= count())
        return false;
    return style_ == vbListBoxCheckbox ? item(i)->checkState() == Qt::Checked : item(i)->isSelected();
}

void ListBox::setSelected(int i, bool on) {
    if (i < 0 || i >= count())
        return;
    if (style_ == vbListBoxCheckbox)
        item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    else
        item(i)->setSelected(on);
}

// Counts through Selected, so the result is the number of check marks in the check box style and
// of selected rows otherwise.
int ListBox::SelCount() const {
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += Selected(i) ? 1 : 0;
    return n;
}

void ListBox::setMultiSelect(int mode) {
    multiSelect_ = mode;
    setSelectionMode(mode == vbMultiSelectSimple ? QAbstractItemView::MultiSelection
                     : mode == vbMultiSelectExtended ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
}

void ListBox::setStyle(int style) {
    QScopedValueRollback guard(quiet_, true);
    style_ = style;
    for (int i = 0; i < count(); ++i) {
        if (style == vbListBoxCheckbox) {
            item(i)->setFlags(item(i)->flags() | Qt::ItemIsUserCheckable);
            // Every mark starts cleared, even when the style was already vbListBoxCheckbox.
            item(i)->setCheckState(Qt::Unchecked);
        } else {
            item(i)->setFlags(item(i)->flags() & ~Qt::ItemIsUserCheckable);
            // The view draws a box wherever this role has a value, so the value itself must go;
            // unchecking would leave an empty box.
            item(i)->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

int ListBox::TopIndex() const {
    // Looks up the row one pixel inside the top left corner of the visible area; an empty list
    // gives 0.
    const QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

void ListBox::setTopIndex(int i) {
    if (i >= 0 && i < count())
        scrollToItem(item(i), QAbstractItemView::PositionAtTop);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *e) {
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void ListBox::keyPressEvent(QKeyEvent *e) {
    int ascii = vbKeyAscii(e);
    if (ascii != 0) {
        // The slot may change the code; 0 means the key is used up and the list must not see it.
        emit KeyPress(ascii);
        if (ascii == 0)
            return;
    }
    QListWidget::keyPressEvent(e);
}
