#pragma once
#include <QString>
#include <functional>

namespace security {

// A salted Argon2id hash in the self-describing "$argon2id$..." form.
QString hashPassword(const QString &password);
bool isHash(const QString &stored);
// Verifies a typed password against a stored value: a hash is verified as a
// hash; any other value (written by programs that share the database) is
// compared as plain text, as those programs expect.
bool verifyPassword(const QString &typed, const QString &stored);
// Does the work of verifying a hash, against one that no password matches,
// and returns false: a refusal for want of an account (an unknown employee
// number, no password stored) takes as long as a wrong password, so that
// the time of an answer does not tell which numbers exist.
bool verifyAgainstNoAccount(const QString &typed);

// Called with the stored hash of every hash check made (none: no one is
// told), so that a test can count the checks an answer cost and see what
// each cost, instead of timing them.
using HashCheckObserver = std::function<void(const QString &storedHash)>;
void setHashCheckObserver(HashCheckObserver observer);

}  // namespace security
