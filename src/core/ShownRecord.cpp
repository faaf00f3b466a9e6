/*
 * Adapts each kind of widget to the set, current and restore functions through which ShownRecord
 * fills, reads and refills a box. ShownRecord reads current right after a fill and later compares
 * with that reading, so what the widget made of a value, not the value itself, counts as
 * untouched. The closures hold plain widget pointers, so the widgets must outlive them. A separate
 * helper reports row changes in a grid.
 */
#include "core/ShownRecord.h"

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

namespace kit {

namespace {
QString textOf(const QVariant *v) { return v ? v->toString() : QString(); }
}  // namespace

ShownBox lineBox(QLineEdit *box) {
    return {[box](const QVariant *v) { box->setText(textOf(v)); },
            [box] { return QVariant(box->text()); },
            [box](const QVariant &typed) { box->setText(typed.toString()); }};
}

ShownBox notesBox(QPlainTextEdit *box) {
    return {[box](const QVariant *v) { box->setPlainText(textOf(v)); },
            [box] { return QVariant(box->toPlainText()); },
            [box](const QVariant &typed) { box->setPlainText(typed.toString()); }};
}

ShownBox labelBox(QLabel *label) {
    return {[label](const QVariant *v) { label->setText(textOf(v)); }, {}, {}};
}

ShownBox checkBox(QAbstractButton *box) {
    return {[box](const QVariant *v) { box->setChecked(v && v->toBool()); },
            [box] { return QVariant(box->isChecked()); },
            [box](const QVariant &typed) { box->setChecked(typed.toBool()); }};
}

ShownBox optionGroup(std::vector<QAbstractButton *> group) {
    auto choose = [group](int which) {
        // An exclusive group cannot be left with none on while exclusive.
        for (QAbstractButton *b : group) {
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(exclusive);
        }
        // A place outside the group, such as -1 or 3 in a group of three, leaves all buttons off.
        if (which >= 0 && which < int(group.size()))
            group[size_t(which)]->setChecked(true);
    };
    return {[choose](const QVariant *v) { choose(v ? v->toInt() : -1); },
            [group] {
                for (size_t i = 0; i < group.size(); ++i)
                    if (group[i]->isChecked())
                        return QVariant(int(i));
                return QVariant(-1);
            },
            [choose](const QVariant &typed) { choose(typed.toInt()); }};
}

ShownBox datePicker(DTPicker *picker, std::function<QDate()> whenNone) {
    // whenNone runs at each fill that needs it, so the substitute can follow the window's current
    // state; without whenNone it is today.
    auto set = [picker, whenNone](const QDate &d) {
        if (d.isValid() || picker->CheckBox()) {
            picker->setValue(d);
            return;
        }
        // A picker with no tick cannot show "no date": it shows the date the
        // window gives for none (never the date of the record before).
        picker->setValue(whenNone ? whenNone() : QDate::currentDate());
    };
    return {[set](const QVariant *v) { set(v ? v->toDate() : QDate()); },
            [picker] { return QVariant(picker->Value()); },
            [set](const QVariant &typed) { set(typed.toDate()); }};
}

namespace {
int itemOf(ComboBox *box, bool byData, const QVariant &v) {
    if (!byData)
        return box->findText(v.toString(), Qt::MatchExactly);
    // Keys are compared as integers and the first match wins, so of two items with the same key
    // the upper one is chosen.
    for (int i = 0; i < box->ListCount(); ++i)
        if (box->ItemData(i) == v.toLongLong())
            return i;
    return -1;
}

void choose(ComboBox *box, bool byData, const QVariant *v, const std::function<void(const QVariant &)> &addMissing) {
    int i = v ? itemOf(box, byData, *v) : -1;
    // addMissing may add nothing, so the box is searched again; an index still at -1 then means no
    // choice.
    if (v && i < 0 && addMissing) {
        addMissing(*v);
        i = itemOf(box, byData, *v);
    }
    box->setListIndex(i);
    if (i < 0 && box->isEditable())
        box->setEditText(v && !byData ? v->toString() : QString());
}
}  // namespace

ShownBox comboBox(ComboBox *box, bool byData, std::function<void(const QVariant &)> addMissing) {
    return {[box, byData, addMissing](const QVariant *v) { choose(box, byData, v, addMissing); },
            [box, byData] {
                // With no item chosen a null QVariant comes back, which restore turns into no
                // choice; read as a key it would be 0 and could match an item whose data is 0.
                if (byData)
                    return box->ListIndex() >= 0 ? QVariant(box->ItemData(box->ListIndex())) : QVariant();
                return QVariant(box->Text());
            },
            [box, byData](const QVariant &typed) { choose(box, byData, typed.isNull() ? nullptr : &typed, {}); }};
}

void onRowMove(FlexGrid *grid, QObject *context, std::function<void(int from, int to)> moved) {
    // LeaveCell comes while the grid still stands on the row it leaves.
    auto from = std::make_shared<int>(grid->Row());
    QObject::connect(grid, &FlexGrid::LeaveCell, context, [grid, from] { *from = grid->Row(); });
    QObject::connect(grid, &FlexGrid::RowColChange, context, [grid, from, moved] {
        // Moving from row 3 to row 5, LeaveCell stores 3 and the call is moved(3, 5); a move along
        // the row calls nothing. The stored row is updated before the call, so a move made inside
        // moved starts from the right row.
        const int was = *from;
        *from = grid->Row();
        if (was != grid->Row())
            moved(was, grid->Row());
    });
}

}  // namespace kit
