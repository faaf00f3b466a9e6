#include "admin/WorkstationRole.h"

#include "platform/settings/SharedSettings.h"

#include <QSqlRecord>

namespace admin {

namespace {

// Patterns of format(): %1$I the database, %2$I the schema, %3$I the role,
// %4$I the database's owner.
const char *const kGrants[] = {
    "GRANT CONNECT ON DATABASE %1$I TO %3$I",
    "GRANT USAGE ON SCHEMA %2$I TO %3$I",
    "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2$I TO %3$I",
    "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %2$I TO %3$I",
    // What an upgrade makes later, as the owner, is the role's to use as well.
    "ALTER DEFAULT PRIVILEGES FOR ROLE %4$I IN SCHEMA %2$I GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %3$I",
    "ALTER DEFAULT PRIVILEGES FOR ROLE %4$I IN SCHEMA %2$I GRANT USAGE, SELECT ON SEQUENCES TO %3$I",
    // The security settings (the hand-over switch, the superuser's hash)
    // and the record of the schema's changes are read, never written.
    "REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON 系统设置, 结构变更 FROM %3$I, PUBLIC",
    // A hand-over's record is added by the workstation that accepts it;
    // none can read, change or delete the records.
    "REVOKE SELECT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON 命令行登录记录 FROM %3$I, PUBLIC",
};

void runMadeStatement(const db::Db &db, const char *pattern, const QString &role) {
    const QString statement =
        db.scalar(QStringLiteral("SELECT format(CAST(? AS TEXT), current_database(), current_schema(), CAST(? AS TEXT), "
                                 "pg_get_userbyid(datdba)) FROM pg_database WHERE datname = current_database()"),
                  {QString::fromUtf8(pattern), role})
            .toString();
    db.exec(statement);
}

// Why `role` cannot be the workstations' role, or nothing.
std::optional<QString> unfitRole(const db::Db &db, const QString &role) {
    const auto rows = db.rows(
        QStringLiteral("SELECT r.rolsuper, r.oid = d.datdba OR pg_has_role(r.oid, d.datdba, 'MEMBER'), r.rolcreaterole, "
                       "pg_get_userbyid(d.datdba), current_database() "
                       "FROM pg_roles r CROSS JOIN pg_database d WHERE d.datname = current_database() AND r.rolname = ?"),
        {role});
    const QString makeOne = QStringLiteral("请为工作站另建一个角色（以 PostgreSQL 的超级用户运行 createuser --pwprompt 角色名），"
                                           "再运行本命令");
    if (rows.empty())
        return QStringLiteral("角色 %1 不存在：请先以 PostgreSQL 的超级用户建立它（createuser --pwprompt %1），再运行本命令")
            .arg(role);
    const QSqlRecord &r = rows.front();
    if (r.value(0).toBool())
        return QStringLiteral("角色 %1 是 PostgreSQL 的超级用户，能改动一切，不能作为工作站的角色：").arg(role) + makeOne;
    if (r.value(1).toBool())
        return QStringLiteral("角色 %1 是数据库 %2 的所有者 %3，或能以所有者的身份行事，能改动一切，不能作为工作站的角色：")
                   .arg(role, r.value(4).toString(), r.value(3).toString()) +
               makeOne;
    if (r.value(2).toBool())
        return QStringLiteral("角色 %1 能建立角色（CREATEROLE），可以让自己成为所有者的成员，不能作为工作站的角色：").arg(role) +
               makeOne;
    return std::nullopt;
}

}  // namespace

std::optional<QString> grantWorkstationRole(const db::Db &db, const QString &role) {
    if (const auto unfit = unfitRole(db, role))
        return unfit;
    for (const char *pattern : kGrants)
        runMadeStatement(db, pattern, role);
    settings::shared::setValue(db, settings::shared::kWorkstationRole, role);
    return std::nullopt;
}

QString recordedWorkstationRole(const db::Db &db) {
    return settings::shared::value(db, settings::shared::kWorkstationRole);
}

}  // namespace admin
