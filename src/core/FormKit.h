#pragma once
#include "core/ShownRecord.h"
#include "platform/db/WriteResult.h"
#include "platform/ui/controls/OleColor.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

class FlexGrid;
class QFont;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// What every window repeats, once. Look here before writing a helper of a
// window's own: placement in twips (placeTw of Form.h and the builders
// below), the hourglass, painting grid ranges, the message for a record that
// another workstation changed, the year box, the record an editor panel
// holds (EditedRow). The record a window shows with every box that belongs
// to it, and the moves of a grid's current row: ShownRecord.h.
namespace kit {

// Controls created at their design position, in twips.
QPushButton *button(QWidget *parent, const QString &caption, int left, int top, int width, int height);
QLabel *label(QWidget *parent, const QString &caption, int left, int top, int width, int height);
// A label at its design position, sized to its text (in `font`).
QLabel *label(QWidget *parent, const QString &caption, int left, int top);
QLabel *label(QWidget *parent, const QString &caption, const QFont &font, int left, int top);
QLineEdit *textBox(QWidget *parent, int left, int top, int width, int height);
// A box of several lines with its vertical scroll bar shown that holds at
// most `maxChars` characters, as a box with a maximum length: what is typed
// or pasted beyond it is dropped from the insertion.
QPlainTextEdit *notesBox(QWidget *parent, int left, int top, int width, int height, int maxChars);

// A box that takes no more characters than its column holds (the length the
// database declares), with its caption for the refusal that the data layer
// gives a longer text in any case (db::checkWrittenValues). Nothing changes
// for a column without a limit.
void limitToColumn(QLineEdit *box, const QString &table, const QString &column, const QString &caption);
void limitToColumn(QPlainTextEdit *box, const QString &table, const QString &column, const QString &caption);

// A label's fore colour and face as the layout gives them: `points` <= 0 keeps
// the size, an empty `family` keeps the face.
void styleLabel(QLabel *l, OleColorValue colour, double points, bool bold, const QString &family = {});

// The hourglass for a long operation. Restore it before showing a message
// (restore() is idempotent; the destructor restores it too).
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
    void restore();

private:
    bool on_ = true;
};

// Moves a progress bar through a loop that keeps the event loop out: each
// move repaints the bar at once, so a value is shown only when the last one
// has been seen a while (a short loop is not slowed by the bar); the last
// value is shown when the pacer goes.
class ProgressPacer {
public:
    // `alsoShown`, when given, is repainted with the bar (a status text that
    // tells the same progress in words).
    explicit ProgressPacer(QProgressBar *bar, QWidget *alsoShown = nullptr);
    ~ProgressPacer();
    ProgressPacer(const ProgressPacer &) = delete;
    ProgressPacer &operator=(const ProgressPacer &) = delete;
    void setValue(int value);

private:
    QProgressBar *bar_;
    QWidget *alsoShown_;
    QElapsedTimer sinceShown_;
    int value_;
};

// Paints the back and fore colour of a range of cells in one call; the grid's
// current cell and selection are kept.
void paintRange(FlexGrid *grid, int row1, int col1, int row2, int col2, OleColorValue back, OleColorValue fore);
// One row from fromCol to the last column.
void paintRow(FlexGrid *grid, int row, int fromCol, OleColorValue back, OleColorValue fore);

// The one wording for "another workstation got there first": `what` names the
// record ("经费类别“01 教学”", "计划JH-2026"). The window reloads after it.
void tellChangedMeanwhile(const QString &what);

// Asks before a panel's unsaved input is thrown away (by another record
// opened in it, or a list action on its record): `what` names what the panel
// holds ("额度计划ED-00000001"). True when the user lets the input go.
bool mayDiscardInput(const QString &what);

// Turns a write result into the user's message: Done shows nothing and gives
// true; ChangedMeanwhile and Gone show the changed-meanwhile message for the
// record the result names (its reason, when the data code knew which one),
// else for `what`; Refused shows its reason with `refusedIcon`. The caller
// reloads when it gets false on a conflict (see isConflict).
// A refusal is titled `refusedTitle` (the default title when empty).
bool tellResult(const db::WriteResult &result, const QString &what, int refusedIcon = dlg::vbExclamation,
                const QString &refusedTitle = QString());
