#pragma once
#include "platform/ui/controls/WidestText.h"

#include <initializer_list>
#include <optional>
#include <vector>

class Form;
class FlexGrid;
class QWidget;

// Places a window in the middle of the main window's document area:
// left = (area width - window width) / 2, top likewise, so a window larger
// than the area gets a negative left or top. A document child that is not
// shown yet is placed when it is first shown (its frame is known only
// then); a dialog is centred over the document area on the screen; with no
// main window, on the screen.
void CenterInMdi(Form *window);

// Sets each column's width to its widest cell text (fixed rows included)
// plus 90 twips, measured with fontSource's font. A column whose fixed
// alignment is general (9) keeps its width. An empty column becomes 90 wide.
void AutoFitGridColumns(FlexGrid *grid, QWidget *fontSource);

// Widens each of the columns to its widest cell text (fixed rows included)
// in the grid's font, plus 90 twips and the pixel of the cell's rule, so
// that the text shows whole and a heading without trailing blanks does not
// wrap; a column never narrows. Whether any of them grew, for windows that
// lay out a column taking the rest of the grid.
bool WidenGridColumnsToText(FlexGrid *grid, std::initializer_list<int> cols);

// The same, from the texts a window hands over while it fills the grid, row
// by row: each text is measured while it is at hand, where a second pass
// over a grid of thousands of rows reads every cell again, scattered in
// memory. The texts of the fixed rows are taken from the grid.
class GridTextWidths {
public:
    GridTextWidths(FlexGrid *grid, std::initializer_list<int> cols);
    // A body cell's text; ignored for a column not widened.
    void add(int col, const QString &text) {
        if (col >= 0 && col < int(widths_.size()) && widths_[size_t(col)])
            widths_[size_t(col)]->add(text);
    }
    // Widens the columns; whether any of them grew.
    bool widen();

private:
    FlexGrid *grid_;
    std::vector<std::optional<WidestText>> widths_;  // by column
};

// Fits one row's cells of the columns, line by line: a column widens to the
// widest line of its cell plus 90 twips, and the row grows to the height of
// the cell with the most lines plus 40 twips, so that a text with line
// breaks shows every line. Neither ever shrinks.
void FitGridRowToText(FlexGrid *grid, int row, std::initializer_list<int> cols);

// Mouse-wheel scrolling of a grid one row per wheel step. HookMouseWheel
// makes the wheel events of a grid scroll the wheel grid (setWheelGrid)
// instead of the grid's own scrolling; UnhookMouseWheel gives the grid its
// own wheel back. One grid is hooked at a time: hooking another unhooks the
// first. The wheel grid stays set after unhooking.
void HookMouseWheel(FlexGrid *grid);
void UnhookMouseWheel();
FlexGrid *HookedGrid();
void setWheelGrid(FlexGrid *grid);
FlexGrid *WheelGrid();
// One wheel step on a grid: delta < 0 (towards the user) scrolls down by a
// row (by two when the first row not fully shown is the last row), delta >= 0
// scrolls up by a row.
void WheelStep(FlexGrid *grid, int delta);
