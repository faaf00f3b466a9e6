#pragma once
#include "core/LogonContext.h"

#include <QStringList>
#include <optional>
#include <vector>

// What the log-in reads of the organisation tables.
namespace core::login {

// One post that an employee holds now: its list line and the ten values of
// the logon context in their order.
struct PostRecord {
    QString line;
    QStringList values;
};

// The stored employee number of the account, or nothing when the name or
// the password does not match. The name is compared letter-case-sensitively;
// blanks after it are ignored as the database of the original did. An
// account whose stored password is NULL, empty or blank matches no password
// at all, and a typed password of blanks matches none either. Every answer
// costs one password-hash check, for an unknown number as for a known one.
std::optional<QString> checkAccount(const QString &typedName, const QString &typedPassword);

// The posts the employee holds now (current assignment, employee not left),
// with department, post and both categories.
std::vector<PostRecord> currentPosts(const QString &employeeNo);

// The logon context of a hand-over, read from the tables: given only for an
// employee who exists, has not left and holds the named post in the named
// department now (never for the superuser). The names come from the tables,
// not from the command line.
std::optional<QStringList> handOverFields(const QStringList &fields);

// The superuser's password check: the hash stored in the shared database, or
// the built-in word while none is stored.
bool isSuperuserPassword(const QString &typed);

}  // namespace core::login
