#include "core/MenuPrivileges.h"

#include "platform/db/Db.h"

namespace core::privileges {

std::vector<MenuGrant> readMenuGrants(const QString &postCode) {
    const auto rows = db::Db::shared().rows(QStringLiteral(
        "SELECT DISTINCT 岗位权限设置.ID, 岗位权限设置.组代号, 岗位权限设置.岗位代号, 岗位权限设置.授权, "
        "GroupPrivilege.FormName, GroupPrivilege.Popedom "
        "FROM 岗位权限设置 INNER JOIN GroupPrivilege ON 岗位权限设置.组代号 = GroupPrivilege.GroupID "
        "WHERE 授权 = 1 AND 岗位代号 = ? ORDER BY GroupPrivilege.Popedom"),
        {postCode});
    std::vector<MenuGrant> grants;
    grants.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        const QVariant name = r.value(QStringLiteral("FormName"));
        const QVariant popedom = r.value(QStringLiteral("Popedom"));
        if (name.isNull() || popedom.isNull())
            throw db::DbError(94, QStringLiteral("无效使用 Null"));
        grants.push_back({name.toString(), popedom.toLongLong() != 0});
    }
    return grants;
}

bool isAlwaysEnabled(const QString &controlName) {
    static const QStringList names = {QStringLiteral("注销"),    QStringLiteral("关于"),   QStringLiteral("关于软件"),
                                      QStringLiteral("联系我们"), QStringLiteral("退出"),   QStringLiteral("退出系统"),
                                      QStringLiteral("其它模块")};
    return names.contains(controlName);
}

}  // namespace core::privileges
