/*
 * Copies a grid cell by cell, then row by row and column by column, into a separate print content
 * object.
 */
#include "core/GridSnapshot.h"

#include "platform/ui/controls/FlexGrid.h"

namespace core {

print::GridContent snapshotOf(const FlexGrid &grid) {
    // Sized first, because the loops below assign by index and never grow the arrays.
    print::GridContent g = print::GridContent::sized(grid.Rows(), grid.Cols(), grid.FixedRows(), grid.FixedCols());
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c)
            g.setCell(r, c, grid.TextMatrix(r, c));
        g.rowHeight[static_cast<size_t>(r)] = grid.RowHeight(r);
        g.mergeRow[static_cast<size_t>(r)] = grid.MergeRow(r);
    }
    for (int c = 0; c < grid.Cols(); ++c) {
        const auto i = static_cast<size_t>(c);
        g.colWidth[i] = grid.ColWidth(c);
        g.colAlignment[i] = grid.ColAlignment(c);
        g.fixedAlignment[i] = grid.FixedAlignment(c);
        g.mergeCol[i] = grid.MergeCol(c);
    }
    g.mergeCells = grid.MergeCells();
    g.fontName = grid.font().family();
    // A QFont sized in pixels reports a point size of -1, so 9 is used instead.
    g.fontSize = grid.font().pointSizeF() > 0 ? grid.font().pointSizeF() : 9;
    return g;
}

}  // namespace core
