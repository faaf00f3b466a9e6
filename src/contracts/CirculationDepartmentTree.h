#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <vector>

class TreeView;

// The department tree of the windows that put a countersign path together:
// the current departments flagged 发票领用 = 1, hung under the superior of
// their open-ended parent link, with every superior department they need up
// to a top department whatever its flag. Node keys are "B" + code.
namespace contracts::circulation {

struct TreeDepartment {
    QString key;        // "B" + 职能部门编号
    QString parentKey;  // empty for a top department
    QString text;       // "code name"
};

// The departments in the order they are added: by code, a superior fetched
// at the moment its first descendant needs it, so a parent always comes
// before its children and each department comes once. A superior that is
// not current (ended, unknown, or all its links ended) and a cycle in the
// parent links put the department at the top instead of stopping the tree.
std::vector<TreeDepartment> circulationDepartments(const db::Db &db);

// Clears the tree and fills it with circulationDepartments (image 1).
void FillCirculationDepartmentTree(TreeView *tree);

}  // namespace contracts::circulation
