// Acting users for tests, made by the log-in's own functions with the
// password checked, as the program makes them.
#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"

#include <QString>

namespace test {

// A stored password that the log-in verifies as a hash, made with the least
// work the hash allows (the same form the administrator's tool writes): a
// test that logs in many users spends no real hashing time on them.
QString quickPasswordHash(const QString &password);

// Logs the employee in at his post in the department (with both empty: at
// his only post) through the log-in's functions. Throws db::DbError, which
// fails the test, when the log-in refuses.
core::ActingUser logIn(const db::Db &db, const QString &employeeNo, const QString &password,
                       const QString &dept = {}, const QString &post = {});
core::ActingUser logInSuperuser(const db::Db &db, const QString &password = {});

// The same, and starts the session with it (what the program's windows
// pass and show).
core::ActingUser startSessionAs(const db::Db &db, const QString &employeeNo, const QString &password,
                                const QString &dept = {}, const QString &post = {});
core::ActingUser startSuperuserSession(const db::Db &db, const QString &password = {});

}  // namespace test
