#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace print {

// A still picture of a result grid: everything that printing and the
// workbook export read from it. Rows and columns are counted with the fixed
// ones, as the grid counts them; row 0 is the heading row.
//
// Column alignment codes are the grid's: 0-2 left (top, centre, bottom),
// 3-5 centred, 6-8 right, 9 general.
struct GridContent {
    enum Merge { MergeNever = 0, MergeFree = 1, MergeRestrictRows = 2, MergeRestrictColumns = 3, MergeRestrictAll = 4 };

    int rows = 0;
    int cols = 0;
    int fixedRows = 1;
    int fixedCols = 0;
    std::vector<QStringList> text;       // text[r][c]
    std::vector<int> colWidth;           // twips; 0 = hidden column
    std::vector<int> rowHeight;          // twips
    std::vector<int> colAlignment;       // 0..9
    std::vector<int> fixedAlignment;     // alignment of the fixed cells, 0..9
    int mergeCells = MergeNever;
    std::vector<bool> mergeRow;
    std::vector<bool> mergeCol;
    QString fontName = QStringLiteral("宋体");
    double fontSize = 9;                 // points

    // An empty grid of this shape: column widths 1200, row heights 285,
    // general alignment, no merging.
    static GridContent sized(int rows, int cols, int fixedRows = 1, int fixedCols = 0);

    // A grid from rows of texts (the first `fixedRows` are headings).
    static GridContent fromRows(const std::vector<QStringList> &rows, int fixedRows = 1);

    QString cell(int r, int c) const;
    void setCell(int r, int c, const QString &t);
    int width(int c) const { return c >= 0 && c < static_cast<int>(colWidth.size()) ? colWidth[c] : 0; }
    int height(int r) const { return r >= 0 && r < static_cast<int>(rowHeight.size()) ? rowHeight[r] : 0; }
    int alignment(int c) const;
    bool mergesCol(int c) const { return c >= 0 && c < static_cast<int>(mergeCol.size()) && mergeCol[c]; }
    bool mergesRow(int r) const { return r >= 0 && r < static_cast<int>(mergeRow.size()) && mergeRow[r]; }

    // The span of equal adjacent non-empty texts that a cell belongs to, as
    // the grid would merge it on screen: [first, last] rows of its column
    // (when the column merges) and [first, last] columns of its row (when the
    // row merges). A cell that merges with nothing spans itself.
    std::pair<int, int> rowSpan(int r, int c) const;
    std::pair<int, int> colSpan(int r, int c) const;

    // Whether the shape is self-consistent (every vector as long as it must be).
    bool isConsistent() const;
};

}  // namespace print
