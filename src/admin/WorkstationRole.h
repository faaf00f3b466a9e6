#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <optional>

namespace admin {

// On PostgreSQL, gives `role` (an existing login role) what the
// workstations need, and no more, inside the caller's transaction: to read
// and write the system's tables, to read the installation's settings
// (系统设置) and the schema's record (结构变更) but change neither, and to
// add rows to the log of hand-overs (命令行登录记录) but neither read nor
// change them; tables an upgrade makes later are the role's to use too. The
// role is recorded in 系统设置, so that the upgrade gives its rights again.
// The statements are made by the server from the names (format's %I), as
// names cannot be bound.
//
// Refused, with the reason and what to do, for a role that does not exist
// or would not be held by what is withheld from it: the database's owner, a
// role that can act as the owner, a superuser, or one that may make roles
// (it could make itself a member of the owner's). Nothing when granted.
std::optional<QString> grantWorkstationRole(const db::Db &db, const QString &role);

// The role recorded by the last grant, or an empty text.
QString recordedWorkstationRole(const db::Db &db);

}  // namespace admin
