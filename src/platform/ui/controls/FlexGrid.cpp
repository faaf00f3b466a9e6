/*
 * Keeps a scrolling grid of text cells with fixed heading rows and columns, and paints it,
 * measures it and handles its mouse and keyboard input. Sizes are stored in twips per row and
 * column, a negative value standing for the default, and become pixels when positions are worked
 * out. Setters change the stored rows and columns, then ask for a new layout or a repaint, both of
 * which are held back while redraw is off. Rows may be marked as waiting, and a callback then
 * fills them when their contents are first needed. Selection changes go through setCurrent, which
 * also emits the cell signals in order; scrolling, hit testing and painting all start from topRow_
 * and leftCol_.
 */
#include "platform/ui/controls/FlexGrid.h"

#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int kDefaultColWidthPx = 64;
constexpr int kTextPadPx = 3;         // blank kept between a cell's text and its rules
constexpr int kHeadingPadTw = 90;     // added to a heading's text width by FormatString
// Reach on both sides of an edge: a border at x = 100 is caught from 97 to 103.
constexpr int kResizeGripPx = 3;
// Rows handed to the filler at once when one row is read alone, so that a
// reader of every row (export, printing) calls the filler seldom.
constexpr int kFillAhead = 64;

// Decides both the general alignment and whether a text that is too wide becomes # marks. Commas
// are dropped wherever they stand, so "1,234.50" counts as a number, while "12 kg" does not.
bool looksNumeric(const QString &s) {
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    t.remove(QLatin1Char(','));
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

int qtAlignment(int code, const QString &text) {
    // Codes 0 to 8 run down the vertical positions first: 7 gives 7 / 3 = 2, right, and 7 % 3 = 1,
    // centred vertically. Any other code aligns by content, numbers right and the rest left.
    if (code < 0 || code > 8) {  // general
        return (looksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const int horizontal[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const int vertical[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[code / 3] | vertical[code % 3];
}

}  // namespace

FlexGrid::FlexGrid(QWidget *parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is down, and the resize cursor
    // could not follow the pointer.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Cells are indexed without a bounds check, so each row must hold as many cells as cols_ has
    // entries. setRows, setCols and AddItem keep to the same rule.
    cols_.resize(2);
    rows_.resize(2);
    for (auto &r : rows_)
        r.cells.resize(2);
}

FlexGrid::~FlexGrid() = default;

// ---- shape -------------------------------------------------------------

bool FlexGrid::validCell(int r, int c, const char *what) const {
    // Used by setters, which log a bad cell and do nothing; TextMatrix tests the same range but
    // stays silent.
    if (validRow(r) && validCol(c))
        return true;
    qWarning("FlexGrid %s: cell (%d, %d) outside %d x %d", what, r, c, Rows(), Cols());
    return false;
}

void FlexGrid::setRows(int n) {
    // A negative count is ignored, and an unchanged one causes no layout work.
    if (n < 0 || n == Rows())
        return;
    RowData_ blank;
    blank.cells.resize(cols_.size());
    const bool growing = n > Rows();
    rows_.resize(size_t(n), blank);
    // Rows() must never fall below fixedRows_, since the geometry code takes every fixed row as
    // existing.
    fixedRows_ = std::min(fixedRows_, n);
    // Growing leaves the offsets of the old rows right, so only new ones are appended. This has to
    // follow the resize, because the new rows are read from rows_.
    if (growing)
        extendRowPositions();
    else
        rowPosDirty_ = true;
    rowsChanged();
}

void FlexGrid::setCols(int n) {
    if (n < 0 || n == Cols())
        return;
    cols_.resize(size_t(n));
    for (auto &r : rows_) {
        r.cells.resize(size_t(n));
        // Formats are kept apart from the cells, by column number. Left in place, those of removed
        // columns would show up again if the grid grew back.
        std::erase_if(r.formats, [n](const auto &f) { return f.first >= n; });
    }
    // fixedCols_ comes down before leftCol_ is limited, because maxLeftCol measures the body from
    // it.
    fixedCols_ = std::min(fixedCols_, n);
    clampSelection();
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    layoutChanged();
}

void FlexGrid::setFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, Rows());
    // The body starts below the headings; a smaller topRow_ would show heading rows a second time.
    topRow_ = std::max(topRow_, fixedRows_);
    rowsChanged();
}

void FlexGrid::setFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, Cols());
    leftCol_ = std::max(leftCol_, fixedCols_);
    clampSelection();
    layoutChanged();
}

// Callers update rows_ and fixedRows_ first, as every limit here is taken from them.
void FlexGrid::rowsChanged() {
    clampSelection();
    // The exact limit of TopRow depends on the heights of the last rows; it
    // is applied with the scroll bars, so that adding rows one by one stays
    // cheap.
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, Rows() - 1));
    layoutChanged();
}

// rowPos_ holds one entry more than there are rows: the top of each row, then the total height.
// With offsets 0, 20, 40 for two rows, a third row of 20 px starts the loop at i = 2 and appends
// 60.
void FlexGrid::extendRowPositions() {
    // Appending only works on a table that is valid and short of entries; in other cases it is
    // marked for a full rebuild at the next use.
    if (rowPosDirty_ || rowPos_.empty() || rowPos_.size() > rows_.size())
        return void(rowPosDirty_ = true);
    const int def = defaultRowHeightPx();
    for (size_t i = rowPos_.size() - 1; i < rows_.size(); ++i) {
        const int h = rows_[i].heightTw;
        rowPos_.push_back(rowPos_.back() + (h < 0 ? def : tw(h)));
    }
}

// In an empty grid all four indexes become 0, which is then no valid cell, so users of the current
// cell still have to check it.
void FlexGrid::clampSelection() {
    const int maxR = std::max(0, Rows() - 1), maxC = std::max(0, Cols() - 1);
    row_ = std::clamp(row_, 0, maxR);
    rowSel_ = std::clamp(rowSel_, 0, maxR);
    col_ = std::clamp(col_, 0, maxC);
    colSel_ = std::clamp(colSel_, 0, maxC);
}

// ---- texts -------------------------------------------------------------

QString FlexGrid::TextMatrix(int row, int col) const {
    // Reading outside the grid gives an empty text without a warning. A valid read may run the row
    // filler.
    if (!validRow(row) || !validCol(col))
        return {};
    return rowAt(row).cells[size_t(col)];
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text) {
    if (!validCell(row, col, "setTextMatrix"))
        return;
    // rowForWrite fills a waiting row first; otherwise a later fill could overwrite the text set
    // here.
    rowForWrite(row).cells[size_t(col)] = text;
    repaintCell(row, col);
}

void FlexGrid::setText(const QString &text) {
    forEachTarget([&](int r, int c) { rowForWrite(r).cells[size_t(c)] = text; });
}

// Numbers the cells row by row: with 5 columns, index 12 is row 2, column 2. The check for no
// columns also prevents a division by zero.
QString FlexGrid::TextArray(int index) const {
    if (Cols() == 0 || index < 0)
        return {};
    return TextMatrix(index / Cols(), index % Cols());
}

void FlexGrid::setTextArray(int index, const QString &text) {
    if (Cols() == 0 || index < 0)
        return;
    setTextMatrix(index / Cols(), index % Cols(), text);
}

// Handles one heading segment, so row 0 and column c must exist. A leading <, ^ or > is taken off
// and sets the alignment: ">Price" gives the heading "Price", aligned right.
void FlexGrid::applyFormatSegment(int c, QString segment) {
    int alignment = -1;
    if (!segment.isEmpty()) {
        const QChar m = segment.at(0);
        alignment = m == u'<' ? flexAlignLeftCenter : m == u'^' ? flexAlignCenterCenter
                  : m == u'>' ? flexAlignRightCenter : -1;
        if (alignment >= 0)
            segment.remove(0, 1);
    }
    // A segment without a mark puts the body cells back to general alignment but leaves the
    // alignment of the fixed cells as it was.
    cols_[size_t(c)].alignment = alignment >= 0 ? alignment : flexAlignGeneral;
    if (alignment >= 0)
        cols_[size_t(c)].fixedAlignment = alignment;
    rows_[0].cells[size_t(c)] = segment;
    // Blanks in the segment count towards the width, so padding a heading widens its column. The
    // width is measured once, with the present font.
    cols_[size_t(c)].widthTw = toTwips(fontMetrics().horizontalAdvance(segment)) + kHeadingPadTw;
}

