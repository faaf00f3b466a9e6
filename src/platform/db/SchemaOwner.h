#pragma once
#include "platform/db/Db.h"

#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {

// On PostgreSQL the workstations log in as the database's owner (the role
// that ran init, which made the database and its tables), and only the
// owner of a table or function may use it unless granted. What an upgrade
// makes must therefore be the owner's, whoever runs the upgrade: made by the
// superuser, it would shut every workstation out. Nothing here applies to
// SQLite.

// The database's owner; empty on SQLite.
QString schemaOwner(const Db &db);

// On PostgreSQL, the database's owner, the connected role and whether it may
// act as the owner (is the owner, a member of its role, or the superuser).
struct ConnectedRole {
    QString owner, user;
    bool actsAsOwner = false;
};
ConnectedRole connectedRole(const Db &db);

// Why the connected role may not make what an upgrade makes: it is neither
// the owner nor may act as the owner (the superuser, or a member of the
// owner's role, may). The error names the role to run the upgrade as. Read
// from the catalog, which every role may read; nothing on SQLite.
std::optional<DbError> notActingAsOwner(const Db &db);

// Makes the rest of the caller's transaction act as the owner, so that what
// it makes is the owner's. A role that cannot is refused with the error of
// notActingAsOwner.
void actAsSchemaOwner(const Db &db);

// Of `declared` (the tables and functions the schema declares, by their
// lower-case names), one that a superuser owns instead of the owner and the
// connected role may give to the owner: left so by an upgrade an earlier
// build ran as the superuser. (A table another program's role was given is
// left alone.) Read without writing.
struct StrayObject {
    QString name;
    QString statement;  // what gives it to the owner, made by the server from catalog names
};
std::vector<StrayObject> strayObjects(const Db &db, const QSet<QString> &declared);
void giveToOwner(const Db &db, const std::vector<StrayObject> &objects);

}  // namespace db
