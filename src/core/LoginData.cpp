#include "core/LoginData.h"

#include "core/PostHolders.h"
#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RecordText.h"
#include "platform/security/Password.h"
#include "platform/settings/SharedSettings.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace core::login {

namespace {

QString rightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}


const char *kPostsSql =
    "SELECT 员工档案.姓名, 职能部门类别.部门类别代号, 职能部门类别.部门类别名称, 岗位类别.岗位类别编号, "
    "岗位类别.岗位类别名称, 职能部门new.职能部门编号, 职能部门new.职能部门名称, 岗位信息new.岗位代号, "
    "岗位信息new.岗位名称, 岗位员工new.主要岗位 "
    "FROM 岗位员工new "
    "INNER JOIN 岗位信息new ON 岗位员工new.岗位代号 = 岗位信息new.岗位代号 "
    "INNER JOIN 职能部门new ON 岗位信息new.职能部门代号 = 职能部门new.职能部门编号 "
    "INNER JOIN 岗位类别 ON 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号 "
    "INNER JOIN 职能部门类别 ON 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号 "
    "INNER JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号 "
    "WHERE 岗位员工new.员工代号 = ? AND 员工档案.离职日期 IS NULL AND 岗位员工new.离岗日期 IS NULL";

// Only the posts he may act in now (the one standing, core::holderStands),
// each by an assignment in force: a post that has ended, has not started or
// has gone to another, or an assignment that has ended or starts later, is
// not offered.
QString postsSql(const db::Db &db) {
    return QString::fromUtf8(kPostsSql) + QStringLiteral(" AND 岗位信息new.工号 = 岗位员工new.员工代号 AND ") +
           core::holderStands(db, QStringLiteral("岗位信息new")) + QStringLiteral(" AND ") +
           core::assignmentInForce(db, QStringLiteral("岗位员工new"));
}

}  // namespace

std::optional<Account> checkAccount(const db::Db &db, const QString &typedName, const QString &typedPassword) {
    const auto rows =
        db.rows(QStringLiteral("SELECT 工号, 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {rightTrimmed(typedName)});
    const QString typed = typedPassword.trimmed();
    const QString stored = rows.empty() ? QString() : rows.front().value(QStringLiteral("帐号密码")).toString();
    bool matches = false;
    if (security::isHash(stored)) {
        matches = security::verifyPassword(typed, stored);
    } else {
        // No account, no password yet (NULL, empty or blank) or one written
        // as plain text by another program: the same hash check is spent
        // as for a hashed one, so the answer's time tells nothing.
        security::verifyAgainstNoAccount(typed);
        matches = !stored.trimmed().isEmpty() && typed == rightTrimmed(stored);
    }
    if (!matches || typed.isEmpty())
        return std::nullopt;
    return Account(db::textOf(rows.front(), "工号"));
}

std::vector<PostRecord> currentPosts(const db::Db &db, const QString &employeeNo) {
    std::vector<PostRecord> out;
    for (const QSqlRecord &r : db.rows(postsSql(db), {employeeNo})) {
        PostRecord p;
        const bool main = r.value(QStringLiteral("主要岗位")).toInt() != 0;
        p.line = db::textOf(r, "职能部门名称") + QLatin1Char(' ') + db::textOf(r, "岗位名称") + QLatin1Char('(') +
                 (main ? QStringLiteral("主要") : QStringLiteral("兼职")) + QLatin1Char(')');
        p.values = {employeeNo,           db::textOf(r, "姓名"),         db::textOf(r, "职能部门编号"), db::textOf(r, "职能部门名称"),
                    db::textOf(r, "岗位代号"),   db::textOf(r, "岗位名称"),     db::textOf(r, "部门类别代号"), db::textOf(r, "部门类别名称"),
                    db::textOf(r, "岗位类别编号"), db::textOf(r, "岗位类别名称")};
        for (QString &v : p.values)
            v = v.trimmed();
        out.push_back(p);
    }
    return out;
}

}  // namespace core::login

namespace core {

namespace {

// The account the program runs under on this machine.
QString systemAccount() {
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The post the employee holds now in the department, as the log-in lists it.
std::optional<login::PostRecord> postHeld(const db::Db &db, const QString &employeeNo, const QString &dept,
                                          const QString &post) {
    for (login::PostRecord &p : login::currentPosts(db, employeeNo))
        if (p.values[2] == dept.trimmed() && p.values[4] == post.trimmed())
            return std::move(p);
    return std::nullopt;
}

// Every hand-over accepted leaves a row that the administrator reads
// (tessaly-admin hand-overs): who, at which post, when by the server's
// clock, from which machine and account; on PostgreSQL the server fills in
// the address and the role it saw (tr_命令行登录记录_服务器所见), which the
// workstation neither tells nor can change.
void recordHandOver(const db::Db &db, const QStringList &held) {
    db.exec(QStringLiteral("INSERT INTO 命令行登录记录 (登录时间, 员工代号, 姓名, 职能部门代号, 职能部门名称, 岗位代号, 岗位名称, "
                           "机器名, 系统帐户) VALUES (") +
                db.dialect().now() + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?)"),
            {held[0], held[1], held[2], held[3], held[4], held[5], QSysInfo::machineHostName().left(100),
             systemAccount().left(100)});
}

}  // namespace

std::optional<ActingUser> logInAt(const db::Db &db, const login::Account &account, const QString &dept,
                                  const QString &post) {
    const std::optional<login::PostRecord> held = postHeld(db, account.employeeNo(), dept, post);
    if (!held)
        return std::nullopt;
    return ActingUser(held->values, false);
}

std::optional<ActingUser> logInSuperuser(const db::Db &db, const QString &typedPassword) {
    if (!settings::shared::isSuperuserPassword(db, typedPassword))
        return std::nullopt;
    return ActingUser({kSuperuserId}, true);
}

std::optional<ActingUser> handOver(const db::Db &db, const QStringList &f) {
    if (f.size() < LogonContext::kFieldCount)
        return std::nullopt;
    if (f[0] == kSuperuserId || f[0].trimmed().isEmpty() || f[0] == kSuperuserName)
        return std::nullopt;
    const db::GuardedWrite recording;  // of the hand-over's record
    db::Transaction tx(db);
    // Whoever can start the program could otherwise be anyone: only an
    // installation whose administrator turned it on in the database accepts
    // one, whatever a caller or a user's environment says.
    if (!settings::shared::handOverAllowed(db))
        return std::nullopt;
    // The names come from the tables, not from the command line.
    const std::optional<login::PostRecord> held = postHeld(db, f[0], f[2], f[4]);
    if (!held)
        return std::nullopt;
    recordHandOver(db, held->values);
    tx.commit();
    return ActingUser(held->values, false);
}

}  // namespace core