// The part before the semicolon gives column headings, the part after it row headings.
// "Name|>Qty;|A|B" makes two columns and at least three rows, with "A" and "B" in column 0 of rows
// 1 and 2.
void FlexGrid::setFormatString(const QString &format) {
    formatString_ = format;
    const int semicolon = format.indexOf(u';');
    const QString colPart = semicolon < 0 ? format : format.left(semicolon);
    if (!colPart.isEmpty()) {
        const QStringList segs = colPart.split(u'|');
        // The column count is set exactly, dropping columns beyond the segments, whereas rows are
        // only ever added.
        setCols(int(segs.size()));
        if (Rows() == 0)
            setRows(1);
        for (int c = 0; c < int(segs.size()); ++c)
            applyFormatSegment(c, segs[c]);
    }
    if (semicolon >= 0) {
        const QStringList segs = format.mid(semicolon + 1).split(u'|');
        if (Cols() == 0)
            setCols(1);
        if (Rows() < int(segs.size()))
            setRows(int(segs.size()));
        // Starts from the width the column part has just given column 0, so that row headings can
        // widen it but not narrow it.
        int widest = colPart.isEmpty() ? 0 : ColWidth(0);
        for (int r = 0; r < int(segs.size()); ++r) {
            QString t = segs[r];
            if (!t.isEmpty() && (t[0] == u'<' || t[0] == u'^' || t[0] == u'>'))
                t.remove(0, 1);
            // An empty first row segment must not wipe the heading that the column part wrote into
            // the corner cell.
            if (r > 0 || !t.isEmpty() || colPart.isEmpty())
                rowForWrite(r).cells[0] = t;
            widest = std::max(widest, toTwips(fontMetrics().horizontalAdvance(t)) + kHeadingPadTw);
        }
        cols_[0].widthTw = widest;
    }
    layoutChanged();
}

void FlexGrid::AddItem(const QString &item, int index) {
    // -1 appends, and so does an index equal to Rows(); the new row may go anywhere between.
    if (index < -1 || index > Rows()) {
        qWarning("FlexGrid AddItem: row %d outside 0..%d", index, Rows());
        return;
    }
    RowData_ row;
    row.cells.resize(cols_.size());
    const QStringList parts = item.split(u'\t');
    // Texts beyond the last column are dropped, and columns without a text stay empty.
    for (int c = 0; c < int(parts.size()) && c < Cols(); ++c)
        row.cells[size_t(c)] = parts[c];
    if (index < 0 || index == Rows()) {
        rows_.push_back(std::move(row));
        extendRowPositions();
    } else {
        rows_.insert(rows_.begin() + index, std::move(row));
        // An inserted row moves every row below it, so the offsets are rebuilt when next asked for
        // instead of extended.
        rowPosDirty_ = true;
    }
    rowsChanged();
}

void FlexGrid::RemoveItem(int index) {
    // Heading rows cannot be removed this way, so fixedRows_ never needs adjusting here.
    if (index < fixedRows_ || index >= Rows()) {
        qWarning("FlexGrid RemoveItem: row %d is not a body row", index);
        return;
    }
    rows_.erase(rows_.begin() + index);
    rowPosDirty_ = true;
    rowsChanged();
}

// Empties texts and formats only; sizes, merge flags, row data and the number of rows stay.
// Waiting rows stop waiting, or the filler would bring their contents back.
void FlexGrid::Clear() {
    for (auto &r : rows_) {
        std::fill(r.cells.begin(), r.cells.end(), QString());
        r.formats.clear();
        r.waiting = false;
    }
    repaintAll();
}

// ---- rows filled on demand -------------------------------------------------

void FlexGrid::fillRowsOnDemand(int firstRow, int lastRow, RowFiller fill) {
    // Rows still waiting belong to the old filler and must get their contents from it before it is
    // replaced.
    fillWaiting(0, Rows() - 1);
    rowFiller_ = std::move(fill);
    // An empty filler just ends filling on demand; the call above has already completed the rows.
    if (!rowFiller_)
        return;
    // The range is cut to the grid, so a caller may pass a last row beyond the end.
    for (int r = std::max(0, firstRow), last = std::min(Rows() - 1, lastRow); r <= last; ++r)
        rows_[size_t(r)].waiting = true;
    repaintAll();
}

void FlexGrid::fillWaiting(int first, int last) const {
    // Walks the range and calls the filler for the waiting rows in it; rows already filled are
    // left alone.
    if (!rowFiller_)
        return;
    // Filling changes no cell the user has seen: the rows are shown only
    // once filled, so the filler's setters ask for no repaint of their own.
    auto *self = const_cast<FlexGrid *>(this);
    const int end = std::min(Rows() - 1, last);
    bool filled = false;
    for (int r = std::max(0, first); r <= end; ++r) {
        if (!rows_[size_t(r)].waiting)
            continue;
        // Neighbouring waiting rows go to the filler in one call. For rows 0 to 63 with row 10
        // already filled, it is called for 0 to 9 and then for 11 to 63.
        int runEnd = r;
        while (runEnd < end && rows_[size_t(runEnd + 1)].waiting)
            ++runEnd;
        // The marks are cleared before the call, because the filler writes through rowForWrite,
        // which would otherwise call it again for the same row without end.
        for (int k = r; k <= runEnd; ++k)
            self->rows_[size_t(k)].waiting = false;
        self->rowsFilledOnDemand_ += runEnd - r + 1;
        // A filler that touches other waiting rows starts a nested fill. Restoring the earlier
        // value, not false, keeps the outer fill quiet.
        const bool was = fillingRows_;
        self->fillingRows_ = true;
        const RowFiller fill = rowFiller_;  // the filler may hand over a new one
        try {
            fill(r, runEnd);
        } catch (...) {
            // Left set, the flag would block every later repaint.
            self->fillingRows_ = was;
            throw;
        }
        self->fillingRows_ = was;
        filled = true;
        // Continues behind the run just filled, as the loop adds one more.
        r = runEnd;
    }
    // A filler that widened a column outside painting has the grid drawn
    // anew.
    if (filled && !painting_ && !fillingRows_)
        self->repaintAll();
}

// Read access for a row that must be valid. Asking for waiting row 10 fills the waiting rows among
// 10 to 73. The reference points into rows_ and does not outlast adding or removing rows.
const FlexGrid::RowData_ &FlexGrid::rowAt(int r) const {
    if (rows_[size_t(r)].waiting)
        fillWaiting(r, r + kFillAhead - 1);
    return rows_[size_t(r)];
}

// Like rowAt, for changing a row: the filler runs first, so the caller's change comes last and
// stays.
FlexGrid::RowData_ &FlexGrid::rowForWrite(int r) {
    if (rows_[size_t(r)].waiting)
        fillWaiting(r, r + kFillAhead - 1);
    return rows_[size_t(r)];
}

// ---- current cell and selection -----------------------------------------

void FlexGrid::setCurrent(int r, int c, int rSel, int cSel, bool events) {
    // Both comparisons are made before anything moves, since the members no longer hold the old
    // cell afterwards.
    const bool cellChanged = r != row_ || c != col_;
    const bool selChanged = cellChanged || rSel != rowSel_ || cSel != colSel_;
    // LeaveCell goes out while row_ and col_ still name the old cell, so a listener can read or
    // store it; EnterCell and RowColChange follow once the new cell is in place.
    if (cellChanged && events)
        emit LeaveCell();
    row_ = r;
    col_ = c;
    rowSel_ = rSel;
    colSel_ = cSel;
    clampSelection();
    if (selChanged)
        repaintAll();
    if (cellChanged && events) {
        emit EnterCell();
        emit RowColChange();
    }
    // Comes last and is also sent when only the far end of the selection moved.
    if (selChanged && events)
        emit SelChange();
}