inline bool isConflict(const db::WriteResult &r) {
    return r.kind == db::WriteResult::Kind::ChangedMeanwhile || r.kind == db::WriteResult::Kind::Gone;
}

// Shows an amount in a label of fixed width, never losing a digit: a text
// too wide is drawn in a smaller face (down to 7 points); when even that
// does not fit, the label shows the overflow mark "###" and holds the amount
// whole as its tooltip, as a grid cell does.
void showAmount(QLabel *label, const QString &text);

// A year box: four digits only (the digit key filter), holding `year`.
QLineEdit *yearBox(QWidget *parent, int year, int left, int top, int width, int height);
// The year in a year box, when it holds four digits.
std::optional<int> yearIn(const QLineEdit *box);

// The record an editor panel beside a list was filled from: the row as its
// reader gave it, values and image as one. Filling the editor replaces both;
// a write of the editor takes image(), never an image looked up by key in a
// list that may have been refreshed since; refreshing the list changes
// nothing the editor holds. After the window's own write, or a refusal that
// read the record again, takeStored() gives the editor the row as stored
// where it changed meanwhile (nothing where it is gone) and the window shows
// it, keeping what the user typed only where it says so (keptTyping).
//
//   kit::EditedRow<PlanStep> editedStep_;
//   editedStep_.fill(steps_[r - 1]);                   // the user picked row r
//   updatePlanStep(db, user, system, editedStep_.image(), typed);
//   FillGrid4();                                       // after a refusal:
//   if (editedStep_.takeStoredFrom(steps_)) showEditedStep();
//
// `Row` is a reader's struct: the values with `std::optional<Image> image`.
template <class Row>
class EditedRow {
public:
    using Image = std::remove_cvref_t<decltype(*std::declval<const Row &>().image)>;

    // The editor shows `row` as read. A row without an image (not stored
    // yet) leaves the editor holding none.
    void fill(const Row &row) {
        row_.reset();
        if (row.image)
            row_.emplace(row);
    }
    void clear() { row_.reset(); }
    bool holds() const { return row_.has_value(); }

    // What the editor was filled with, and the image its write compares.
    // Only while it holds a row.
    const Row &row() const { return *row_; }
    const Image &image() const { return *row_->image; }

    // Whether `listed` is the record the editor holds (by key): to mark its
    // list row, never to take that row's image for a write.
    bool isOf(const Row &listed) const {
        return row_ && listed.image && listed.image->key() == image().key();
    }

    // Where the editor's record stands in `rows` (each row taken through
    // `proj`), or -1: to mark its list row.
    template <class Rows, class Proj = std::identity>
    int indexIn(const Rows &rows, Proj proj = {}) const {
        return placeOfHeld(*this, rows, proj);
    }

    // The record as stored now (`stored`, read again by the window's own
    // write or after a refusal; nullptr when it is gone): the editor holds it
    // where it is no longer as the editor read it. True when the editor's
    // row changed, so that the window shows it.
    bool takeStored(const Row *stored) {
        if (!row_)
            return false;
        if (!stored || !stored->image) {
            row_.reset();
            return true;
        }
        if (stored->image->sameAs(image()))
            return false;
        row_.emplace(*stored);
        return true;
    }

    // The same, from a list just read in the same way.
    template <class Rows, class Proj = std::identity>
    bool takeStoredFrom(const Rows &rows, Proj proj = {}) {
        const int i = indexIn(rows, proj);
        return takeStored(i < 0 ? nullptr : &std::invoke(proj, *std::next(std::begin(rows), i)));
    }

private:
    std::optional<Row> row_;
};

// A box's text once its editor took the record as stored: what the user
// typed while the stored value is still the one the box was filled with,
// else the stored value.
QString keptTyping(const QString &stored, const QString &filled, const QString &typed);

}  // namespace kit
