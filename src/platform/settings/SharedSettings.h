#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

#include <optional>

// Settings of the whole installation, kept in the shared database (系统设置)
// rather than in a workstation's own file. Only tessaly-admin writes them.
//
// Two of them are the installation's security: the superuser's password
// hash and the hand-over switch. Their only writers below check the
// superuser's current password inside their own transaction, so that no
// program built on this code can turn the hand-over on or reset the
// superuser's password without it. That is a guard of the code, not of the
// data: on PostgreSQL the workstations' own role may not write 系统设置 at
// all (tessaly-admin workstation-role); a SQLite file is written by whoever
// may write the file.
namespace settings::shared {

// The superuser's salted password hash; while none is stored the built-in
// word applies (settings::kDefaultAdminPassword).
inline const QString kSuperuserPasswordHash = QStringLiteral("超级用户密码");

// Whether a log-on handed over on the command line is accepted: "1" when the
// administrator turned it on (tessaly-admin settings --allow-hand-over),
// off while the row is missing. Kept here, where no workstation's user or
// environment can turn it on for himself.
inline const QString kAllowHandOver = QStringLiteral("允许命令行登录");

// The PostgreSQL role the workstations log in as is one more setting:
// db::kWorkstationRoleSetting (platform/db/WorkstationRole.h), which the
// upgrade reads to give the role its rights again.

// The stored value, or an empty text when there is none.
QString value(const db::Db &db, const QString &key);
// Stores a value of the installation's other settings, replacing the one
// stored before. The superuser's hash and the hand-over switch are refused
// here with a DbError: only their writers below store them.
void setValue(const db::Db &db, const QString &key, const QString &value);

// The hand-over switch (kAllowHandOver) as the database holds it.
bool handOverAllowed(const db::Db &db);

// Whether `typed` is the superuser's password: the hash stored in the
// database, or the built-in word while none is stored.
bool isSuperuserPassword(const db::Db &db, const QString &typed);

// The writers of the two security settings. Each checks, inside its own
// transaction, that `superuserPassword` is the superuser's password as the
// database holds it at that moment (the stored hash's row locked until the
// write commits), and writes nothing, answering false, when it is not.
[[nodiscard]] bool setHandOverAllowed(const db::Db &db, const QString &superuserPassword, bool allowed);
[[nodiscard]] bool setSuperuserPassword(const db::Db &db, const QString &superuserPassword, const QString &newPassword);
// Both at once, the password checked once (its check takes a while by
// design): the switch when `allowHandOver` is given, the password when
// `newPassword` is.
[[nodiscard]] bool setSecuritySettings(const db::Db &db, const QString &superuserPassword,
                                       std::optional<bool> allowHandOver, const std::optional<QString> &newPassword);

// Where earlier builds kept the hand-over switch: the settings files of this
// machine (the system-wide one, /etc/xdg/Calvett/Calvett.conf, and the
// user's own) that still hold it turned on. It counts for nothing now; the
// upgrade and the log-in's refusal name them, so that nobody takes them for
// the switch.
QStringList filesWithTheOldHandOverSwitch();

}  // namespace settings::shared
