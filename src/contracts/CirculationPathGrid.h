#pragma once

class FlexGrid;

namespace contracts::circulation {

// The grid in which the windows that put a countersign path together show
// it, one row per step: 序, 合同编号, 部门, 岗位, 决策权, 环节序号, 流转方式 and
// the row's ID in a last column of width 0; whole rows are selected.
void formatPathGrid(FlexGrid *grid);

}  // namespace contracts::circulation