void FlexGrid::setRow(int r) {
    if (!validRow(r)) {
        qWarning("FlexGrid setRow: %d outside 0..%d", r, Rows() - 1);
        return;
    }
    // In row mode the selection reaches to the last column; otherwise it shrinks to the one cell
    // in the current column.
    if (selectionMode_ == flexSelectionByRow)
        setCurrent(r, col_, r, Cols() - 1);
    else
        setCurrent(r, col_, r, col_);
}

void FlexGrid::setCol(int c) {
    if (!validCol(c)) {
        qWarning("FlexGrid setCol: %d outside 0..%d", c, Cols() - 1);
        return;
    }
    // Only the columns shrink to c. rowSel_ is kept, so a selection over several rows stays that
    // tall.
    setCurrent(row_, c, rowSel_, c);
}

// Moves the far end of the selection and leaves the current cell, so no cell signals are sent. A
// row outside the grid is ignored without a warning.
void FlexGrid::setRowSel(int r) {
    if (validRow(r))
        setCurrent(row_, col_, r, colSel_);
}

void FlexGrid::setColSel(int c) {
    if (validCol(c))
        setCurrent(row_, col_, rowSel_, c);
}

// The current cell may be at either end: row_ = 7 and rowSel_ = 3 give rows 3 to 7.
void FlexGrid::selectionBounds(int &r1, int &c1, int &r2, int &c2) const {
    r1 = std::min(row_, rowSel_);
    r2 = std::max(row_, rowSel_);
    c1 = std::min(col_, colSel_);
    c2 = std::max(col_, colSel_);
}

bool FlexGrid::isSelected(int r, int c) const {
    int r1, c1, r2, c2;
    selectionBounds(r1, c1, r2, c2);
    // Row mode ignores the columns of the selection and column mode its rows, so whole rows or
    // columns show as selected.
    if (selectionMode_ == flexSelectionByRow)
        return r >= r1 && r <= r2;
    if (selectionMode_ == flexSelectionByColumn)
        return c >= c1 && c <= c2;
    if (r1 == r2 && c1 == c2)
        return false;  // a single current cell shows only its focus frame
    return r >= r1 && r <= r2 && c >= c1 && c <= c2;
}

// Basis of the setters for the current cell. With flexFillRepeat f runs on each cell of the
// selection, otherwise on the current cell alone, however large the selection is. The repaint is
// done here, so f need not ask for one.
template <class F>
void FlexGrid::forEachTarget(F f) {
    // Covers the empty grid, where the current cell is 0, 0 without existing.
    if (!validRow(row_) || !validCol(col_))
        return;
    if (fillStyle_ == flexFillRepeat) {
        int r1, c1, r2, c2;
        selectionBounds(r1, c1, r2, c2);
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                f(r, c);
        repaintAll();
    } else {
        f(row_, col_);
        repaintCell(row_, col_);
    }
}

// ---- cell formats --------------------------------------------------------

namespace {

// Binary search in a list sorted by column. It returns the column's own slot or the place to
// insert one: with slots for 1, 4 and 7, asking for 5 gives the slot of 7. Callers must compare
// the column before using it.
template <class Formats>
auto formatSlot(Formats &f, int c) {
    return std::lower_bound(f.begin(), f.end(), c, [](const auto &slot, int col) { return slot.first < col; });
}

}  // namespace

// Adds an empty format if the cell has none, inserting it where the order by column is kept. The
// cell must be valid. Use the pointer before asking for another cell, as an insertion can move the
// formats of the row.
FlexGrid::CellFormat *FlexGrid::formatOf(int r, int c) {
    RowFormats &f = rowForWrite(r).formats;
    auto it = formatSlot(f, c);
    if (it == f.end() || it->first != c)
        it = f.insert(it, {c, CellFormat()});
    return &it->second;
}

// Never adds a format: null means the cell has none or is outside the grid, and callers then fall
// back to column or grid values.
const FlexGrid::CellFormat *FlexGrid::formatOf(int r, int c) const {
    if (!validRow(r) || !validCol(c))
        return nullptr;
    const RowFormats &f = rowAt(r).formats;
    auto it = formatSlot(f, c);
    return it == f.end() || it->first != c ? nullptr : &it->second;
}

OleColorValue FlexGrid::CellBackColor() const {
    const CellFormat *f = formatOf(row_, col_);
    // 0 is also the answer when the cell has no colour of its own; painting goes by hasBack, not
    // by the value.
    return f && f->hasBack ? f->back : 0;
}
void FlexGrid::setCellBackColor(OleColorValue c) {
    // The flag is what makes the colour count, so that even a stored 0 overrides the grid's
    // colour.
    forEachTarget([&](int r, int col) { auto *f = formatOf(r, col); f->back = c; f->hasBack = true; });
}
OleColorValue FlexGrid::CellForeColor() const {
    const CellFormat *f = formatOf(row_, col_);
    return f && f->hasFore ? f->fore : 0;
}
void FlexGrid::setCellForeColor(OleColorValue c) {
    forEachTarget([&](int r, int col) { auto *f = formatOf(r, col); f->fore = c; f->hasFore = true; });
}
bool FlexGrid::CellFontBold() const {
    const CellFormat *f = formatOf(row_, col_);
    return f && f->bold > 0;
}
void FlexGrid::setCellFontBold(bool on) {
    forEachTarget([&](int r, int col) { formatOf(r, col)->bold = on ? 1 : 0; });
}
int FlexGrid::CellAlignment() const {
    const CellFormat *f = formatOf(row_, col_);
    // The cell's own alignment wins; without one, a heading cell takes the fixed alignment of its
    // column and a body cell the normal one.
    if (f && f->alignment >= 0)
        return f->alignment;
    if (!validCol(col_))
        return flexAlignGeneral;
    return row_ < fixedRows_ || col_ < fixedCols_ ? cols_[size_t(col_)].fixedAlignment
                                                  : cols_[size_t(col_)].alignment;
}
void FlexGrid::setCellAlignment(int alignment) {
    // A negative code returns the cell to its column's alignment, since readers only accept values
    // from 0 up.
    forEachTarget([&](int r, int col) { formatOf(r, col)->alignment = static_cast<signed char>(alignment); });
}
QPixmap FlexGrid::CellPicture() const {
    const CellFormat *f = formatOf(row_, col_);
    return f ? f->picture : QPixmap();
}
void FlexGrid::setCellPicture(const QPixmap &picture) {
    forEachTarget([&](int r, int col) { formatOf(r, col)->picture = picture; });
}

// The corners may come in any order and reach past the grid: 5, 2 and 1, 4 cover rows 1 to 5 and
// columns 2 to 4. The selection plays no part, and the whole range costs one repaint request.
template <class F>
void FlexGrid::forEachInRange(int row1, int col1, int row2, int col2, F f) {
    const int r1 = std::max(0, std::min(row1, row2)), r2 = std::min(Rows() - 1, std::max(row1, row2));
    const int c1 = std::max(0, std::min(col1, col2)), c2 = std::min(Cols() - 1, std::max(col1, col2));
    for (int r = r1; r <= r2; ++r) {
        // Reserving once saves the list from growing cell by cell. For a range wholly outside the
        // columns the count can be negative, hence the limit at 0.
        if (RowFormats &formats = rowForWrite(r).formats; formats.empty())
            formats.reserve(size_t(std::max(0, c2 - c1 + 1)));
        for (int c = c1; c <= c2; ++c)
            f(*formatOf(r, c));
    }
    repaintAll();
}

