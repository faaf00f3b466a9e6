/*
 * Fills a small grid with a heading row, a zero-width column and a column marked for merging, then
 * checks that its printable snapshot reports the same texts, widths, alignments and spans.
 */
#include "core/GridSnapshot.h"
#include "platform/ui/controls/FlexGrid.h"

#include <gtest/gtest.h>

TEST(GridSnapshot, CarriesTextsSizesAlignmentsAndMerging) {
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setFixedRows(1);
    // The < ^ > marks set left, centre and right alignment, and | parts the columns.
    grid.setFormatString(QStringLiteral("<类别|^项目|>金额"));
    grid.setTextMatrix(1, 0, QStringLiteral("教学"));
    grid.setTextMatrix(2, 0, QStringLiteral("教学"));
    grid.setTextMatrix(2, 2, QStringLiteral("1,000.00"));
    grid.setColWidth(1, 0);
    grid.setMergeCells(flexMergeRestrictColumns);
    grid.setMergeCol(0, true);

    const print::GridContent g = core::snapshotOf(grid);
    ASSERT_TRUE(g.isConsistent());
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.cols, 3);
    EXPECT_EQ(g.cell(0, 2), QStringLiteral("金额"));
    EXPECT_EQ(g.cell(2, 2), QStringLiteral("1,000.00"));
    EXPECT_EQ(g.width(1), 0);
    EXPECT_EQ(g.colAlignment[2], flexAlignRightCenter);
    EXPECT_EQ(g.colAlignment[1], flexAlignCenterCenter);
    // Rows 1 and 2 hold equal text.
    EXPECT_EQ(g.rowSpan(1, 0), std::make_pair(1, 2));
    EXPECT_GT(g.height(1), 0);
}
