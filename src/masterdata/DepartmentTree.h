#pragma once
#include "masterdata/DepartmentData.h"

class ListBox;
class TreeView;

// The department tree and the post list of a department in their controls,
// on the shared connection.
namespace masterdata {

// Fills a tree control with the current departments: clears its nodes, then
// adds the nodes of LoadDepartmentTree(order) in that order, each under its
// parent's node (key "$" + code, text "code name", image 1). Gives the nodes
// it added.
std::vector<DepartmentNode> FillDepartmentTree(TreeView *tree, DepartmentOrder order);

// Clears a list box and fills it with the items of 获取岗位信息, in order.
void FillPostList(ListBox *list, const QString &departmentCode);

}  // namespace masterdata
