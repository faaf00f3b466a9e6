#include "core/ActingUser.h"

#include "core/LogonContext.h"
#include "core/PostHolders.h"
#include "platform/db/RowLock.h"

namespace core {

namespace {

std::optional<ActingUser> &session() {
    static std::optional<ActingUser> user;
    return user;
}

db::WriteResult refused(const QString &why) { return db::WriteResult::refused(why); }

QString departmentName(const db::Db &db, const QString &dept) {
    const QString name =
        db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {dept}).toString();
    return name.isEmpty() ? dept : name;
}

// Why an employee who may not act at the post now may not: the standing's
// own words, or, where he stands, the assignment he lacks.
QString standingWhy(const db::Db &db, const ActingUser &user) {
    if (const auto why = standingRefusal(db, user.employeeId(), user.post(), user.dept()))
        return *why;
    return QStringLiteral("您现在不在岗位“%1”任职，不能以该岗位办理")
        .arg(deptAndPostNames(db, user.dept(), user.post()));
}

}  // namespace

ActingUser::ActingUser(QStringList fields, bool superuser) : fields_(std::move(fields)), superuser_(superuser) {
    while (fields_.size() < LogonContext::kFieldCount)
        fields_ << QString();
}

void startSession(const ActingUser &user) {
    session() = user;
    logon().setFields(user.fields());
}

void endSession() {
    session().reset();
    logon().clear();
}

bool inSession() { return session().has_value(); }

const ActingUser &actingUser() {
    if (!session())
        throw db::DbError(-1, QStringLiteral("尚未登录，不能办理"));
    return *session();
}

Acting actAs(const db::Db &db, const ActingUser &user, const Right &right) {
    if (db.transactionDepth() == 0)
        throw db::DbError(-1, QStringLiteral("核对办理人须在事务中进行"));
    if (right.control.isEmpty())
        throw db::DbError(-1, QStringLiteral("办理“%1”没有指明所需的权限").arg(right.caption));
    if (user.isSuperuser()) {
        if (!right.superuser)
            return {refused(QStringLiteral("超级用户不能办理“%1”").arg(right.caption)), {}};
        return {std::nullopt, {kSuperuserId, kSuperuserId, {}, {}, true}};
    }
    // Every row the answer reads is held until the write ends (on
    // PostgreSQL; SQLite lets one writer in at a time), in one statement:
    // the employee, his post, his assignment to it, and a grant with its
    // group's item. An end, a withdrawal or a departure committed meanwhile
    // then waits for this write, or this check waits for it and sees it. The
    // reason is looked for only when he may not act.
    const QString standing = QStringLiteral(
        "SELECT y.姓名, p.职能部门代号 FROM 岗位信息new p "
        "JOIN 员工档案 y ON y.工号 = p.工号 AND y.离职日期 IS NULL "
        "JOIN 岗位员工new a ON a.员工代号 = p.工号 AND a.岗位代号 = p.岗位代号 AND %1 %3"
        "WHERE p.岗位代号 = ? AND p.工号 = ? AND %2")
        .arg(assignmentInForce(db, QStringLiteral("a")), postInForce(db, QStringLiteral("p")));
    const auto rows = db.rows(standing.arg(QStringLiteral(
                                  "JOIN 岗位权限设置 g ON g.岗位代号 = p.岗位代号 AND g.授权 = 1 "
                                  "JOIN GroupPrivilege r ON r.GroupID = g.组代号 AND r.Popedom <> 0 AND r.FormName = ? ")) +
                                  QStringLiteral(" LIMIT 1") + db::lockClause(db, db::Lock::Share),
                              {right.control, user.post(), user.employeeId()});
    if (rows.empty()) {
        const auto stands = db.rows(standing.arg(QString()), {user.post(), user.employeeId()});
        if (!stands.empty() && stands.front().value(1).toString() == user.dept())
            return {refused(QStringLiteral("您现在的岗位没有“%1”的权限，不能办理").arg(right.caption)), {}};
    }
    if (rows.empty() || rows.front().value(1).toString() != user.dept())
        return {refused(standingWhy(db, user)), {}};
    return {std::nullopt, {user.employeeId(), rows.front().value(0).toString(), user.dept(), user.post(), false}};
}

std::optional<db::WriteResult> reachRefusal(const db::Db &db, const Actor &actor, const QString &dept,
                                            const QString &wideRight) {
    if (actor.superuser || dept == actor.dept)
        return std::nullopt;
    if (!wideRight.isEmpty() &&
        db.scalar(QStringLiteral("SELECT 1 FROM 专项审核权限表 WHERE 类型 = ? AND 部门代号 = ? "
                                 "AND (岗位代号 IS NULL OR 岗位代号 = ?) LIMIT 1"),
                  {wideRight, actor.dept, actor.post})
            .isValid())
        return std::nullopt;
    return refused(QStringLiteral("部门“%1”的业务不在您的岗位的办理范围内，不能办理").arg(departmentName(db, dept)));
}

Named namedEmployee(const db::Db &db, const QString &employeeId, const QString &dept) {
    const std::optional<ArchivedEmployee> e = archivedEmployee(db, employeeId);
    if (!e)
        return {refused(QStringLiteral("员工“%1”不存在").arg(employeeId)), {}};
    if (e->left)
        return {refused(QStringLiteral("员工“%1”（%2）已离职").arg(e->name, employeeId)), {}};
    if (!dept.isEmpty())
        if (const auto why = departmentStandingRefusal(db, employeeId, dept))
            return {refused(QStringLiteral("员工“%1”（%2）现在在部门“%3”没有在任的岗位")
                                .arg(e->name, employeeId, departmentName(db, dept))),
                    {}};
    return {std::nullopt, e->name};
}

}  // namespace core
