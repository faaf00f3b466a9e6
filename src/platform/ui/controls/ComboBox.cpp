/*
 * Wraps Qt's combo box so that filling or restyling the list never looks like a choice made by the
 * user. Methods that rearrange items set quiet_ for their duration, and the signal handlers tell
 * no Click or Change while it is set. Key presses come in by two ways: through the event filter on
 * the edit box, or through keyPressEvent when there is only a list.
 */
#include "platform/ui/controls/ComboBox.h"

#include "platform/ui/controls/ControlEvents.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {
// The numbers have a role of their own, so they do not collide with data stored under Qt::UserRole
// through the inherited setItemData.
constexpr int kDataRole = Qt::UserRole + 7;
}

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    watchEditor();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!quiet_)
            emit Click();
    });
}

void ComboBox::watchEditor() {
    if (QLineEdit *le = lineEdit()) {
        le->installEventFilter(this);
        connect(le, &QLineEdit::textEdited, this, [this](const QString &) {
            if (!quiet_)
                emit Change();
        });
    }
}

void ComboBox::AddItem(const QString &text, int index) {
    QScopedValueRollback guard(quiet_, true);
    // Qt makes the first item put into an empty list the current one and shows its text, so the
    // state before is kept for restoring.
    const int before = currentIndex();
    const QString editText = isEditable() ? currentText() : QString();
    // An index outside the list appends: with three items, -1 and 7 both give 3.
    const int at = index < 0 || index > count() ? count() : index;
    insertItem(at, text);
    QComboBox::setItemData(at, qint64(0), kDataRole);
    newIndex_ = at;
    if (before < 0) {  // the first item must not choose itself
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(editText);
    }
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= count())
        return;
    QScopedValueRollback guard(quiet_, true);
    const bool wasCurrent = index == currentIndex();
    const QString editText = isEditable() ? currentText() : QString();
    removeItem(index);
    // Qt would move on to a neighbouring item; instead nothing is chosen, and what stood in the
    // edit box stays.
    if (wasCurrent) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(editText);
    }
}

void ComboBox::Clear() {
    QScopedValueRollback guard(quiet_, true);
    clear();
    if (isEditable())
        setEditText(QString());
    newIndex_ = -1;
}

qint64 ComboBox::ItemData(int i) const {
    return i >= 0 && i < count() ? itemData(i, kDataRole).toLongLong() : 0;
}

void ComboBox::setItemData(int i, qint64 value) {
    if (i >= 0 && i < count())
        QComboBox::setItemData(i, value, kDataRole);
}

void ComboBox::setListIndex(int i) {
    setCurrentIndex(i >= 0 && i < count() ? i : -1);
}

QString ComboBox::Text() const {
    if (isEditable())
        return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void ComboBox::setText(const QString &text) {
    if (isEditable()) {
        setEditText(text);
        // QLineEdit sends textEdited only for the user's typing, so a text set by code has to tell
        // Change here.
        emit Change();
        return;
    }
    const int i = findText(text, Qt::MatchExactly);
    if (i >= 0)
        setCurrentIndex(i);
}

void ComboBox::setStyle(int style) {
    QScopedValueRollback guard(quiet_, true);
    style_ = style;
    // The index is read before the edit box comes or goes and set again afterwards, still quiet,
    // so a change of style tells no Click.
    const int index = currentIndex();
    setEditable(style != vbComboDropdownList);
    if (isEditable()) {
        setInsertPolicy(QComboBox::NoInsert);
        watchEditor();
    }
    setCurrentIndex(index);
}

void ComboBox::setLocked(bool on) {
    locked_ = on;
    if (QLineEdit *le = lineEdit())
        le->setReadOnly(on);
}

void ComboBox::showPopup() {
    if (locked_)
        return;
    // Told before the list opens, so a handler can still fill it.
    emit DropDown();
    QComboBox::showPopup();
}

void ComboBox::keyPressEvent(QKeyEvent *e) {
    int ascii = vbKeyAscii(e);
    if (ascii != 0 && !isEditable()) {  // the edit box's keys were told by the filter
        // Handlers get the code by reference. After a 0 the base class never sees the key, so it
        // cannot pick an item by its first letter.
        emit KeyPress(ascii);
        if (ascii == 0)
            return;
    }
    if (locked_ && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down))
        return;
    QComboBox::keyPressEvent(e);
}

bool ComboBox::eventFilter(QObject *o, QEvent *e) {
    if (o == lineEdit() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        int ascii = vbKeyAscii(k);
        if (ascii != 0) {
            emit KeyPress(ascii);
            if (ascii == 0)
                return true;
        }
    }
    return QComboBox::eventFilter(o, e);
}
