// A cashier for the tests that pay and return forms: an employee of that
// name at a post granted the payment window, made on first use (again after
// a test cleared the organisation tables), logged in there with his
// password as the program logs him in.
#pragma once
#include "reimbursement/PaymentData.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"

#include <QCryptographicHash>

namespace test {

inline core::ActingUser cashierNamed(const db::Db &db, const QString &name) {
    const QString key = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    const QString employee = QStringLiteral("CA") + key, post = QStringLiteral("CP") + key, dept = QStringLiteral("CASH");
    static const QString password = QStringLiteral("cashier");
    static const QString hash = quickPasswordHash(password);
    const auto missing = [&db](const char *sql, const QVariantList &values) {
        return db.scalar(QString::fromUtf8(sql), values).toInt() == 0;
    };
    OrgBuilder org(db);
    if (missing("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?", {dept}))
        org.department(dept, QStringLiteral("出纳室"));
    if (missing("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?", {employee}))
        org.employee(employee, name, hash);
    if (missing("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ?", {post}))
        org.post(post, QStringLiteral("出纳"), dept, employee);
    if (missing("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ? AND 离岗日期 IS NULL", {employee, post}))
        org.assign(employee, post, true);
    if (missing("SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = 'CASHIERS' AND 岗位代号 = ?", {post}))
        org.grant(QStringLiteral("CASHIERS"), post);
    if (missing("SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = 'CASHIERS'", {}))
        org.privilege(QStringLiteral("CASHIERS"), reimbursement::kPaymentControl, true);
    return logIn(db, employee, password, dept, post);
}

}  // namespace test
