#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class ComboBox;
class DTPicker;
class FlexGrid;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;

namespace kit {

// Where the record `holder` holds stands in `rows` (each taken through
// `proj`), judged by the holder's own isOf (the key), or -1: for the
// holders of a shown or edited record to find their list row again.
template <class Holder, class Rows, class Proj>
int placeOfHeld(const Holder &holder, const Rows &rows, Proj proj) {
    int i = 0;
    for (const auto &r : rows) {
        if (holder.isOf(std::invoke(proj, r)))
            return i;
        ++i;
    }
    return -1;
}

// One box of a shown record, as the widget sees it: how to put a value in
// (nullptr: empty the box), what the box holds now, and how to put back what
// the user had typed. Made by the widget kinds below; a window declares its
// boxes through ShownRecord and never makes one itself.
struct ShownBox {
    std::function<void(const QVariant *)> set;
    // What the box holds now; none for a box that only shows (a label).
    std::function<QVariant()> current;
    // Puts back a value the box held; none where typing is never kept.
    std::function<void(const QVariant &)> restore;
};

ShownBox lineBox(QLineEdit *box);
ShownBox notesBox(QPlainTextEdit *box);
ShownBox labelBox(QLabel *label);
ShownBox checkBox(QAbstractButton *box);
// One button of `group` on (by its place; -1: none), as an option group.
ShownBox optionGroup(std::vector<QAbstractButton *> group);
// A date; a null one clears a picker with its tick, and a picker without
// one shows `whenNone()` (never the date of the record before).
ShownBox datePicker(DTPicker *picker, std::function<QDate()> whenNone);
// The item whose text is the value, or with the value as its ItemData
// (`byData`); where none is, `addMissing` (when given) is asked to add it,
// then nothing is chosen (an editable box shows the text alone). Never the
// choice of the record before.
ShownBox comboBox(ComboBox *box, bool byData, std::function<void(const QVariant &)> addMissing);

// The record a window, or a panel of it, shows, and every box that belongs
// to it, declared once: showing a record sets each of them from it or
// empties it, so that nothing of the record shown before stays on screen or
// goes into the next save — and a box added tomorrow is declared where the
// others are, not remembered in every fill.
//
//   kit::ShownRecord<Category> shown_;          // member
//   shown_.text(Text1[0], &Category::code);     // constructor, once
//   shown_.check(Check1, &Category::active);
//   shown_.choice(Combo1, &Category::kind, [this](ComboBox *b, const Category &c) { addKind(b, c.kind); });
//   shown_.other([this](const Category *c) { showColour(c); }, [this] { return QVariant(colour_); });
//
//   shown_.show(rows_[r - 1]);                  // the user picked a row
//   update(db, user, shown_.image(), typed());  // its write compares what was shown
//   shown_.showSaved(saved);                    // the row as the write left it, read inside it
//   shown_.showStored(stored);                  // after a refusal: the row as stored now
//
// Rows that carry `std::optional<Image> image` (a reader's struct) are held
// with it: a write takes image(), never an image looked up by key in a list
// read since. Rows without one (a read-only panel) are shown all the same.
template <class Row>
class ShownRecord {
public:
    // ---- the boxes, declared once (in the window's constructor) ----------

