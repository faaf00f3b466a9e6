#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <optional>

// On PostgreSQL the workstations log in as a role of their own, which the
// administrator names once (tessaly-admin workstation-role). Its rights are
// what is given here, on a grant and again after every upgrade that makes or
// remakes a table, whoever runs the upgrade (the admin tool, a workstation
// logging in as the owner): what an upgrade makes as the owner would
// otherwise be the role's to read and write whole, the hand-over records and
// the security settings included. Nothing here applies to SQLite.
namespace db {

// The row of 系统设置 that names the role, written by the admin tool's grant;
// the upgrade reads it to give the role its rights again.
inline const QString kWorkstationRoleSetting = QStringLiteral("工作站角色");

// Gives `role` (an existing login role) what the workstations need, and no
// more, inside the caller's transaction: to read and write the system's
// tables, to read the installation's settings (系统设置) and the schema's
// record (结构变更) but change neither, and to add rows to the log of
// hand-overs (命令行登录记录) but neither read nor change them; tables an
// upgrade makes later are the role's to use too. The statements are made by
// the server from the names (format's %I), as names cannot be bound. A
// table another program's role owns, which the connected role may not act
// as, is left to that role to grant (tablesNotGranted names them).
//
// Refused, with the reason and what to do, for a role that does not exist
// or would not be held by what is withheld from it: the database's owner, a
// role that can act as the owner, a superuser, or one that may make roles
// (it could make itself a member of the owner's). Nothing when granted.
std::optional<QString> grantWorkstationRole(const Db &db, const QString &role);

// The tables of the schema that `role` may not read, but the hand-over
// records withheld from it, each with its owner ("表（所有者）"): another
// program's role owns them, and only that role may grant them.
QStringList tablesNotGranted(const Db &db, const QString &role);

// The role the administrator's grant recorded, or an empty text (SQLite, or
// no grant made).
QString recordedWorkstationRole(const Db &db);

// The recorded role given its rights again inside the caller's transaction
// (an upgrade's): the role, and why it could not be (dropped since, say).
// Nothing where no role is recorded.
struct WorkstationRegrant {
    QString role;
    std::optional<QString> refusal;
};
std::optional<WorkstationRegrant> grantRecordedWorkstationRoleAgain(const Db &db);

}  // namespace db
