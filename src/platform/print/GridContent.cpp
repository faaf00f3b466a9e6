/*
 * Builds a grid snapshot, reads and writes its cells with bounds checks, and works out which
 * neighbouring cells show as one. The shape comes from sized(), which gives the per-row and
 * per-column vectors their lengths; fromRows() then fills in the texts. Spans are not stored:
 * rowSpan() and colSpan() walk outwards from a cell, asking the join helpers about one pair of
 * neighbours at a time, so a setCell() or a changed merge flag shows in the next call.
 */
#include "platform/print/GridContent.h"

#include <algorithm>

namespace print {

GridContent GridContent::sized(int rows, int cols, int fixedRows, int fixedCols) {
    GridContent g;
    g.rows = rows;
    g.cols = cols;
    g.fixedRows = fixedRows;
    g.fixedCols = fixedCols;
    g.text.assign(rows, QStringList());
    for (QStringList &row : g.text)
        for (int c = 0; c < cols; ++c)
            row.append(QString());
    g.colWidth.assign(cols, 1200);
    g.rowHeight.assign(rows, 285);
    g.colAlignment.assign(cols, 9);
    g.fixedAlignment.assign(cols, 4);
    g.mergeRow.assign(rows, false);
    g.mergeCol.assign(cols, false);
    return g;
}

GridContent GridContent::fromRows(const std::vector<QStringList> &rows, int fixedRows) {
    int cols = 0;
    // The longest row sets the column count; shorter rows keep the empty strings from sized() in
    // their missing cells.
    for (const QStringList &r : rows)
        cols = std::max(cols, static_cast<int>(r.size()));
    GridContent g = sized(static_cast<int>(rows.size()), cols, fixedRows);
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g.text[r][c] = rows[r][c];
    return g;
}

QString GridContent::cell(int r, int c) const {
    if (r < 0 || r >= static_cast<int>(text.size()) || c < 0 || c >= text[r].size())
        return QString();
    return text[r][c];
}

void GridContent::setCell(int r, int c, const QString &t) {
    if (r >= 0 && r < static_cast<int>(text.size()) && c >= 0 && c < text[r].size())
        text[r][c] = t;
}

int GridContent::alignment(int c) const {
    return c >= 0 && c < static_cast<int>(colAlignment.size()) ? colAlignment[c] : 9;
}

namespace {

// Whether cell (r, c) and the cell below it show as one: same non-empty text
// in a merging column, and, when the mode restricts columns, the cells to the
// left joined as well.
bool joinsBelow(const GridContent &g, int r, int c) {
    if (g.mergeCells == GridContent::MergeNever || !g.mergesCol(c) || r + 1 >= g.rows)
        return false;
    const QString t = g.cell(r, c);
    if (t.isEmpty() || t != g.cell(r + 1, c))
        return false;
    const bool restrict = g.mergeCells == GridContent::MergeRestrictColumns ||
                          g.mergeCells == GridContent::MergeRestrictAll;
    // In a restricting mode every column to the left must merge and match too. With rows (A, x)
    // and (B, x), the two x cells join under MergeFree but not under MergeRestrictColumns, because
    // A differs from B.
    return !restrict || c == 0 || joinsBelow(g, r, c - 1);
}

bool joinsRight(const GridContent &g, int r, int c) {
    if (g.mergeCells == GridContent::MergeNever || !g.mergesRow(r) || c + 1 >= g.cols)
        return false;
    const QString t = g.cell(r, c);
    if (t.isEmpty() || t != g.cell(r, c + 1))
        return false;
    const bool restrict = g.mergeCells == GridContent::MergeRestrictRows ||
                          g.mergeCells == GridContent::MergeRestrictAll;
    // The same restriction turned sideways: the rows above, up to row 0, must join across these
    // two columns.
    return !restrict || r == 0 || joinsRight(g, r - 1, c);
}

}  // namespace

std::pair<int, int> GridContent::rowSpan(int r, int c) const {
    // For a merging column holding A, B, B, C, row 2 steps up to row 1 and stops at A, then fails
    // to step down to C, giving {1, 2}. The bounds test in joinsBelow() ends the downward walk.
    int first = r, last = r;
    while (first > 0 && joinsBelow(*this, first - 1, c))
        --first;
    while (joinsBelow(*this, last, c))
        ++last;
    return {first, last};
}

std::pair<int, int> GridContent::colSpan(int r, int c) const {
    int first = c, last = c;
    while (first > 0 && joinsRight(*this, r, first - 1))
        --first;
    while (joinsRight(*this, r, last))
        ++last;
    return {first, last};
}

bool GridContent::isConsistent() const {
    if (rows < 0 || cols < 0 || static_cast<int>(text.size()) != rows)
        return false;
    // Row lengths are compared one by one, since a single short row would make text[r][c] unsafe
    // for c below cols.
    for (const QStringList &row : text)
        if (row.size() != cols)
            return false;
    return static_cast<int>(colWidth.size()) == cols && static_cast<int>(rowHeight.size()) == rows &&
           static_cast<int>(colAlignment.size()) == cols;
}

}  // namespace print
