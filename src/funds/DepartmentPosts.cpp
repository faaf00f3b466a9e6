#include "funds/DepartmentPosts.h"

#include <QDate>

namespace funds {

std::vector<Employee> departmentEmployees(const db::Db &db, const QString &departmentCode) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT e.工号, e.姓名 FROM 岗位信息new p "
                                         "INNER JOIN 员工档案 e ON p.工号 = e.工号 "
                                         "WHERE p.职能部门代号 = ? ORDER BY e.姓名, e.工号"),
                          {departmentCode});
    std::vector<Employee> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool postBelongsToDepartment(const db::Db &db, const QString &postCode, const QString &departmentCode) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ?"),
                     {postCode, departmentCode})
               .toInt() > 0;
}

}  // namespace funds