void FlexGrid::setRangeBackColor(int row1, int col1, int row2, int col2, OleColorValue c) {
    forEachInRange(row1, col1, row2, col2, [c](CellFormat &f) { f.back = c; f.hasBack = true; });
}

void FlexGrid::setRangeForeColor(int row1, int col1, int row2, int col2, OleColorValue c) {
    forEachInRange(row1, col1, row2, col2, [c](CellFormat &f) { f.fore = c; f.hasFore = true; });
}

void FlexGrid::setRangeFontBold(int row1, int col1, int row2, int col2, bool on) {
    forEachInRange(row1, col1, row2, col2, [on](CellFormat &f) { f.bold = on ? 1 : 0; });
}

void FlexGrid::setCellPictureAt(int row, int col, const QPixmap &picture, int alignment) {
    if (!validCell(row, col, "setCellPictureAt"))
        return;
    CellFormat *f = formatOf(row, col);
    f->picture = picture;
    // A negative alignment means keep what the cell has.
    if (alignment >= 0)
        f->alignment = static_cast<signed char>(alignment);
    repaintCell(row, col);
}

// ---- widest texts ----------------------------------------------------------

int FlexGrid::widestTextPx(int col, const QFont &font) const {
    if (!validCol(col))
        return 0;
    WidestText widest(font);
    // The loop below reads rows_ directly and not through rowAt, so all waiting rows have to be
    // filled first. Heading rows are measured too.
    fillWaiting(0, Rows() - 1);
    for (const RowData_ &row : rows_)
        widest.add(row.cells[size_t(col)]);
    return widest.px();
}

// ---- columns and rows ----------------------------------------------------

int FlexGrid::defaultRowHeightPx() const { return std::max(16, fontMetrics().height() + 4); }

int FlexGrid::rowHeightPx(int r) const {
    const int h = rows_[size_t(r)].heightTw;
    return h < 0 ? defaultRowHeightPx() : tw(h);
}

int FlexGrid::colWidthPx(int c) const {
    const int w = cols_[size_t(c)].widthTw;
    return w < 0 ? kDefaultColWidthPx : tw(w);
}

int FlexGrid::ColWidth(int c) const {
    if (!validCol(c))
        return 0;
    const int w = cols_[size_t(c)].widthTw;
    // Callers get the default width in twips and never see the negative marker.
    return w < 0 ? toTwips(kDefaultColWidthPx) : w;
}

void FlexGrid::setColWidth(int c, int twips) {
    // -1 addresses all columns. Any negative width is stored as -1, the default, while 0 is kept
    // and hides the column.
    if (c == -1) {
        for (auto &col : cols_)
            col.widthTw = twips < 0 ? -1 : twips;
    } else if (validCol(c)) {
        cols_[size_t(c)].widthTw = twips < 0 ? -1 : twips;
    } else {
        return;
    }
    layoutChanged();
}

int FlexGrid::RowHeight(int r) const {
    if (!validRow(r))
        return 0;
    const int h = rows_[size_t(r)].heightTw;
    return h < 0 ? toTwips(defaultRowHeightPx()) : h;
}

void FlexGrid::setRowHeight(int r, int twips) {
    if (r == -1) {
        for (auto &row : rows_)
            row.heightTw = twips < 0 ? -1 : twips;
    } else if (validRow(r)) {
        rows_[size_t(r)].heightTw = twips < 0 ? -1 : twips;
    } else {
        return;
    }
    // Row offsets are cached and must be worked out again. Columns need no such step, as colX adds
    // up the widths on each call.
    rowPosDirty_ = true;
    layoutChanged();
}

int FlexGrid::ColAlignment(int c) const { return validCol(c) ? cols_[size_t(c)].alignment : flexAlignGeneral; }
void FlexGrid::setColAlignment(int c, int alignment) {
    // One loop serves both cases: -1 matches every column, and a number outside the grid matches
    // none.
    for (int i = 0; i < Cols(); ++i)
        if (c == -1 || c == i)
            cols_[size_t(i)].alignment = alignment;
    repaintAll();
}
int FlexGrid::FixedAlignment(int c) const {
    return validCol(c) ? cols_[size_t(c)].fixedAlignment : flexAlignGeneral;
}
void FlexGrid::setFixedAlignment(int c, int alignment) {
    for (int i = 0; i < Cols(); ++i)
        if (c == -1 || c == i)
            cols_[size_t(i)].fixedAlignment = alignment;
    repaintAll();
}

bool FlexGrid::MergeRow(int r) const { return validRow(r) && rowAt(r).merge; }
void FlexGrid::setMergeRow(int r, bool on) {
    if (validRow(r))
        rowForWrite(r).merge = on;
    // Runs only for r == -1. It sets the flag directly, so waiting rows are not filled for it.
    for (int i = 0; r == -1 && i < Rows(); ++i)
        rows_[size_t(i)].merge = on;
    repaintAll();
}
bool FlexGrid::MergeCol(int c) const { return validCol(c) && cols_[size_t(c)].merge; }
void FlexGrid::setMergeCol(int c, bool on) {
    for (int i = 0; i < Cols(); ++i)
        if (c == -1 || c == i)
            cols_[size_t(i)].merge = on;
    repaintAll();
}

// A number kept for the caller that painting does not use. Reading it fills a waiting row, because
// the filler may be what sets it.
qint64 FlexGrid::RowData(int r) const { return validRow(r) ? rowAt(r).data : 0; }
void FlexGrid::setRowData(int r, qint64 v) {
    if (validRow(r))
        rowForWrite(r).data = v;
}
qint64 FlexGrid::ColData(int c) const { return validCol(c) ? cols_[size_t(c)].data : 0; }
void FlexGrid::setColData(int c, qint64 v) {
    if (validCol(c))
        cols_[size_t(c)].data = v;
}

// ---- geometry ------------------------------------------------------------

void FlexGrid::ensureRowPositions() const {
    // The size is checked along with the flag, which also catches a table that was never built.
    if (!rowPosDirty_ && rowPos_.size() == rows_.size() + 1)
        return;
    rowPos_.resize(rows_.size() + 1);
    const int def = defaultRowHeightPx();
    int y = 0;
    // Stores the running sum before adding each height: rows of 20, 30 and 20 px give 0, 20, 50
    // and a final 70.
    for (size_t i = 0; i < rows_.size(); ++i) {
        rowPos_[i] = y;
        const int h = rows_[i].heightTw;
        y += h < 0 ? def : tw(h);
    }
    rowPos_[rows_.size()] = y;
    rowPosDirty_ = false;
}

// Rows() itself is a valid argument and gives the height of all rows together.
int FlexGrid::rowOffsetPx(int r) const {
    ensureRowPositions();
    return rowPos_[size_t(std::clamp(r, 0, Rows()))];
}

int FlexGrid::fixedHeightPx() const { return rowOffsetPx(fixedRows_); }

int FlexGrid::fixedWidthPx() const {
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c)
        w += colWidthPx(c);
    return w;
}

// Top of a row in the viewport, or -1 for a body row scrolled off above. With 20 px of headings,
// the top row at offset 120 and this row at 160, the result is 20 + 160 - 120 = 60. Rows below the
// viewport still get their position.
int FlexGrid::rowY(int r) const {
    if (r < fixedRows_)
        return rowOffsetPx(r);
    if (r < topRow_)
        return -1;
    return fixedHeightPx() + rowOffsetPx(r) - rowOffsetPx(topRow_);
}

int FlexGrid::colX(int c) const {
    int x = 0;
    if (c < fixedCols_) {
        for (int i = 0; i < c; ++i)
            x += colWidthPx(i);
        return x;
    }
    // As in rowY, -1 marks what is scrolled off; callers test for a negative value before using
    // the position.
    if (c < leftCol_)
        return -1;
    x = fixedWidthPx();
    for (int i = leftCol_; i < c; ++i)
        x += colWidthPx(i);
    return x;
}

