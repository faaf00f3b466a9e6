/*
 * Reads a department's posts with their holders in one query, matching the result columns to
 * PickerPost's fields by position.
 */
#include "funds/PostPickerData.h"

namespace funds {

std::vector<PickerPost> postsForPicker(const db::Db &db, const QString &departmentCode) {
    std::vector<PickerPost> out;
    // The left join keeps posts without a matching 员工档案 row; toString turns their null columns
    // into empty strings.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT p.岗位代号, p.岗位名称, e.工号, e.姓名 FROM 岗位信息new p "
                                                      "LEFT JOIN 员工档案 e ON p.工号 = e.工号 "
                                                      "WHERE p.职能部门代号 = ? ORDER BY p.岗位代号"),
                                       {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
    return out;
}

}  // namespace funds
