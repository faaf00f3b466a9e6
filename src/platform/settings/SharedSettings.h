#pragma once
#include "platform/db/Db.h"

#include <QString>

// Settings of the whole installation, kept in the shared database (系统设置)
// rather than in a workstation's own file. Only tessaly-admin writes them.
namespace settings::shared {

// The superuser's salted password hash; while none is stored the built-in
// word applies (settings::kDefaultAdminPassword).
inline const QString kSuperuserPasswordHash = QStringLiteral("超级用户密码");

// Whether a log-on handed over on the command line is accepted: "1" when the
// administrator turned it on (tessaly-admin settings --allow-hand-over),
// off while the row is missing. Kept here, where no workstation's user or
// environment can turn it on for himself.
inline const QString kAllowHandOver = QStringLiteral("允许命令行登录");

// The stored value, or an empty text when there is none.
QString value(const db::Db &db, const QString &key);
// Stores a value, replacing the one stored before.
void setValue(const db::Db &db, const QString &key, const QString &value);

// The hand-over switch (kAllowHandOver) as the database holds it.
bool handOverAllowed(const db::Db &db);
void setHandOverAllowed(const db::Db &db, bool allowed);

}  // namespace settings::shared