int FlexGrid::maxTopRow() const {
    // Without body rows there is nothing to scroll.
    if (Rows() <= fixedRows_)
        return fixedRows_;
    const int body = std::max(0, viewport()->height() - fixedHeightPx());
    const int end = rowOffsetPx(Rows());
    // The first row from which every later row fits into the body.
    int lo = fixedRows_, hi = Rows() - 1;
    // A binary search works because the height left below a row only shrinks further down. Ten
    // rows of 20 px in a body of 100 px give row 5, from where exactly 100 px remain. If even the
    // last row is too tall, the result is that row.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (end - rowOffsetPx(mid) <= body)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int FlexGrid::maxLeftCol() const {
    if (Cols() <= fixedCols_)
        return fixedCols_;
    const int body = std::max(0, viewport()->width() - fixedWidthPx());
    // The first column from which every later column fits into the body.
    int used = colWidthPx(Cols() - 1), c = Cols() - 1;
    // Adds columns from the right while they fit. In a body of 200 px with last widths 80, 70 and
    // 60, the sums are 60, 130 and 210, so the column of 70 is the answer. The last column counts
    // even when it alone is too wide.
    while (c > fixedCols_ && used + colWidthPx(c - 1) <= body) {
        --c;
        used += colWidthPx(c);
    }
    return c;
}

// The last row of which some part may show, so it can be cut off at the bottom. If no body row
// fits below the headings, the result is topRow_ - 1 and loops up to it do not run.
int FlexGrid::lastVisibleRow() const {
    const int vh = viewport()->height();
    int r = topRow_;
    while (r < Rows() && rowY(r) < vh)
        ++r;
    return r - 1;
}

bool FlexGrid::RowIsVisible(int r) const {
    if (!validRow(r))
        return false;
    const int y = rowY(r);
    // Stricter than lastVisibleRow: the row has to be in view with its full height.
    return y >= 0 && y + rowHeightPx(r) <= viewport()->height();
}

bool FlexGrid::ColIsVisible(int c) const {
    if (!validCol(c))
        return false;
    const int x = colX(c);
    return x >= 0 && x + colWidthPx(c) <= viewport()->width();
}

int FlexGrid::RowPos(int r) const {
    if (!validRow(r))
        return 0;
    // Unlike rowY, this gives rows scrolled off above their true negative position.
    const int y = r < fixedRows_ ? rowOffsetPx(r) : fixedHeightPx() + rowOffsetPx(r) - rowOffsetPx(topRow_);
    return toTwips(y);
}

int FlexGrid::ColPos(int c) const {
    if (!validCol(c))
        return 0;
    int x = 0;
    if (c < fixedCols_) {
        for (int i = 0; i < c; ++i)
            x += colWidthPx(i);
    } else {
        x = fixedWidthPx();
        // Adds widths to the right of leftCol_ and subtracts them to its left: with leftCol_ = 5
        // and c = 3, the widths of columns 3 and 4 are taken off.
        for (int i = std::min(leftCol_, c); i < std::max(leftCol_, c); ++i)
            x += (c >= leftCol_ ? 1 : -1) * colWidthPx(i);
    }
    return toTwips(x);
}

QRect FlexGrid::cellRect(int r, int c) const {
    const int y = rowY(r), x = colX(c);
    // A cell that is scrolled off gives an empty rectangle, which repaintCell takes as nothing to
    // do.
    if (y < 0 || x < 0 || y >= viewport()->height() || x >= viewport()->width())
        return {};
    return QRect(x, y, colWidthPx(c), rowHeightPx(r));
}

// Measured from the corner of the widget, not of the viewport, hence the added viewport position.
int FlexGrid::CellLeft() const { return toTwips(viewport()->x()) + ColPos(col_); }
int FlexGrid::CellTop() const { return toTwips(viewport()->y()) + RowPos(row_); }
int FlexGrid::CellWidth() const { return validCol(col_) ? toTwips(colWidthPx(col_)) : 0; }
int FlexGrid::CellHeight() const { return validRow(row_) ? toTwips(rowHeightPx(row_)) : 0; }

// ---- scrolling -----------------------------------------------------------

void FlexGrid::setTopRow(int r) {
    const int t = std::clamp(r, fixedRows_, std::max(fixedRows_, maxTopRow()));
    // Scroll is only sent when the limited value differs, so asking for a row past the end again
    // and again stays silent.
    if (t == topRow_)
        return;
    topRow_ = t;
    updateScrollBars();
    viewport()->update();
    emit Scroll();
}

void FlexGrid::setLeftCol(int c) {
    const int l = std::clamp(c, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    if (l == leftCol_)
        return;
    leftCol_ = l;
    updateScrollBars();
    viewport()->update();
    emit Scroll();
}

void FlexGrid::setScrollBars(int s) {
    scrollBars_ = s;
    // Without its bit a bar stays hidden, but setLeftCol and moveBy can still scroll that way.
    setHorizontalScrollBarPolicy(s & flexScrollBarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(s & flexScrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void FlexGrid::updateScrollBars() {
    // Changing range or value can call scrollContentsBy. The flag keeps it from overwriting
    // topRow_ and leftCol_ with half-set bars and from emitting Scroll.
    settingScroll_ = true;
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, maxTopRow()));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    // A bar's 0 stands for the first body row: with 2 fixed rows, top row 7 is bar value 5.
    // scrollContentsBy adds the fixed rows back.
    const int vMax = std::max(0, maxTopRow() - fixedRows_);
    verticalScrollBar()->setRange(0, vMax);
    // One less than the rows in view, so a page keeps a row of the previous one; never below 1.
    verticalScrollBar()->setPageStep(std::max(1, lastVisibleRow() - topRow_));
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    const int hMax = std::max(0, maxLeftCol() - fixedCols_);
    horizontalScrollBar()->setRange(0, hMax);
    horizontalScrollBar()->setPageStep(1);
    horizontalScrollBar()->setValue(leftCol_ - fixedCols_);
    settingScroll_ = false;
}

// The bars count rows and columns, not pixels, so the deltas are of no use: the new position is
// read from the bars and the view painted afresh.
void FlexGrid::scrollContentsBy(int, int) {
    if (settingScroll_)
        return;
    topRow_ = fixedRows_ + verticalScrollBar()->value();
    leftCol_ = fixedCols_ + horizontalScrollBar()->value();
    viewport()->update();
    emit Scroll();
}

void FlexGrid::changeEvent(QEvent *e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The default row height follows the font, so every cached offset may be out of date.
        rowPosDirty_ = true;
        layoutChanged();
    }
}

void FlexGrid::resizeEvent(QResizeEvent *e) {
    QAbstractScrollArea::resizeEvent(e);
    // A larger viewport lowers the furthest possible top row, and a grid scrolled to its end has
    // to move back to fill the space.
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, maxTopRow()));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    updateScrollBars();
}

// ---- repainting ----------------------------------------------------------

void FlexGrid::layoutChanged() {
    // Set even while redraw is off, so that setRedraw knows there is layout work to catch up on.
    layoutDirty_ = true;
    if (!redraw_)
        return;
    // One scroll-bar update for a burst of changes.
    if (!layoutQueued_) {
        layoutQueued_ = true;
        // The call waits for the event loop, so a caller adding a thousand rows gets one update.
        // As the grid is the context object, the call is dropped if the grid is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            layoutQueued_ = false;
            // By the time this runs, redraw may be off or setRedraw may have done the work
            // already.
            if (redraw_ && layoutDirty_) {
                layoutDirty_ = false;
                updateScrollBars();
            }
        }, Qt::QueuedConnection);
    }
    repaintAll();
}

void FlexGrid::repaintAll() {
    if (!redraw_ || fillingRows_)
        return;
    ++fullRepaints_;
    viewport()->update();
}

