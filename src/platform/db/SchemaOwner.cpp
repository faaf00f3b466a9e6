/*
 * Finds which role owns the PostgreSQL database and makes the session act as that role, so that
 * what it then creates belongs to the owner. The check and the switch judge the same answer from
 * connectedRole, so they refuse in the same cases. Tables and functions held by a superuser
 * instead are listed with ready-made ALTER statements, which giveToOwner runs. On other databases
 * the public functions that test the dialect do nothing.
 */
#include "platform/db/SchemaOwner.h"

#include <QSqlRecord>

namespace db {

namespace {

const QString kOwnerOid = QStringLiteral("(SELECT datdba FROM pg_database WHERE datname = current_database())");

}  // namespace

QString schemaOwner(const Db &db) {
    if (!db.dialect().isPostgres())
        return {};
    return db.scalar(QStringLiteral("SELECT pg_get_userbyid(") + kOwnerOid + QLatin1Char(')')).toString();
}

ConnectedRole connectedRole(const Db &db) {
    // The outer SELECT has no table behind it, so there is always one row for front(). The
    // catalogue functions exist on PostgreSQL only, so callers test the dialect first.
    const auto rows = db.rows(QStringLiteral("SELECT pg_get_userbyid(o.owner), current_user, pg_has_role(o.owner, 'MEMBER') "
                                             "FROM (SELECT ") + kOwnerOid + QStringLiteral(" AS owner) o"));
    return {rows.front().value(0).toString(), rows.front().value(1).toString(), rows.front().value(2).toBool()};
}

namespace {

std::optional<DbError> refusalOf(const ConnectedRole &r) {
    // A superuser counts as a member of every role, so it passes here without being the owner.
    if (r.owner.isEmpty() || r.owner == r.user || r.actsAsOwner)
        return std::nullopt;
    return DbError(-1, QStringLiteral("请以数据库的所有者 %1 运行升级（现在是 %2）：升级建立的表和函数必须属于 %1，"
                                      "以它登录的工作站才能使用它们").arg(r.owner, r.user));
}

}  // namespace

std::optional<DbError> notActingAsOwner(const Db &db) {
    return db.dialect().isPostgres() ? refusalOf(connectedRole(db)) : std::nullopt;
}

void actAsSchemaOwner(const Db &db) {
    if (!db.dialect().isPostgres())
        return;
    const ConnectedRole r = connectedRole(db);
    if (const auto refusal = refusalOf(r))
        throw *refusal;
    if (r.owner.isEmpty() || r.owner == r.user)
        return;
    // Its own schema, if it has one, would otherwise come first in the path.
    db.exec(QStringLiteral("SELECT set_config('search_path', quote_ident(current_schema()), true)"));
    // The last argument, true, ends both settings with the transaction, so the caller must have
    // one open. The path is fixed first, while current_schema() still resolves for the connecting
    // user.
    db.exec(QStringLiteral("SELECT set_config('role', ?, true)"), {r.owner});
}

std::vector<StrayObject> strayObjects(const Db &db, const QSet<QString> &declared) {
    if (!db.dialect().isPostgres())
        return {};
    const QString stray = QStringLiteral(
        "SELECT k.name, format(k.statement, k.name, k.arguments, pg_get_userbyid(o.owner)) FROM ("
        "  SELECT c.relname AS name, 'ALTER TABLE %I OWNER TO %3$I' AS statement, '' AS arguments, c.relowner AS holder"
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        "  WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')"
        "  UNION ALL SELECT p.proname, 'ALTER FUNCTION %I(%s) OWNER TO %I', pg_get_function_identity_arguments(p.oid),"
        "  p.proowner FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema()"
        ") k CROSS JOIN (SELECT ") + kOwnerOid + QStringLiteral(" AS owner) o "
        "WHERE k.holder <> o.owner AND (SELECT r.rolsuper FROM pg_roles r WHERE r.oid = k.holder) "
        "AND pg_has_role(k.holder, 'MEMBER') AND pg_has_role(o.owner, 'MEMBER') "
        "ORDER BY k.name");
    std::vector<StrayObject> out;
    // The names in `declared` must be lower-case, or they never match.
    for (const QSqlRecord &r : db.rows(stray))
        if (declared.contains(r.value(0).toString().toLower()))
            out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

void giveToOwner(const Db &db, const std::vector<StrayObject> &objects) {
    // The names carry no schema, so the search path must be the one strayObjects ran under.
    for (const StrayObject &o : objects)
        db.exec(o.statement);
}

}  // namespace db
