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
// blanks after it are ignored as the database of the original did.
std::optional<QString> checkAccount(const QString &typedName, const QString &typedPassword);

// The posts the employee holds now (current assignment, employee not left),
// with department, post and both categories.
std::vector<PostRecord> currentPosts(const QString &employeeNo);

// A hand-over is accepted only for an employee who exists, has not left and
// holds the named post in the named department now; never for the superuser.
bool handOverIsValid(const QStringList &fields);

// The superuser's password check: the hash from the settings, or the
// built-in default word when the settings hold none.
bool isSuperuserPassword(const QString &typed);

}  // namespace core::login
