#pragma once
// The ways a user moves a grid's current row, for the probes of editors and
// panels filled from a row: a click, a press released outside the grid (the
// row moves, no Click comes), and the arrow keys.
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"

#include <QPoint>
#include <QTest>

namespace test {

inline QPoint cellPoint(FlexGrid *g, int r, int c) {
    return QPoint(tw(g->ColPos(c)) + 4, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2);
}

inline void clickGridCell(FlexGrid *g, int r, int c) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellPoint(g, r, c));
}

// The button pressed on the cell and released outside the grid: the grid's
// current row moves, and no Click comes.
inline void pressCellReleaseOutside(FlexGrid *g, int r, int c) {
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cellPoint(g, r, c));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(-20, -20));
}

// An arrow key (Qt::Key_Down, Qt::Key_Up) pressed in the grid.
inline void arrowInGrid(FlexGrid *g, Qt::Key key) {
    g->setFocus();
    QTest::keyClick(g, key);
}

}  // namespace test
