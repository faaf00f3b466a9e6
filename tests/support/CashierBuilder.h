// A cashier for the tests that pay and return forms: an employee of that
// name at a post granted the payment window, made on first use (again after
// a test cleared the organisation tables).
#pragma once
#include "reimbursement/PaymentData.h"

#include <QCryptographicHash>

namespace test {

inline reimbursement::Cashier cashierNamed(const db::Db &db, const QString &name) {
    const QString key = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    const reimbursement::Cashier c{QStringLiteral("CA") + key, QStringLiteral("CP") + key};
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?"), {c.userId}).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"), {c.userId, name});
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ?"), {c.postCode}).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号) VALUES (?, '出纳', 'CASH', ?)"),
                {c.postCode, c.userId});
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = 'CASHIERS' AND 岗位代号 = ?"), {c.postCode})
            .toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('CASHIERS', ?, 1)"), {c.postCode});
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = 'CASHIERS'")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('CASHIERS', ?, 1)"),
                {reimbursement::kPaymentControl});
    return c;
}

}  // namespace test
