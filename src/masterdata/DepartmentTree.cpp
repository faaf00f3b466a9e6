/*
 * Puts department nodes and post items into their controls. Both functions read the database
 * before they clear the control, so a read that throws leaves the old content standing.
 */
#include "masterdata/DepartmentTree.h"

#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/TreeView.h"

namespace masterdata {

std::vector<DepartmentNode> FillDepartmentTree(TreeView *tree, DepartmentOrder order) {
    std::vector<DepartmentNode> nodes = LoadDepartmentTree(db::Db::shared(), order);
    tree->Nodes().Clear();
    // Parents always come before their children, and keys are unique.
    for (const DepartmentNode &n : nodes) {
        // A top-level node has no parent to name as its relative, so it is added as the last root.
        if (n.parentKey.isEmpty())
            tree->Nodes().Add(QString(), tvwLast, n.key, n.text, 1);
        else
            tree->Nodes().Add(n.parentKey, tvwChild, n.key, n.text, 1);
    }
    return nodes;
}

void FillPostList(ListBox *list, const QString &departmentCode) {
    const std::vector<PostListItem> posts = 获取岗位信息(db::Db::shared(), departmentCode);
    list->Clear();
    for (const PostListItem &p : posts)
        list->AddItem(p.text());
}

}  // namespace masterdata
