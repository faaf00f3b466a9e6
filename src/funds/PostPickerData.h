#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <vector>

namespace funds {

// A post of a department with its holder's 工号 and name (both empty for a
// vacant post, or one whose holder is not in 员工档案), as the department
// and post picker (PostPickerPanel) offers it: members need the 工号.
struct PickerPost {
    QString postCode;
    QString postName;
    QString holderId;
    QString holderName;
};

// Every post of the department, ended or vacant, by post code.
std::vector<PickerPost> postsForPicker(const db::Db &db, const QString &departmentCode);

}  // namespace funds
