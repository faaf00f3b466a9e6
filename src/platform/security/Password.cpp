/*
 * Hashes passwords with libsodium and checks typed ones against a stored value. isHash picks the
 * way of checking by the value's prefix. The check for a missing account runs through
 * verifyPassword too, so it costs the same work and reaches the same observer.
 */
#include "platform/security/Password.h"

#include <sodium.h>
#include <stdexcept>

namespace security {

namespace {
HashCheckObserver g_observer;

// The static runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already initialised, hence the test for not negative.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString &password) {
    ensureSodium();
    // verifyPassword must encode the typed text the same way, or non-ASCII passwords would stop
    // matching.
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits keep a log-in quick while still costly to guess.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verifyAgainstNoAccount(const QString &typed) {
    // Made once with hashPassword's limits from a word of no account.
    static const QString noAccount = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$59LxmV+IYoZ3OmrWIAAXlQ$V5rik7SJirGZ9Kep0YPaOaAxAcPI3e3SKoNsPOEFOe0");
    // The result is dropped; only the work of the check is wanted.
    verifyPassword(typed, noAccount);
    return false;
}

void setHashCheckObserver(HashCheckObserver observer) { g_observer = std::move(observer); }

bool isHash(const QString &stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool verifyPassword(const QString &typed, const QString &stored) {
    if (isHash(stored)) {
        ensureSodium();
        if (g_observer)
            g_observer(stored);
        const QByteArray h = stored.toLatin1();
        const QByteArray pw = typed.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                        static_cast<unsigned long long>(pw.size())) == 0;
    }
    return typed == stored;
}

}  // namespace security
