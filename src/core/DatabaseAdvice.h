#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <optional>

// What stands in the way of a database, said with what to do about it, in
// the same words at the admin tool and at a workstation's log-in: each
// addressed to whoever meets it, so that nobody is sent to run a command
// that will not help.
namespace core {

enum class Reader {
    AdminTool,  // the administrator, running tessaly-admin
    LogIn,      // a user at a workstation's log-in
    Window,     // a user whose window's save or reading failed
};

// What stands between a workstation and its database that its user cannot
// mend but can have mended, said in the same words at the log-in and in
// every window: a SQLite file this user may not write (with the folder it
// stands in), the disk of the SQLite file full, the disk of the PostgreSQL
// server full. `database` names the file or the database, `sqlite` says
// which. Nothing for any other error.
std::optional<QString> storageAdvice(bool sqlite, const QString &database, const db::DbError &e, Reader who);
// The same for an error met on the open connection `db`.
std::optional<QString> storageAdvice(const db::Db &db, const db::DbError &e, Reader who);
// What the log-in says of a SQLite file that SQLite opened for reading only
// (this user may not write it, and another workstation keeps the -wal and
// -shm beside it, so opening did not fail): the user is not let in to fail
// at every save.
QString notWritableAtLogIn(const QString &file);

// A database that could not be opened, where there is advice to give: a
// SQLite file this user may not write (which SQLite cannot even read in
// write-ahead logging), a file that is no SQLite database, a full disk.
// Nothing otherwise: the database's own words then stand.
std::optional<QString> whyNotOpened(const db::ConnectionSettings &settings, const db::DbError &e, Reader who);

// An upgrade to this build's structure, or the check whether one is due,
// that did not go through, on the open connection `db` (the database is as
// it was either way): the reason, and what to do. A role or user that may
// not even read the database is told so, not sent to an upgrade that would
// find nothing to do.
QString whyNotUpgraded(const db::Db &db, const db::DbError &e, Reader who);

}  // namespace core
