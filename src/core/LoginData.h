#pragma once
#include "core/ActingUser.h"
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

// An account whose password was typed: what the log-in proves before it
// offers the account's posts; only checkAccount makes one.
class Account {
public:
    const QString &employeeNo() const { return employeeNo_; }

private:
    explicit Account(QString employeeNo) : employeeNo_(std::move(employeeNo)) {}
    friend std::optional<Account> checkAccount(const db::Db &db, const QString &typedName,
                                               const QString &typedPassword);
    QString employeeNo_;
};

// The account of the typed name, or nothing when the name or
// the password does not match. The name is compared letter-case-sensitively;
// blanks after it are ignored as the database of the original did. An
// account whose stored password is NULL, empty or blank matches no password
// at all, and a typed password of blanks matches none either. Every answer
// costs one password-hash check, for an unknown number as for a known one.
std::optional<Account> checkAccount(const db::Db &db, const QString &typedName, const QString &typedPassword);

// The posts the employee holds now (current assignment, employee not left),
// with department, post and both categories.
std::vector<PostRecord> currentPosts(const db::Db &db, const QString &employeeNo);

}  // namespace core::login