void FlexGrid::repaintCell(int r, int c) {
    if (!redraw_ || fillingRows_)
        return;
    // A changed text can join or split neighbouring cells, so the rectangle of the one cell is not
    // enough.
    if (mergeCells_ != flexMergeNever) {
        repaintAll();
        return;
    }
    const QRect rect = cellRect(r, c);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void FlexGrid::setRedraw(bool on) {
    if (on == redraw_)
        return;
    redraw_ = on;
    if (on) {
        // Done at once and not queued, so the scroll limits are right as soon as redraw is back
        // on.
        if (layoutDirty_)
            updateScrollBars();
        layoutDirty_ = false;
        repaintAll();
    }
}

// ---- merging -------------------------------------------------------------

bool FlexGrid::mergesUp(int r, int c) const {
    // True if the cell is to be drawn as part of the one above: its column merges and both texts
    // are equal and not empty. The first body row never joins the headings.
    if (mergeCells_ == flexMergeNever || r <= 0 || (r == fixedRows_) || !cols_[size_t(c)].merge)
        return false;
    const QString &t = rowAt(r).cells[size_t(c)];
    if (t.isEmpty() || t != rowAt(r - 1).cells[size_t(c)])
        return false;
    const bool restrict = mergeCells_ == flexMergeRestrictColumns || mergeCells_ == flexMergeRestrictAll;
    // Restricted: where the column to the left (of the same part of the grid)
    // merges too, this cell merges only where that one does.
    const int left = c - 1;
    // The test repeats leftwards until a column that does not merge or the edge of the part. If
    // columns 0 and 1 merge and rows hold A, X and B, X, the second X stays separate because A and
    // B differ.
    if (restrict && left >= 0 && (left >= fixedCols_) == (c >= fixedCols_) && cols_[size_t(left)].merge)
        return mergesUp(r, left);
    return true;
}

bool FlexGrid::mergesLeft(int r, int c) const {
    // The counterpart of mergesUp: here the flag belongs to the row, and in restricted modes the
    // row above has the say.
    if (mergeCells_ == flexMergeNever || c <= 0 || c == fixedCols_ || !rowAt(r).merge)
        return false;
    const QString &t = rowAt(r).cells[size_t(c)];
    if (t.isEmpty() || t != rowAt(r).cells[size_t(c - 1)])
        return false;
    const bool restrict = mergeCells_ == flexMergeRestrictRows || mergeCells_ == flexMergeRestrictAll;
    const int above = r - 1;
    if (restrict && above >= 0 && (above >= fixedRows_) == (r >= fixedRows_) && rowAt(above).merge)
        return mergesLeft(above, c);
    return true;
}

// ---- painting ------------------------------------------------------------

FlexGrid::Span FlexGrid::spanAt(int r, int c) const {
    Span s{r, c, 1, 1};
    if (mergeCells_ == flexMergeNever)
        return s;
    // Headings end at the last fixed row; body cells are followed only as far as rows are in view,
    // since the rest is not drawn.
    const int lastRow = r < fixedRows_ ? fixedRows_ - 1 : lastVisibleRow();
    while (r + s.rows <= lastRow && mergesUp(r + s.rows, c))
        ++s.rows;
    const int lastCol = c < fixedCols_ ? fixedCols_ - 1 : Cols() - 1;
    while (c + s.cols <= lastCol && mergesLeft(r, c + s.cols))
        ++s.cols;
    return s;
}

void FlexGrid::paintCell(QPainter &p, const Span &s, const QRect &rect) {
    const int r = s.row, c = s.col;
    const bool fixed = r < fixedRows_ || c < fixedCols_;
    const CellFormat *f = formatOf(r, c);
    // 1 shows the selection at all times, 2 only while the grid has the focus; other values hide
    // it. Heading cells are never shown as selected.
    const bool showSel = highLight_ == 1 || (highLight_ == 2 && hasFocus());
    const bool selected = !fixed && showSel && isSelected(r, c);

    OleColorValue back = fixed ? backColorFixed_ : backColor_;
    OleColorValue fore = fixed ? foreColorFixed_ : foreColor_;
    if (f && f->hasBack)
        back = f->back;
    if (f && f->hasFore)
        fore = f->fore;
    // Tested last, so that the selection colours win over the cell's own, which in turn win over
    // the grid's.
    if (selected) {
        back = backColorSel_;
        fore = foreColorSel_;
    }
    p.fillRect(rect, OleColor(back));

    const int lines = fixed ? gridLinesFixed_ : gridLines_;
    if (lines != flexGridNone) {
        p.setPen(OleColor(fixed ? gridColorFixed_ : gridColor_));
        // Each cell draws only its right and bottom rule; drawing all four would double the lines
        // between neighbours.
        p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        if (fixed && lines == flexGridInset) {
            p.setPen(OleColor(vb3DHighlight));
            p.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
            p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
        }
    }

    if (f && !f->picture.isNull()) {
        // Pictures shrink to fit but never grow. In a cell of 40 x 30 px the room is 38 x 28, so a
        // 64 x 32 picture becomes 38 x 19 while one of 16 x 16 keeps its size.
        QRect target(QPoint(), f->picture.size().scaled(rect.size() - QSize(2, 2), Qt::KeepAspectRatio)
                                   .boundedTo(f->picture.size()));
        target.moveCenter(rect.center());
        p.drawPixmap(target, f->picture);
    }
    const QString &text = rowAt(r).cells[size_t(c)];
    if (!text.isEmpty()) {
        int code = f && f->alignment >= 0 ? f->alignment
                 : fixed ? cols_[size_t(c)].fixedAlignment : cols_[size_t(c)].alignment;
        // Takes 7 px off the width: 3 of blank on each side and 1 for the rule. ShownText
        // subtracts the same amount, and the two must stay equal for the tool tip to match what is
        // painted.
        const QRect inner = rect.adjusted(kTextPadPx, 0, -kTextPadPx - 1, -1);
        p.save();
        // Keeps long texts off the rules and out of the next cell; the restore below lifts the
        // clip again.
        p.setClipRect(rect.adjusted(0, 0, -1, -1));
        p.setFont(cellFont(r, c));
        p.setPen(OleColor(fore));
        const QString shown = fixed ? text : fittedText(text, inner.width(), p.font());
        // The alignment is chosen from the real text: a number replaced by # marks no longer looks
        // numeric and would jump to the left.
        p.drawText(inner, qtAlignment(code, text) | (wordWrap_ ? Qt::TextWordWrap : 0), shown);
        p.restore();
    }
    if (!fixed && hasFocus() && r == row_ && c == col_) {
        QPen pen(OleColor(fore), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

// Painting and ShownText both take the font from here, because bold text is wider and may overflow
// where plain text fits.
QFont FlexGrid::cellFont(int r, int c) const {
    QFont f = font();
    if (const CellFormat *fmt = formatOf(r, c); fmt && fmt->bold > 0)
        f.setBold(true);
    return f;
}

QString FlexGrid::overflowMark(int widthPx, const QFontMetrics &fm) {
    // As many marks as fit, at least one: 50 px with a mark 8 px wide gives 6. The inner limit
    // avoids dividing by zero.
    return QString(std::max(1, widthPx / std::max(1, fm.horizontalAdvance(QLatin1Char('#')))), QLatin1Char('#'));
}

QString FlexGrid::fittedText(const QString &text, int innerWidthPx, const QFont &font) const {
    const QFontMetrics fm(font);
    // Only numbers are replaced, as 12345 cut off after 123 would read as another number. Other
    // texts are simply clipped, and with word wrap on nothing is replaced.
    if (wordWrap_ || !looksNumeric(text) || fm.horizontalAdvance(text) <= innerWidthPx)
        return text;
    return overflowMark(innerWidthPx, fm);
}

QString FlexGrid::ShownText(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return QString();
    const QString &text = rowAt(row).cells[size_t(col)];
    if (row < fixedRows_ || col < fixedCols_)
        return text;
    // A cell merged with those to its right has their widths too, so its number may fit although
    // its own column is narrow.
    const Span s = spanAt(row, col);
    int width = 0;
    for (int k = 0; k < s.cols; ++k)
        width += colWidthPx(s.col + k);
    return fittedText(text, width - 2 * kTextPadPx - 1, cellFont(row, col));
}

bool FlexGrid::viewportEvent(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(e);
        const Hit h = hitTest(help->pos());
        const QString text = h.row >= 0 && h.col >= 0 ? TextMatrix(h.row, h.col) : QString();
        // The tip appears only where the cell shows something other than its text, which means #
        // marks in place of a number.
        if (!text.isEmpty() && ShownText(h.row, h.col) != text)
            QToolTip::showText(help->globalPos(), text, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void FlexGrid::paintEvent(QPaintEvent *e) {
    // The rows in view are filled before the columns are placed: a filler
    // may widen a column to its texts.
    painting_ = true;
    // While painting_ is set, fillWaiting does not ask for a repaint, so painting does not set off
    // another round of itself.
    fillWaiting(topRow_, lastVisibleRow());
    QPainter p(viewport());
    p.fillRect(e->rect(), OleColor(backColorBkg_));
    p.setFont(font());
    const int vw = viewport()->width(), vh = viewport()->height();

    // Only rows and columns on view are listed: the fixed ones, then those from topRow_ and
    // leftCol_ on.
    std::vector<int> rowsShown, colsShown;
    for (int r = 0; r < fixedRows_; ++r)
        rowsShown.push_back(r);
    for (int r = topRow_, last = lastVisibleRow(); r <= last; ++r)
        rowsShown.push_back(r);
    for (int c = 0; c < fixedCols_; ++c)
        colsShown.push_back(c);
    for (int c = leftCol_; c < Cols() && colX(c) < vw; ++c)
        colsShown.push_back(c);
    // colX adds up widths on each call, so the positions are worked out once and reused for every
    // row.
    std::vector<int> xs(colsShown.size());
    for (size_t i = 0; i < colsShown.size(); ++i)
        xs[i] = colX(colsShown[i]);

    for (size_t ri = 0; ri < rowsShown.size(); ++ri) {
        const int r = rowsShown[ri];
        const int y = rowY(r), h = rowHeightPx(r);
        if (h <= 0 || y >= vh || y + h < e->rect().top() || y > e->rect().bottom())
            continue;
        // False where rows are scrolled off between the headings and the body. If row 10 merges
        // with row 9 and is the top row, row 9 is not drawn, so row 10 has to start the merged
        // cell itself.
        const bool rowContinues = ri > 0 && rowsShown[ri - 1] == r - 1;
        for (size_t ci = 0; ci < colsShown.size(); ++ci) {
            const int c = colsShown[ci];
            const int w = colWidthPx(c);
            if (w <= 0)
                continue;
            if (mergeCells_ != flexMergeNever) {
                const bool colContinues = ci > 0 && colsShown[ci - 1] == c - 1;
                if ((rowContinues && mergesUp(r, c)) || (colContinues && mergesLeft(r, c)))
                    continue;  // drawn as part of the cell above or to the left
            }
            const Span s = spanAt(r, c);
            QRect rect(xs[ci], y, w, h);
            if (s.rows > 1 || s.cols > 1) {
                // The rectangle grows over all merged rows and columns, including their sizes
                // where they run past the viewport.
                for (int k = 1; k < s.rows; ++k)
                    rect.setHeight(rect.height() + rowHeightPx(r + k));
                for (int k = 1; k < s.cols; ++k)
                    rect.setWidth(rect.width() + colWidthPx(c + k));
            }
            if (!rect.intersects(e->rect()))
                continue;
            paintCell(p, s, rect);
        }
    }
    painting_ = false;
}

// ---- mouse ----------------------------------------------------------------

FlexGrid::Hit FlexGrid::hitTest(QPoint pt) const {
    // Looks for the cell under the point and for an edge within reach in the same pass, so both
    // can be set at once.
    Hit h;
    const int vw = viewport()->width(), vh = viewport()->height();
    for (int r = 0; r < Rows(); ++r) {
        // Jumps over rows scrolled off, for which rowY has no position. The next check is needed
        // because topRow_ may lie past the end.
        if (r == fixedRows_)
            r = std::max(r, topRow_);
        if (r >= Rows())
            break;
        const int y = rowY(r);
        if (y >= vh)
            break;
        const int bottom = y + rowHeightPx(r);
        // Does not end the search, since a point just below an edge belongs to the next row. Where
        // edges coincide the later row wins, so a row of height 0 can be pulled open from just
        // below.
        if (std::abs(pt.y() - bottom) <= kResizeGripPx && pt.x() < fixedWidthPx())
            h.resizeRow = r;
        if (pt.y() >= y && pt.y() < bottom) {
            h.row = r;
            break;
        }
    }
    for (int c = 0; c < Cols(); ++c) {
        if (c == fixedCols_)
            c = std::max(c, leftCol_);
        if (c >= Cols())
            break;
        const int x = colX(c);
        if (x >= vw)
            break;
        const int right = x + colWidthPx(c);
        if (std::abs(pt.x() - right) <= kResizeGripPx && pt.y() < fixedHeightPx())
            h.resizeCol = c;
        if (pt.x() >= x && pt.x() < right) {
            h.col = c;
            break;
        }
    }
    // Edges are dropped here when resizing is not allowed, so cursor and mouse press need no check
    // of their own.
    if (!(allowResizing_ & flexResizeColumns))
        h.resizeCol = -1;
    if (!(allowResizing_ & flexResizeRows))
        h.resizeRow = -1;
    return h;
}

void FlexGrid::mousePressEvent(QMouseEvent *e) {
    const QPoint pt = e->position().toPoint();
    const Hit h = hitTest(pt);
    mouseRow_ = h.row;
    mouseCol_ = h.col;
    const QPoint wpt = pt + viewport()->pos();
    // Sent before the selection changes: a listener finds mouseRow_ and mouseCol_ up to date but
    // the old current cell. Positions are relative to the widget, unlike those used for hit
    // testing.
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), toTwips(wpt.x()), toTwips(wpt.y()));
    if (e->button() != Qt::LeftButton)
        return;
    if (h.resizeCol >= 0) {
        // Pointer position and width at the start are kept, and each move is measured from them,
        // so rounding does not add up over the drag.
        resizingCol_ = h.resizeCol;
        resizeOrigin_ = pt.x();
        resizeStartPx_ = colWidthPx(h.resizeCol);
        return;
    }
    if (h.resizeRow >= 0) {
        resizingRow_ = h.resizeRow;
        resizeOrigin_ = pt.y();
        resizeStartPx_ = rowHeightPx(h.resizeRow);
        return;
    }
    if (h.row < 0 || h.col < 0)
        return;
    const bool headingRow = h.row < fixedRows_, headingCol = h.col < fixedCols_;
    const bool hasBody = Rows() > fixedRows_ && Cols() > fixedCols_;
    if (headingRow && headingCol)
        return;
    if (headingRow) {  // a click on a heading selects its column
        // The first body row becomes the current cell and the selection runs to the last row.
        if (hasBody && selectionMode_ != flexSelectionByRow)
            setCurrent(fixedRows_, h.col, Rows() - 1, h.col);
        return;
    }
    if (headingCol) {  // a click on a row heading selects its row
        if (hasBody)
            setCurrent(h.row, fixedCols_, h.row, Cols() - 1);
        return;
    }
    if (selectionMode_ == flexSelectionByRow) {
        // With Shift, row_ stays as the anchor and only the far end goes to the clicked row.
        if (e->modifiers() & Qt::ShiftModifier)
            setCurrent(row_, fixedCols_, h.row, Cols() - 1);
        else
            setCurrent(h.row, fixedCols_, h.row, Cols() - 1);
    } else if (selectionMode_ == flexSelectionByColumn) {
        if (e->modifiers() & Qt::ShiftModifier)
            setCurrent(fixedRows_, col_, Rows() - 1, h.col);
        else
            setCurrent(fixedRows_, h.col, Rows() - 1, h.col);
    } else if (e->modifiers() & Qt::ShiftModifier) {
        setCurrent(row_, col_, h.row, h.col);
    } else {
        setCurrent(h.row, h.col, h.row, h.col);
    }
    // Reached only by presses on body cells, so a drag from a heading or an edge does not select.
    dragging_ = true;
}

void FlexGrid::mouseMoveEvent(QMouseEvent *e) {
    const QPoint pt = e->position().toPoint();
    if (resizingCol_ >= 0) {
        // A width of 80 px taken at x = 200 becomes 110 at x = 230. Dragging past the left edge
        // stops at 0, which hides the column.
        setColWidth(resizingCol_, toTwips(std::max(0, resizeStartPx_ + pt.x() - resizeOrigin_)));
        return;
    }
    if (resizingRow_ >= 0) {
        setRowHeight(resizingRow_, toTwips(std::max(0, resizeStartPx_ + pt.y() - resizeOrigin_)));
        return;
    }
    const Hit h = hitTest(pt);
    mouseRow_ = h.row;
    mouseCol_ = h.col;
    viewport()->setCursor(h.resizeCol >= 0 ? Qt::SplitHCursor : h.resizeRow >= 0 ? Qt::SplitVCursor : Qt::ArrowCursor);
    const QPoint wpt = pt + viewport()->pos();
    emit MouseMove(vbButton(Qt::MouseButton(int(e->buttons() & 7))), vbShift(e->modifiers()), toTwips(wpt.x()),
                   toTwips(wpt.y()));
    // Over headings or outside the cells the selection stays as it last was.
    if (!dragging_ || !(e->buttons() & Qt::LeftButton) || h.row < fixedRows_ || h.col < fixedCols_)
        return;
    // The current cell stays put and only the far end follows the pointer, along rows, columns or
    // both.
    if (selectionMode_ == flexSelectionByRow)
        setCurrent(row_, col_, h.row, colSel_);
    else if (selectionMode_ == flexSelectionByColumn)
        setCurrent(row_, col_, rowSel_, h.col);
    else
        setCurrent(row_, col_, h.row, h.col);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint wpt = e->position().toPoint() + viewport()->pos();
    // Read before the reset below, because a release that ends a resize must not count as a click.
    const bool wasResizing = resizingCol_ >= 0 || resizingRow_ >= 0;
    resizingCol_ = resizingRow_ = -1;
    dragging_ = false;
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), toTwips(wpt.x()), toTwips(wpt.y()));
    if (e->button() == Qt::LeftButton && !wasResizing && viewport()->rect().contains(e->position().toPoint()))
        emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *e) {
    const Hit h = hitTest(e->position().toPoint());
    mouseRow_ = h.row;
    mouseCol_ = h.col;
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

// ---- keyboard -------------------------------------------------------------

void FlexGrid::moveBy(int dr, int dc, bool extend) {
    // Without a body there is no cell to move to, and the limits of the clamp below would be the
    // wrong way round.
    if (Rows() <= fixedRows_ || Cols() <= fixedCols_)
        return;
    // When extending, steps count from the far end of the selection and the current cell remains
    // the anchor.
    const int fromR = extend ? rowSel_ : row_, fromC = extend ? colSel_ : col_;
    const int r = std::clamp(fromR + dr, fixedRows_, Rows() - 1);
    int c = fromC;
    if (dc != 0) {  // hidden columns are stepped over
        // With widths 80, 0 and 60, a step right from column 0 lands on column 2. If only hidden
        // columns follow, the column does not change.
        int next = fromC + dc;
        while (next >= fixedCols_ && next < Cols() && colWidthPx(next) == 0)
            next += dc;
        if (next >= fixedCols_ && next < Cols())
            c = next;
    }
    if (selectionMode_ == flexSelectionByRow) {
        // Whole rows are selected in this mode, so left and right scroll the view instead.
        if (dc != 0)
            setLeftCol(leftCol_ + dc);
        setCurrent(extend ? row_ : r, fixedCols_, r, Cols() - 1);
    } else if (extend) {
        setCurrent(row_, col_, r, c);
    } else {
        setCurrent(r, c, r, c);
    }
    // Bring the moved-to cell into view.
    if (r < topRow_)
        setTopRow(r);
    // Scrolls row by row until the whole row shows; the limit ends the loop for a row taller than
    // the body. Each step emits Scroll.
    while (r >= topRow_ && !RowIsVisible(r) && topRow_ < maxTopRow())
        setTopRow(topRow_ + 1);
    if (selectionMode_ != flexSelectionByRow) {
        if (c < leftCol_ && c >= fixedCols_)
            setLeftCol(c);
        while (c >= leftCol_ && !ColIsVisible(c) && leftCol_ < maxLeftCol())
            setLeftCol(leftCol_ + 1);
    }
}

void FlexGrid::copySelection() const {
    int r1, c1, r2, c2;
    selectionBounds(r1, c1, r2, c2);
    // In row mode all body columns are copied, whatever columns the selection holds.
    if (selectionMode_ == flexSelectionByRow) {
        c1 = fixedCols_;
        c2 = Cols() - 1;
    }
    QStringList lines;
    for (int r = r1; r <= r2; ++r) {
        QStringList cells;
        // TextMatrix fills waiting rows, so rows that were never on view are copied with their
        // contents.
        for (int c = c1; c <= c2; ++c)
            cells << TextMatrix(r, c);
        lines << cells.join(u'\t');
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void FlexGrid::keyPressEvent(QKeyEvent *e) {
    int code = vbKeyCode(e);
    if (code != 0) {
        emit KeyDown(code, vbShift(e->modifiers()));
        // A listener may set code to 0 to take the key, and nothing below then runs.
        if (code == 0)
            return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const int page = std::max(1, lastVisibleRow() - topRow_);
    if (e->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up: moveBy(-1, 0, shift); return;
    case Qt::Key_Down: moveBy(1, 0, shift); return;
    case Qt::Key_Left: moveBy(0, -1, shift); return;
    case Qt::Key_Right: moveBy(0, 1, shift); return;
    case Qt::Key_PageUp: moveBy(-page, 0, shift); return;
    case Qt::Key_PageDown: moveBy(page, 0, shift); return;
    case Qt::Key_Home:
        // Ctrl moves by the full row count, which moveBy cuts to the first body row. Without Ctrl
        // the step is 0: the cell stays, but it is brought into view and, without Shift, the
        // selection shrinks to it.
        moveBy(e->modifiers() & Qt::ControlModifier ? -Rows() : 0, 0, shift);
        return;
    case Qt::Key_End:
        moveBy(e->modifiers() & Qt::ControlModifier ? Rows() : 0, 0, shift);
        return;
    default: break;
    }
    int ascii = vbKeyAscii(e);
    if (ascii == 27) {
        // Esc goes on to the window once the grid has told it, as it does
        // from a text box: a dialog closes on it.
        emit KeyPress(ascii);
        e->ignore();
        return;
    }
    // Tab, 9, is left to the base class along with keys that have no character code, so it can
    // still move the focus.
    if (ascii != 0 && ascii != 9) {
        emit KeyPress(ascii);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void FlexGrid::keyReleaseEvent(QKeyEvent *e) {
    int code = vbKeyCode(e);
    if (code != 0)
        emit KeyUp(code, vbShift(e->modifiers()));
    QAbstractScrollArea::keyReleaseEvent(e);
}

void FlexGrid::focusInEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusInEvent(e);
    // The focus frame, and the selection when highLight_ is 2, depend on the focus and have to be
    // drawn again.
    viewport()->update();
    emit GotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
    emit LostFocus();
}