    template <class Value>
    void text(QLineEdit *box, Value value) {
        add(lineBox(box), asText(value));
    }
    template <class Value>
    void text(QPlainTextEdit *box, Value value) {
        add(notesBox(box), asText(value));
    }
    template <class Value>
    void label(QLabel *label, Value value) {
        add(labelBox(label), asText(value));
    }
    template <class Value>
    void check(QAbstractButton *box, Value value) {
        add(checkBox(box), [value](const Row &r) { return QVariant(bool(std::invoke(value, r))); });
    }
    // `which` gives the place in `group` of the button that is on (-1: none).
    template <class Value>
    void options(std::vector<QAbstractButton *> group, Value which) {
        add(optionGroup(std::move(group)), [which](const Row &r) { return QVariant(int(std::invoke(which, r))); });
    }
    // A null date is "no date": see datePicker for a picker without a tick.
    template <class Value>
    void date(DTPicker *picker, Value value, std::function<QDate()> whenNone = {}) {
        add(datePicker(picker, std::move(whenNone)), [value](const Row &r) { return QVariant(QDate(std::invoke(value, r))); });
    }
    // A choice by its text. When the row's value is not in the list (a
    // type, fund or department added since the list was read), `addMissing`
    // reads it and adds it to the box.
    template <class Value>
    void choice(ComboBox *box, Value value, std::function<void(ComboBox *, const Row &)> addMissing = {}) {
        addChoice(box, false, asText(value), std::move(addMissing));
    }
    // A choice by ItemData (a key).
    template <class Value>
    void choiceByData(ComboBox *box, Value value, std::function<void(ComboBox *, const Row &)> addMissing = {}) {
        addChoice(box, true, [value](const Row &r) { return QVariant(qint64(std::invoke(value, r))); },
                  std::move(addMissing));
    }
    // Anything else that belongs to the record (a mark, a picker's pick, a
    // panel, member state, a tree's selection): `show` sets it from a row
    // (nullptr: empties it); `current`, when given, says what it holds now,
    // so that typing in it is told; `restore`, when given, puts back what the
    // user had chosen, so that a refusal keeps it like a typed text.
    void other(std::function<void(const Row *)> show, std::function<QVariant()> current = {},
               std::function<void(const QVariant &)> restore = {}) {
        Entry e;
        e.box.current = std::move(current);
        e.box.restore = std::move(restore);
        e.showRow = std::move(show);
        entries_.push_back(std::move(e));
    }

    // ---- showing a record --------------------------------------------------

    // A record shown anew (picked in a list, typed in, the next one): every
    // box from it; nothing is typed yet.
    void show(const Row &row) {
        hold(&row);
        showAll(&row);
    }
    // No record: every box emptied.
    void showNone() {
        hold(nullptr);
        showAll(nullptr);
    }
    // After the window's own save: the row as that write left it, read
    // inside the write before it committed, in every box. (A read after the
    // commit could hold another workstation's change as if it were ours.)
    void showSaved(const Row &saved) { show(saved); }
    // After a refusal: the record as stored now (nullptr: it is gone, and
    // every box is emptied). A box keeps what the user typed only where he
    // changed it since it was filled, the stored value is still the one it
    // was filled with, and it is the same record; everywhere else it shows
    // what is stored. True when anything shown changed.
    bool showStored(const Row *stored) {
        if (!stored || !holds() || !sameKey(*stored)) {
            const bool had = holds() || typed();
            if (stored)
                show(*stored);
            else
                showNone();
            return had || stored;
        }
        const Row kept = *stored;
        Showing showing(showing_);
        bool changed = false;
        for (Entry &e : entries_) {
            const QVariant before = e.box.current ? e.box.current() : QVariant();
            const QVariant wasFilled = e.filled;
            const bool typedHere = e.box.current && before != wasFilled;
            showIn(e, &kept);
            const QVariant now = e.box.current ? e.box.current() : QVariant();
            e.filled = now;
            if (typedHere && e.box.restore && now == wasFilled) {
                e.box.restore(before);  // the user's typing, over a value nobody else changed
                continue;
            }
            changed = changed || now != before;
        }
        hold(&kept);
        return changed;
    }

    // Whether a declared box differs from what it was filled with.
    bool typed() const {
        for (const Entry &e : entries_)
            if (e.box.current && e.box.current() != e.filled)
                return true;
        return false;
    }
    // True while the boxes are being set (a box's own change handler can
    // tell the user's change from the fill's).
    bool showing() const { return showing_ > 0; }

    // ---- the record held -------------------------------------------------

