#pragma once
#include "platform/db/Db.h"

#include <QString>

// Settings of the whole installation, kept in the shared database (系统设置)
// rather than in a workstation's own file. Only tessaly-admin writes them.
namespace settings::shared {

// The superuser's salted password hash; while none is stored the built-in
// word applies (settings::kDefaultAdminPassword).
inline const QString kSuperuserPasswordHash = QStringLiteral("超级用户密码");

// The stored value, or an empty text when there is none.
QString value(const db::Db &db, const QString &key);
// Stores a value, replacing the one stored before.
void setValue(const db::Db &db, const QString &key, const QString &value);

}  // namespace settings::shared
