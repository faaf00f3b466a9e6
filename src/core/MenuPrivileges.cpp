/*
 * Decides which menu controls a post's granted groups open, as a list for the menu and as a yes or
 * no for one right. Both queries go from the post through 岗位权限设置 to GroupPrivilege and also need
 * the user to stand at the post today: readMenuGrants asks standsAt first, while mayUse carries
 * heldByUser in its own statement. rightRefusal asks standingRefusal before mayUse, so that a lost
 * post is named as the reason rather than a missing grant.
 */
#include "core/MenuPrivileges.h"

#include "core/PostHolders.h"

#include "core/LogonContext.h"
#include "platform/db/Db.h"

namespace core::privileges {

std::vector<MenuGrant> readMenuGrants(const QString &userId, const QString &postCode) {
    const db::Db db = db::Db::shared();
    // A post he no longer stands at enables nothing, whatever its groups say.
    if (!standsAt(db, userId, postCode))
        return {};
    const auto rows = db.rows(QStringLiteral(
        "SELECT DISTINCT 岗位权限设置.ID, 岗位权限设置.组代号, 岗位权限设置.岗位代号, 岗位权限设置.授权, "
        "GroupPrivilege.FormName, GroupPrivilege.Popedom "
        "FROM 岗位权限设置 INNER JOIN GroupPrivilege ON 岗位权限设置.组代号 = GroupPrivilege.GroupID "
        "WHERE 授权 = 1 AND 岗位代号 = ? ORDER BY GroupPrivilege.Popedom"),
        {postCode});
    std::vector<MenuGrant> grants;
    grants.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        // A null in either column throws before anything is returned, so the caller cannot apply
        // half a list.
        const QVariant name = r.value(QStringLiteral("FormName"));
        const QVariant popedom = r.value(QStringLiteral("Popedom"));
        if (name.isNull() || popedom.isNull())
            throw db::DbError(94, QStringLiteral("无效使用 Null"));
        grants.push_back({name.toString(), popedom.toLongLong() != 0});
    }
    return grants;
}

// The values are bound in the order of the question marks: post, control, then the user, whose
// mark comes last because heldByUser's text is appended at the end.
bool mayUse(const db::Db &db, const LogonContext &who, const QString &controlName) {
    // No exception for a context that names the superuser: anyone can fill
    // in a context, and he acts only through his own log-in's ActingUser.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new p"
                                    " JOIN 岗位权限设置 g ON g.岗位代号 = p.岗位代号 AND g.授权 = 1"
                                    " JOIN GroupPrivilege r ON r.GroupID = g.组代号 AND r.Popedom <> 0"
                                    " WHERE p.岗位代号 = ? AND r.FormName = ? AND ") +
                         heldByUser(db, QStringLiteral("p.岗位代号")),
                     {who.LogonPostCode, controlName, who.LogonUserId})
               .toInt() > 0;
}

std::optional<QString> rightRefusal(const db::Db &db, const QString &userId, const QString &postCode,
                                    const QString &controlName, const QString &caption, const QString &deptCode) {
    if (const auto refusal = standingRefusal(db, userId, postCode, deptCode))
        return refusal;
    // The department was settled by standingRefusal above; mayUse looks at the post alone.
    LogonContext who;
    who.LogonUserId = userId;
    who.LogonPostCode = postCode;
    if (mayUse(db, who, controlName))
        return std::nullopt;
    return QStringLiteral("您现在的岗位没有“%1”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权")
        .arg(caption);
}

bool isAlwaysEnabled(const QString &controlName) {
    static const QStringList names = {QStringLiteral("注销"),    QStringLiteral("关于"),   QStringLiteral("关于软件"),
                                      QStringLiteral("联系我们"), QStringLiteral("退出"),   QStringLiteral("退出系统"),
                                      QStringLiteral("其它模块")};
    return names.contains(controlName);
}

}  // namespace core::privileges