    bool holds() const { return row_.has_value(); }
    // What the boxes were filled with. Only while a record is held.
    const Row &row() const { return *row_; }
    // The image its write compares, for rows that carry one.
    const auto &image() const { return *row_->image; }
    bool hasImage() const {
        if constexpr (hasImageMember)
            return row_ && row_->image.has_value();
        return false;
    }

    // Whether `listed` is the record shown (by key): to mark its list row,
    // never to take that row's image for a write.
    bool isOf(const Row &listed) const { return holds() && sameKey(listed); }
    // Where the shown record stands in `rows` (each taken through `proj`),
    // or -1: to select its list row again by key.
    template <class Rows, class Proj = std::identity>
    int indexIn(const Rows &rows, Proj proj = {}) const {
        return placeOfHeld(*this, rows, proj);
    }
    // showStored with the record's row in a list just read in the same way.
    template <class Rows, class Proj = std::identity>
    bool showStoredFrom(const Rows &rows, Proj proj = {}) {
        const int i = indexIn(rows, proj);
        return showStored(i < 0 ? nullptr : &std::invoke(proj, *std::next(std::begin(rows), i)));
    }

private:
    static constexpr bool hasImageMember = requires(const Row &r) { r.image.has_value(); };

    struct Entry {
        ShownBox box;
        std::function<QVariant(const Row &)> value;   // for a widget box
        std::function<void(const Row *)> showRow;     // for other()
        QVariant filled;
    };
    struct Showing {
        explicit Showing(int &n) : n_(n) { ++n_; }
        ~Showing() { --n_; }
        int &n_;
    };

    template <class Value>
    static std::function<QVariant(const Row &)> asText(Value value) {
        return [value](const Row &r) { return QVariant(QString(std::invoke(value, r))); };
    }

    void add(ShownBox box, std::function<QVariant(const Row &)> value) {
        Entry e;
        e.box = std::move(box);
        e.value = std::move(value);
        entries_.push_back(std::move(e));
    }

    void addChoice(ComboBox *box, bool byData, std::function<QVariant(const Row &)> value,
                   std::function<void(ComboBox *, const Row &)> addMissing) {
        // The row being shown, for the box to ask for a value it lacks.
        auto *showingRow = &showingRow_;
        std::function<void(const QVariant &)> missing;
        if (addMissing)
            missing = [box, showingRow, addMissing](const QVariant &) {
                if (*showingRow)
                    addMissing(box, **showingRow);
            };
        add(comboBox(box, byData, std::move(missing)), std::move(value));
    }

    static void showIn(Entry &e, const Row *row, const Row **showingRow) {
        if (e.showRow) {
            e.showRow(row);
            return;
        }
        *showingRow = row;
        if (row) {
            const QVariant v = e.value(*row);
            e.box.set(&v);
        } else {
            e.box.set(nullptr);
        }
        *showingRow = nullptr;
    }
    void showIn(Entry &e, const Row *row) { showIn(e, row, &showingRow_); }

    void showAll(const Row *row) {
        Showing showing(showing_);
        for (Entry &e : entries_) {
            showIn(e, row);
            e.filled = e.box.current ? e.box.current() : QVariant();
        }
    }

    void hold(const Row *row) {
        if (row)
            row_.emplace(*row);
        else
            row_.reset();
    }

    bool sameKey(const Row &other) const {
        if constexpr (hasImageMember) {
            if (row_->image && other.image)
                return row_->image->key() == other.image->key();
            return false;
        } else {
            return true;
        }
    }

    std::vector<Entry> entries_;
    std::optional<Row> row_;
    const Row *showingRow_ = nullptr;
    int showing_ = 0;
};

// Tells the window whenever the grid's current row moves off a row, by any
// means: a press (the Click comes only when the button is released inside
// the grid), arrow keys, paging, or code. An editor filled from a row
// commits or asks here, so that it is never left over another row.
void onRowMove(FlexGrid *grid, QObject *context, std::function<void(int from, int to)> moved);

}  // namespace kit
