#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <vector>

// Organisation and subject look-ups of the fund windows.
namespace funds {

// The posts of a department with their holders, for the pickers:
// loadDepartmentPosts (QuotaPlanData.h).

// Whether the post belongs to the department.
bool postBelongsToDepartment(const db::Db &db, const QString &postCode, const QString &departmentCode);

// The holders of a department's posts, each once, by name.
struct Employee {
    QString id;    // 工号
    QString name;  // 姓名
};
std::vector<Employee> departmentEmployees(const db::Db &db, const QString &departmentCode);

// One row of a route or handler grid: a post of a department. A row whose
// department or post no longer exists is still listed, marked, so that it
// can be removed.
struct PostRow {
    qint64 id = 0;  // 0 while not stored
    QString departmentCode, departmentName;
    QString postCode, postName;
    QString holderName;
    bool departmentGone = false;  // the department is missing from 职能部门new
    bool postGone = false;        // the post is missing, or no longer the department's
    bool ended = false;           // handler rows: 终止日期 set (or to be set at the save)

    bool isGone() const { return departmentGone || postGone; }
    bool isComplete() const { return !departmentCode.isEmpty() && !postCode.isEmpty(); }
};



}  // namespace funds
