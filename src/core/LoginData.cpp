#include "core/LoginData.h"

#include "core/PostHolders.h"
#include "platform/db/RecordText.h"
#include "platform/db/Db.h"
#include "platform/security/Password.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"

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

// Only the posts he may act in now (the one standing: in force, naming him
// as their holder): a post that has ended or gone to another is not offered.
QString postsSql(const db::Db &db) {
    return QString::fromUtf8(kPostsSql) + QStringLiteral(" AND 岗位信息new.工号 = 岗位员工new.员工代号 AND ") +
           core::postInForce(db, QStringLiteral("岗位信息new"));
}

}  // namespace

std::optional<QString> checkAccount(const QString &typedName, const QString &typedPassword) {
    const auto rows = db::Db::shared().rows(
        QStringLiteral("SELECT 工号, 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {rightTrimmed(typedName)});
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
    return db::textOf(rows.front(), "工号");
}

std::vector<PostRecord> currentPosts(const QString &employeeNo) {
    std::vector<PostRecord> out;
    const db::Db db = db::Db::shared();
    for (const QSqlRecord &r : db.rows(postsSql(db), {employeeNo})) {
        PostRecord p;
        const bool main = r.value(QStringLiteral("主要岗位")).toInt() != 0;
        p.line = db::textOf(r, "职能部门名称") + QLatin1Char(' ') + db::textOf(r, "岗位名称") + QLatin1Char('(') +
                 (main ? QStringLiteral("主要") : QStringLiteral("兼职")) + QLatin1Char(')');
        p.values = {employeeNo,           db::textOf(r, "姓名"),         db::textOf(r, "职能部门编号"), db::textOf(r, "职能部门名称"),
                    db::textOf(r, "岗位代号"),   db::textOf(r, "岗位名称"),     db::textOf(r, "部门类别代号"), db::textOf(r, "部门类别名称"),
                    db::textOf(r, "岗位类别编号"), db::textOf(r, "岗位类别名称")};
        out.push_back(p);
    }
    return out;
}

std::optional<QStringList> handOverFields(const QStringList &f) {
    if (f.size() < LogonContext::kFieldCount)
        return std::nullopt;
    if (f[0] == kSuperuserId || f[0].trimmed().isEmpty() || f[0] == kSuperuserName)
        return std::nullopt;
    for (const PostRecord &p : currentPosts(f[0])) {
        if (p.values[2] == f[2] && p.values[4] == f[4]) {
            QStringList values;
            for (const QString &v : p.values)
                values << v.trimmed();
            return values;
        }
    }
    return std::nullopt;
}

bool isSuperuserPassword(const QString &typed) {
    const QString hash =
        settings::shared::value(db::Db::shared(), settings::shared::kSuperuserPasswordHash);
    if (hash.isEmpty())
        return typed == settings::kDefaultAdminPassword;
    return security::isHash(hash) && security::verifyPassword(typed, hash);
}

}  // namespace core::login
