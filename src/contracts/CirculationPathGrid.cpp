/*
 * Gives a path grid its eight columns, fixed header row and fixed first column, and leaves no data
 * rows, so callers add from row 1.
 */
#include "contracts/CirculationPathGrid.h"

#include "platform/ui/controls/FlexGrid.h"

namespace contracts::circulation {

void formatPathGrid(FlexGrid *grid) {
    grid->setCols(8);
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFixedCols(1);
    grid->setFormatString(QStringLiteral("^序|<合同编号|<部门|<岗位|<决策权|环节序号|流转方式|"));
    grid->setColWidth(7, 0);
    grid->setSelectionMode(flexSelectionByRow);
}

}  // namespace contracts::circulation
