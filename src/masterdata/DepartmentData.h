#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <vector>

// The tree of the institution's current departments and the post list of a
// department, as plain data for the pickers that show them (DepartmentTree.h
// fills the controls).
namespace masterdata {

// One current department with the parent code of its latest link (empty for
// a department without a parent).
struct DepartmentEntry {
    QString code;        // 职能部门编号
    QString name;        // 职能部门名称
    QString parentCode;  // 上级部门编号
};

// One node of the tree, in the order a tree control adds them: every node
// comes after its parent, and a node's subtree follows it at once.
struct DepartmentNode {
    QString key;        // "$" + code
    QString text;       // code + " " + name
    QString parentKey;  // key of the parent node; empty for a top-level node
    int depth = 0;      // 0 for a top-level node
    QString code;
    QString name;
};

// The orders in which the windows list sibling departments. Departments that
// compare equal are ordered by code; an empty display position comes first.
enum class DepartmentOrder {
    DisplayPosition,     // 显示协调位置
    Code,                // 职能部门编号
    CodeLengthThenCode,  // shorter codes first, then by code
};

// Every department without a 终止日期, with the parent of its link of the
// latest 起始日期 (links without a 起始日期 do not count). When two links of
// a department share the latest date, the one with the smallest parent code
// holds, so the result never depends on the database's row order.
std::vector<DepartmentEntry> readCurrentDepartments(const db::Db &db, DepartmentOrder order);

// Builds the tree from the entries: top-level nodes are the entries with an
// empty parent, in list order; under each node its children in list order,
// each followed by its own subtree. An entry whose parent is not reached
// this way (the parent ended or does not exist, or the links form a loop)
// is left out with everything below it. A code met a second time is skipped.
std::vector<DepartmentNode> buildDepartmentTree(const std::vector<DepartmentEntry> &entries);

// readCurrentDepartments and buildDepartmentTree in one.
std::vector<DepartmentNode> LoadDepartmentTree(const db::Db &db, DepartmentOrder order);

// The department code of a node key ("$" + code).
QString departmentCodeFromKey(const QString &key);

// One post of a department that has a holder.
struct PostListItem {
    QString postCode;    // 岗位代号
    QString postName;    // 岗位名称
    QString holderId;    // 工号
    QString holderName;  // 姓名
    // "岗位代号 岗位名称[工号 姓名]", as the post list shows it.
    QString text() const;
};

// The posts of the department whose holder is in 员工档案, by post code.
std::vector<PostListItem> 获取岗位信息(const db::Db &db, const QString &departmentCode);

// Taking a post list item's text back: code, blank and name (everything
// before the first "["), and the post code (that text up to its first blank).
QString postTextFromItem(const QString &itemText);
QString postCodeFromItem(const QString &itemText);

}  // namespace masterdata
