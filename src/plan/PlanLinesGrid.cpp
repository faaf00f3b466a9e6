/*
 * Puts plan lines into a FlexGrid, with the layout deciding which column takes which value and the
 * mark deciding which lines are painted. showPlanLines fills and formats row by row with redrawing
 * off, noting whether any line is under monthly control, and sets the column widths last, when all
 * texts are in place.
 */
#include "plan/PlanLinesGrid.h"

#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"

#include <QFontMetrics>

namespace plan {

namespace {

// Cell formats apply to the current cell, so this moves the grid's row and column; showPlanLines
// sets the row again at the end.
void boldCell(FlexGrid *g, int row, int col, bool bold, std::optional<OleColorValue> fore = std::nullopt) {
    g->setRow(row);
    g->setCol(col);
    g->setCellFontBold(bold);
    if (fore)
        g->setCellForeColor(*fore);
}

// The bold columns measured in the bold face: widened as the others are.
void widenBoldColumn(FlexGrid *g, int col) {
    QFont bold = g->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Starts from the present width, so the column can grow here but not shrink.
    int widest = g->ColWidth(col);
    for (int r = 1; r < g->Rows(); ++r)
        widest = std::max(widest, toTwips(fm.horizontalAdvance(g->TextMatrix(r, col)) + 1) + 90);
    g->setColWidth(col, widest);
}

void fillRow(FlexGrid *g, int row, const DeptPlanLine &l, const PlanGridLayout &c) {
    g->setTextMatrix(row, 0, QString::number(row));
    if (c.planNumber >= 0)
        g->setTextMatrix(row, c.planNumber, l.plan);
    g->setTextMatrix(row, c.subject, l.subject);
    g->setTextMatrix(row, c.subject + 1, l.subjectName);
    // The months follow the total: with total at 3, January is column 4 and December column 15.
    g->setTextMatrix(row, c.total, l.total.toHashDot());
    for (int m = 0; m < 12; ++m)
        g->setTextMatrix(row, c.total + 1 + m, l.months[size_t(m)].toHashDot());
    g->setTextMatrix(row, c.remark, l.remark);
    g->setTextMatrix(row, c.control, l.control);
    if (c.formula >= 0)
        g->setTextMatrix(row, c.formula, l.formula);
}

}  // namespace

void showPlanLines(FlexGrid *grid, const std::vector<DeptPlanLine> &lines, const PlanGridLayout &layout,
                   const LineMark &mark) {
    grid->setRedraw(false);
    grid->setRows(1);
    grid->setRows(int(lines.size()) + 1);
    bool monthsShown = false;
    const int first = layout.planNumber >= 0 ? layout.planNumber : layout.subject;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = int(i) + 1;
        const DeptPlanLine &l = lines[i];
        const bool yearly = l.control == kYearlyControl;
        monthsShown = monthsShown || !yearly;
        fillRow(grid, row, l, layout);
        // The plan number (when shown) or the subject code bold in red, the next column bold.
        boldCell(grid, row, first, true, RGB(255, 100, 100));
        boldCell(grid, row, first + 1, true);
        if (mark.marks(l))
            kit::paintRange(grid, row, layout.markFrom, row, layout.remark, yearly ? mark.back : mark.backUnderMonthlyControl,
                            mark.fore);
    }
    for (int c = 0; c <= layout.lastShown; ++c) {
        const bool month = c > layout.total && c <= layout.total + 12;
        // One line under monthly control is enough to show all twelve months. An empty grid keeps
        // them too, sized to their headings.
        if (month && !lines.empty() && !monthsShown)
            grid->setColWidth(c, 0);
        else
            WidenGridColumnsToText(grid, {c});
    }
    widenBoldColumn(grid, first);
    widenBoldColumn(grid, first + 1);
    // Selects the first line, or the heading row 0 when there are no lines.
    grid->setRow(std::min(1, grid->Rows() - 1));
    grid->setRedraw(true);
}

}  // namespace plan
