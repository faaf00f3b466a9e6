/*
 * Makes acting users for tests from an employee number or the superuser's password, and hashes
 * passwords for the rows tests store. logIn checks the account first, settles the department and
 * post, and only then asks core::logInAt for the user. Any refusal is thrown as a db::DbError with
 * code -1 and a text naming the step, so callers get a user or an exception. The two session
 * functions log in before they start the session, so a refused log-in starts none.
 */
#include "support/LogIn.h"

#include "core/LoginData.h"
#include "platform/settings/AppSettings.h"

#include <sodium.h>

namespace test {

QString quickPasswordHash(const QString &password) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and every call may repeat it.
    if (sodium_init() < 0)
        throw db::DbError(-1, QStringLiteral("libsodium could not be initialised"));
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        throw db::DbError(-1, QStringLiteral("out of memory while hashing a password"));
    // crypto_pwhash_str writes a zero-terminated ASCII text, so the conversion stops at its end
    // and leaves out the rest of the buffer.
    return QString::fromLatin1(out);
}

core::ActingUser logIn(const db::Db &db, const QString &employeeNo, const QString &password, const QString &dept,
                       const QString &post) {
    const auto account = core::login::checkAccount(db, employeeNo, password);
    if (!account)
        throw db::DbError(-1, QStringLiteral("test log-in: wrong password for %1").arg(employeeNo));
    QString d = dept, p = post;
    // The post is looked up only when both are empty; with just one given, the pair goes to
    // logInAt as it stands. An employee with no post, or with two, is refused here, as the choice
    // would not be clear.
    if (d.isEmpty() && p.isEmpty()) {
        const auto posts = core::login::currentPosts(db, account->employeeNo());
        if (posts.size() != 1)
            throw db::DbError(-1, QStringLiteral("test log-in: %1 holds %2 posts, name one").arg(employeeNo).arg(posts.size()));
        // Department and post are taken by position, so these indexes must follow the column order
        // of currentPosts.
        d = posts.front().values[2];
        p = posts.front().values[4];
    }
    const auto user = core::logInAt(db, *account, d, p);
    if (!user)
        throw db::DbError(-1, QStringLiteral("test log-in: %1 does not hold post %2 in %3 now").arg(employeeNo, p, d));
    return *user;
}

core::ActingUser logInSuperuser(const db::Db &db, const QString &password) {
    // An empty password stands for the default administrator password from the settings.
    const auto user = core::logInSuperuser(db, password.isEmpty() ? settings::kDefaultAdminPassword : password);
    if (!user)
        throw db::DbError(-1, QStringLiteral("test log-in: the superuser's password was refused"));
    return *user;
}

core::ActingUser startSessionAs(const db::Db &db, const QString &employeeNo, const QString &password,
                                const QString &dept, const QString &post) {
    core::ActingUser user = logIn(db, employeeNo, password, dept, post);
    core::startSession(user);
    return user;
}

core::ActingUser startSuperuserSession(const db::Db &db, const QString &password) {
    core::ActingUser user = logInSuperuser(db, password);
    core::startSession(user);
    return user;
}

}  // namespace test
