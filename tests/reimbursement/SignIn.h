// Users of the reimbursement tests logged in as the program logs them in
// (support/LogIn.h), over the organisation rows a test made in its own way:
// what the log-in reads and the rows leave out is added first.
#pragma once
#include "support/LogIn.h"
#include "support/OrgBuilder.h"

#include <QDate>
#include <QStringList>

namespace reimbursement_test {

inline const QString kPassword = QStringLiteral("pw");

// What lets the employee log in at the post (its department as the post
// names it) with the right of `controls`: the department and post with
// their categories, the employee with a password, his assignment to the
// post and its grant of the controls. Rows already there are kept.
inline void makeLoggable(const db::Db &db, const QString &employee, const QString &post,
                         const QStringList &controls) {
    test::OrgBuilder org(db);  // the categories 'DC' and 'PC'
    const auto count = [&db](const char *sql, const QVariantList &values) {
        return db.scalar(QString::fromUtf8(sql), values).toInt();
    };
    static const QString hash = test::quickPasswordHash(kPassword);
    const QString dept =
        db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    if (count("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?", {dept}) == 0)
        org.department(dept, dept);
    db.exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = 'DC' WHERE 职能部门编号 = ? "
                           "AND (职能部门类别代号 IS NULL OR 职能部门类别代号 NOT IN (SELECT 部门类别代号 FROM 职能部门类别))"),
            {dept});
    db.exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = 'PC' WHERE 岗位代号 = ? "
                           "AND (岗位类别代号 IS NULL OR 岗位类别代号 NOT IN (SELECT 岗位类别编号 FROM 岗位类别))"),
            {post});
    if (count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?", {employee}) == 0)
        org.employee(employee, employee, hash);
    else
        db.exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = ?"), {hash, employee});
    if (count("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ? AND 离岗日期 IS NULL", {employee, post}) == 0)
        org.assign(employee, post, true);
    const QString group = QStringLiteral("TG-") + post;
    if (count("SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = ? AND 岗位代号 = ?", {group, post}) == 0)
        org.grant(group, post);
    for (const QString &c : controls)
        if (count("SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = ? AND FormName = ?", {group, c}) == 0)
            org.privilege(group, c, true);
}

// The employee logged in at the post.
inline core::ActingUser signedIn(const db::Db &db, const QString &employee, const QString &post,
                                 const QStringList &controls) {
    makeLoggable(db, employee, post, controls);
    const QString dept =
        db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    return test::logIn(db, employee, kPassword, dept, post);
}

// The same, and the session started with him (what the windows pass).
inline core::ActingUser sessionOf(const db::Db &db, const QString &employee, const QString &post,
                                  const QStringList &controls) {
    const core::ActingUser user = signedIn(db, employee, post, controls);
    core::startSession(user);
    return user;
}

}  // namespace reimbursement_test
