/*
 * Keeps settings as key and value rows in the table 系统设置. Ordinary keys go through setValue, which
 * refuses the two security keys. Those change only through setSecuritySettings, which checks the
 * superuser's password and writes within one transaction; the two narrower setters pass through
 * it. A key with no row reads as an empty string, and the password check and the hand-over switch
 * both build on that.
 */
#include "platform/settings/SharedSettings.h"

#include "platform/db/RowLock.h"
#include "platform/security/Password.h"
#include "platform/settings/AppSettings.h"

#include <QSettings>

namespace settings::shared {

namespace {

// Trimmed, so that a security key with blanks around it is refused as well.
bool isSecuritySetting(const QString &key) {
    const QString k = key.trimmed();
    return k == kSuperuserPasswordHash || k == kAllowHandOver;
}

// Updates first and inserts only when no row was changed. The two statements belong together, so
// callers open the transaction beforehand.
void store(const db::Db &db, const QString &key, const QString &value) {
    if (db.execAffected(QStringLiteral("UPDATE 系统设置 SET 设置值 = ? WHERE 设置项 = ?"), {value, key}) == 0)
        db.exec(QStringLiteral("INSERT INTO 系统设置 (设置项, 设置值) VALUES (?, ?)"), {key, value});
}

bool matchesStoredHash(const QString &hash, const QString &typed) {
    // No hash stored yet: the default password applies until one is set.
    if (hash.isEmpty())
        return typed == settings::kDefaultAdminPassword;
    // verifyPassword compares anything that is no hash as plain text; testing isHash first keeps
    // such a stored value from serving as the superuser's password.
    return security::isHash(hash) && security::verifyPassword(typed, hash);
}

// Runs `write` in one transaction once `superuserPassword` is the
// superuser's: the stored hash is read with its row locked, so that a
// password changed at the same moment is either seen here or waits.
template <class Write>
bool withSuperuserPassword(const db::Db &db, const QString &superuserPassword, Write write) {
    db::Transaction tx(db);
    const QString hash = db.scalar(QStringLiteral("SELECT 设置值 FROM 系统设置 WHERE 设置项 = ?") +
                                       db::lockClause(db, db::Lock::Update),
                                   {kSuperuserPasswordHash})
                             .toString();
    // Returns before `write` runs, so a wrong password changes nothing.
    if (!matchesStoredHash(hash, superuserPassword))
        return false;
    write();
    tx.commit();
    return true;
}

}  // namespace

QString value(const db::Db &db, const QString &key) {
    return db.scalar(QStringLiteral("SELECT 设置值 FROM 系统设置 WHERE 设置项 = ?"), {key}).toString();
}

void setValue(const db::Db &db, const QString &key, const QString &value) {
    if (isSecuritySetting(key))
        throw db::DbError(-1, QStringLiteral("“%1”只能凭超级用户的密码修改（tessaly-admin settings）").arg(key.trimmed()));
    db::Transaction tx(db);
    store(db, key, value);
    tx.commit();
}

// Only the exact text "1" allows it; a missing row or any other value means no.
bool handOverAllowed(const db::Db &db) { return value(db, kAllowHandOver) == QLatin1String("1"); }

bool isSuperuserPassword(const db::Db &db, const QString &typed) {
    return matchesStoredHash(value(db, kSuperuserPasswordHash), typed);
}

bool setHandOverAllowed(const db::Db &db, const QString &superuserPassword, bool allowed) {
    // std::nullopt leaves the password as it is.
    return setSecuritySettings(db, superuserPassword, allowed, std::nullopt);
}

bool setSuperuserPassword(const db::Db &db, const QString &superuserPassword, const QString &newPassword) {
    return setSecuritySettings(db, superuserPassword, std::nullopt, newPassword);
}

bool setSecuritySettings(const db::Db &db, const QString &superuserPassword, std::optional<bool> allowHandOver,
                         const std::optional<QString> &newPassword) {
    // Refused before any hashing or database work; no value at all means "keep the present
    // password" and passes.
    if (newPassword && newPassword->isEmpty())
        throw db::DbError(-1, QStringLiteral("超级用户密码不能为空"));
    // Hashed before the lock: it takes a while by design.
    const QString hash = newPassword ? security::hashPassword(*newPassword) : QString();
    // Both settings share one transaction, so they are committed together. The password checked is
    // the one in force before this change.
    return withSuperuserPassword(db, superuserPassword, [&] {
        if (allowHandOver)
            store(db, kAllowHandOver, *allowHandOver ? QStringLiteral("1") : QStringLiteral("0"));
        if (newPassword)
            store(db, kSuperuserPasswordHash, hash);
    });
}

QStringList filesWithTheOldHandOverSwitch() {
    QStringList out;
    for (const QSettings::Scope scope : {QSettings::SystemScope, QSettings::UserScope}) {
        QSettings s(scope, kApplication, kApplication);
        // With fallbacks on, the user's store would also report a value found in the system-wide
        // one, and the wrong file would be named.
        s.setFallbacksEnabled(false);
        // A file without the key, or with the switch off, is not listed.
        if (s.value(kAllowHandOverKey, false).toBool())
            out << s.fileName();
    }
    return out;
}

}  // namespace settings::shared
