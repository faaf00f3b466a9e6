/*
 * Builds a test employee who may use a given list of menu controls, and logs him in. makeKeeper
 * first deletes the rows left under the same employee, post or group, then writes new ones through
 * OrgBuilder, and last passes the same password to logIn, so the log-in's own checks run against
 * those rows. The other two functions rest on it: one also starts the session, the other fixes the
 * names and the master data controls.
 */
#include "support/Keeper.h"

#include "support/LogIn.h"
#include "support/OrgBuilder.h"

namespace test {

namespace {
const QString kPassword = QStringLiteral("123456");
}

core::ActingUser makeKeeper(const db::Db &db, const Keeper &k, const QStringList &controls) {
    const QString group = QStringLiteral("G-") + k.post;
    db.exec(QStringLiteral("DELETE FROM GroupPrivilege WHERE GroupID = ?"), {group});
    db.exec(QStringLiteral("DELETE FROM 岗位权限设置 WHERE 岗位代号 = ?"), {k.post});
    // Matched by employee or by post, so neither his assignment elsewhere nor another's to this
    // post is left over.
    db.exec(QStringLiteral("DELETE FROM 岗位员工new WHERE 员工代号 = ? OR 岗位代号 = ?"), {k.employee, k.post});
    db.exec(QStringLiteral("DELETE FROM 岗位信息new WHERE 岗位代号 = ?"), {k.post});
    db.exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = ?"), {k.employee});
    OrgBuilder org(db);
    // A department is not among the rows deleted above, so one that exists is kept with its name;
    // otherwise an empty deptName with dept MDK gives 管理部门MDK.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM 职能部门new WHERE 职能部门编号 = ?"), {k.dept}).isValid())
        org.department(k.dept, k.deptName.isEmpty() ? QStringLiteral("管理部门") + k.dept : k.deptName);
    org.employee(k.employee, QStringLiteral("管理员") + k.employee, quickPasswordHash(kPassword));
    org.post(k.post, k.postName, k.dept, k.employee);
    // post() has already assigned him, as not his main post; this replaces that row with a main
    // one.
    org.assign(k.employee, k.post, true);
    org.grant(group, k.post);
    for (const QString &c : controls)
        org.privilege(group, c, true);
    return logIn(db, k.employee, kPassword, k.dept, k.post);
}

core::ActingUser startKeeperSession(const db::Db &db, const Keeper &k, const QStringList &controls) {
    const core::ActingUser user = makeKeeper(db, k, controls);
    core::startSession(user);
    return user;
}

core::ActingUser masterdataKeeper(const db::Db &db) {
    return makeKeeper(db, {QStringLiteral("MDK1"), QStringLiteral("MDK"), QStringLiteral("MDKP")},
                      {kSubjectsControl, kCategoriesControl, kMappingControl});
}

}  // namespace test
