#include "platform/db/WorkstationRole.h"

#include <QSqlRecord>

namespace db {

namespace {

// Patterns of format(): %1$I the database, %2$I the schema, %3$I the role,
// %4$I the database's owner, %5$s the tables and %6$s the sequences of the
// schema the connected role may grant (Grantable).
const char *const kGrants[] = {
    "GRANT CONNECT ON DATABASE %1$I TO %3$I",
    "GRANT USAGE ON SCHEMA %2$I TO %3$I",
    "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %5$s TO %3$I",
    "GRANT USAGE, SELECT ON SEQUENCE %6$s TO %3$I",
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

// The tables and the sequences of the schema that the connected role may
// grant, each a list of names quoted by the server: those whose owner it may
// act as (all of them for the superuser). A table another program's role
// owns is that role's to grant: named in a GRANT ON ALL TABLES, it fails the
// whole grant, or warns where the connected role holds a right on it.
struct Grantable {
    QString tables, sequences;
};

Grantable grantableRelations(const Db &db) {
    const auto names = [&](const char *kinds) {
        return db
            .scalar(QStringLiteral("SELECT string_agg(format('%I.%I', n.nspname, c.relname), ', ' ORDER BY c.relname) "
                                   "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relkind = ANY (CAST(? AS \"char\"[])) "
                                   "AND pg_has_role(c.relowner, 'MEMBER')"),
                    {QString::fromLatin1(kinds)})
            .toString();
    };
    return {names("{r,p}"), names("{S}")};
}

// Runs the statement the server makes of `pattern`; nothing where it names
// tables or sequences and there are none to grant.
void runMadeStatement(const Db &db, const char *pattern, const QString &role, const Grantable &g) {
    const QString p = QString::fromUtf8(pattern);
    if ((p.contains(QLatin1String("%5$s")) && g.tables.isEmpty()) || (p.contains(QLatin1String("%6$s")) && g.sequences.isEmpty()))
        return;
    db.exec(db.scalar(QStringLiteral("SELECT format(CAST(? AS TEXT), current_database(), current_schema(), CAST(? AS TEXT), "
                                     "pg_get_userbyid(datdba), CAST(? AS TEXT), CAST(? AS TEXT)) "
                                     "FROM pg_database WHERE datname = current_database()"),
                      {p, role, g.tables, g.sequences})
                .toString());
}

// Why `role` cannot be the workstations' role, or nothing.
std::optional<QString> unfitRole(const Db &db, const QString &role) {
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

std::optional<QString> grantWorkstationRole(const Db &db, const QString &role) {
    if (const auto unfit = unfitRole(db, role))
        return unfit;
    const Grantable grantable = grantableRelations(db);
    for (const char *pattern : kGrants)
        runMadeStatement(db, pattern, role, grantable);
    return std::nullopt;
}

QStringList tablesNotGranted(const Db &db, const QString &role) {
    QStringList out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT c.relname, pg_get_userbyid(c.relowner) FROM pg_class c "
                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                                "AND c.relname <> '命令行登录记录' AND NOT has_table_privilege(?, c.oid, 'SELECT') "
                                "ORDER BY c.relname"),
                 {role}))
        out << QStringLiteral("%1（%2）").arg(r.value(0).toString(), r.value(1).toString());
    return out;
}

QString recordedWorkstationRole(const Db &db) {
    if (!db.dialect().isPostgres())
        return {};
    return db.scalar(QStringLiteral("SELECT 设置值 FROM 系统设置 WHERE 设置项 = ?"), {kWorkstationRoleSetting}).toString();
}

std::optional<WorkstationRegrant> grantRecordedWorkstationRoleAgain(const Db &db) {
    const QString role = recordedWorkstationRole(db);
    if (role.isEmpty())
        return std::nullopt;
    return WorkstationRegrant{role, grantWorkstationRole(db, role)};
}

}  // namespace db
