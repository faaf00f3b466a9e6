/*
 * Keeps the one acting user of the session and decides, write by write, what he may do.
 * startSession stores him and actingUser hands him out; inside a write's transaction actAs turns
 * him into an Actor, which holdStandingAt, isOwnMark and reachRefusal then take. A user who may
 * not act gets a refusal with text to show, while a mistake of the calling code, such as a missing
 * transaction, throws db::DbError.
 */
#include "core/ActingUser.h"

#include "core/LogonContext.h"
#include "core/MenuPrivileges.h"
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

}  // namespace

ActingUser::ActingUser(QStringList fields, bool superuser) : fields_(std::move(fields)), superuser_(superuser) {
    // The accessors read fixed positions with at(), which must exist: a list of four fields would
    // have no at(5) for postName. Missing fields become empty strings; a longer list is left as it
    // is.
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
    // The reference leads into the session's own storage: it must not be used after endSession,
    // and after another startSession it shows the new user.
    return *session();
}

bool sessionIsSuperuser() { return session() && session()->isSuperuser(); }

Acting actAs(const db::Db &db, const ActingUser &user, const Right &right) {
    // Row locks last until their transaction ends, so without an open one the answer could be
    // outdated before the write runs.
    if (db.transactionDepth() == 0)
        throw db::DbError(-1, QStringLiteral("核对办理人须在事务中进行"));
    if (right.control.isEmpty())
        throw db::DbError(-1, QStringLiteral("办理“%1”没有指明所需的权限").arg(right.caption));
    if (user.isSuperuser()) {
        if (!right.superuser)
            return {refused(QStringLiteral("超级用户不能办理“%1”").arg(right.caption)), Actor()};
        // He gets no department and no post, and no row is held for him; holdStandingAt and reach
        // therefore look at the superuser flag first.
        return {std::nullopt, Actor(kSuperuserId, kSuperuserId, {}, {}, true)};
    }
    // What he stored would carry the superuser's mark as its maker
    // (isOwnMark), and his own records would be taken for the superuser's.
    if (user.employeeId() == kSuperuserId)
        return {refused(QStringLiteral("您的工号“%1”与超级用户的标记相同，不能以此工号办理。请系统管理员为您另设工号")
                            .arg(kSuperuserId)),
                Actor()};
    // The reason is looked for only when he may not act.
    const std::optional<HeldStanding> held =
        holdStanding(db, {user.employeeId(), user.post(), user.dept(), right.control});
    // rightRefusal may name no reason; the text then says he does not hold the post now. value_or
    // evaluates its argument in either case, so the department and post names are looked up on
    // each refusal here.
    if (!held)
        return {refused(privileges::rightRefusal(db, user.employeeId(), user.post(), right.control, right.caption,
                                                 user.dept())
                            .value_or(QStringLiteral("您现在不在岗位“%1”任职，不能以该岗位办理。%2")
                                          .arg(deptAndPostNames(db, user.dept(), user.post()), whatToDoAtAPost()))),
                Actor()};
    // Actor takes the department before the post, holdStanding the post before the department.
    // Both are strings, so a swap would compile.
    return {std::nullopt, Actor(user.employeeId(), held->name, user.dept(), user.post(), false)};
}

bool holdStandingAt(const db::Db &db, const Actor &actor, const QString &dept, const QString &post) {
    if (actor.superuser)
        return false;
    if (dept == actor.dept && post == actor.post)
        return true;
    return holdStanding(db, {actor.employeeId, post, dept, {}}).has_value();
}

namespace {

bool isMakersMark(const QString &storedMaker, bool superuser, const QString &employeeId) {
    if (superuser)
        return storedMaker == kSuperuserId;
    // An employee 0012 owns the records marked 0012. One whose number equals kSuperuserId owns
    // none, as that mark fails the first comparison.
    return storedMaker != kSuperuserId && storedMaker == employeeId;
}

}  // namespace

bool isOwnMark(const QString &storedMaker, const Actor &actor) {
    return isMakersMark(storedMaker, actor.superuser, actor.employeeId);
}

bool isOwnMark(const QString &storedMaker, const ActingUser &user) {
    return isMakersMark(storedMaker, user.isSuperuser(), user.employeeId());
}

namespace {

// `holdRow`: for a write, the grant that lets him reach it is held until
// its transaction ends, so that its withdrawal waits for the write.
std::optional<db::WriteResult> reach(const db::Db &db, bool superuser, const QString &ownDept, const QString &ownPost,
                                     const QString &dept, const QString &wideRight, bool holdRow) {
    if (superuser || dept == ownDept)
        return std::nullopt;
    // The grant sought is that of his own department, not of `dept`. One matching row is enough to
    // widen his reach, so LIMIT 1 also keeps the lock to that row.
    if (!wideRight.isEmpty() &&
        db.scalar(QStringLiteral("SELECT 1 FROM 专项审核权限表 WHERE 类型 = ? AND 部门代号 = ? "
                                 "AND (岗位代号 IS NULL OR 岗位代号 = ?) LIMIT 1") +
                      (holdRow ? db::lockClause(db, db::Lock::Share) : QString()),
                  {wideRight, ownDept, ownPost})
            .isValid())
        return std::nullopt;
    return refused(QStringLiteral("部门“%1”的业务不在您的岗位的办理范围内，不能办理。"
                                  "请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围")
                       .arg(departmentName(db, dept)));
}

}  // namespace

std::optional<db::WriteResult> reachRefusal(const db::Db &db, const Actor &actor, const QString &dept,
                                            const QString &wideRight) {
    return reach(db, actor.superuser, actor.dept, actor.post, dept, wideRight, true);
}

std::optional<db::WriteResult> reachRefusal(const db::Db &db, const ActingUser &user, const QString &dept,
                                            const QString &wideRight) {
    return reach(db, user.isSuperuser(), user.dept(), user.post(), dept, wideRight, false);
}

Named namedEmployee(const db::Db &db, const QString &employeeId, const QString &dept) {
    if (db.transactionDepth() == 0)
        throw db::DbError(-1, QStringLiteral("核对所选人员须在事务中进行"));
    if (dept.isEmpty()) {
        const auto rows = db.rows(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ? AND 离职日期 IS NULL") +
                                      db::lockClause(db, db::Lock::Share),
                                  {employeeId});
        if (!rows.empty())
            return {std::nullopt, rows.front().value(0).toString(), {}};
    } else if (const std::optional<HeldStanding> held = holdStanding(db, {employeeId, {}, dept, {}})) {
        // With the post left empty, a post he holds in the department will do whichever it is, and
        // his name comes from the same check.
        return {std::nullopt, held->name, {}};
    }
    // Why not, and what the one choosing him does: choose another, or have
    // the administrator set the archive or the posts right.
    QString why, check = QStringLiteral("员工档案");
    // The order matters: e is empty only in the first branch, so the later ones may read its name,
    // and the missing post is named only once absence and departure are ruled out.
    if (const std::optional<ArchivedEmployee> e = archivedEmployee(db, employeeId); !e) {
        why = QStringLiteral("员工“%1”不存在").arg(employeeId);
    } else if (e->left) {
        why = QStringLiteral("员工“%1”（%2）已离职").arg(e->name, employeeId);
    } else {
        why = QStringLiteral("员工“%1”（%2）现在在部门“%3”没有在任的岗位").arg(e->name, employeeId, departmentName(db, dept));
        check = QStringLiteral("岗位设置");
    }
    return {refused(QStringLiteral("%1。请从列表中另选一人，或请系统管理员核对%2").arg(why, check)), {}, why};
}

}  // namespace core
