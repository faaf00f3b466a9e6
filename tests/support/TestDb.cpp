/*
 * Gives tests a database of their own, on the PostgreSQL server the environment names or else in a
 * SQLite file in a temporary folder. TestDatabase creates it, opens it and, if asked, applies the
 * schema; its destructor closes the connections before dropping anything. DbTest keeps one such
 * database for a whole suite behind a file-level pointer, so rows outlive a single test. The
 * remaining helpers act on the connection or settings handed to them.
 */
#include "support/TestDb.h"

#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace test {

namespace {
QString pgServer() { return QString::fromLocal8Bit(qgetenv("TESSALY_TEST_PG")); }
QString pgUser() {
    const QString u = QString::fromLocal8Bit(qgetenv("TESSALY_TEST_PG_USER"));
    return u.isEmpty() ? QStringLiteral("postgres") : u;
}
const QString kAdminConn = QStringLiteral("test-pg-admin");

// PostgreSQL cannot drop the database a session is connected to, so these statements run from the
// "postgres" database, on a connection opened for one statement and closed again.
void adminExec(const QString &sql) {
    db::Db::open({pgServer(), pgUser(), QString(), QStringLiteral("postgres")}, kAdminConn).exec(sql);
    db::Db::close(kAdminConn);
}
}  // namespace

bool usingPostgres() { return !pgServer().isEmpty(); }

TestDatabase::TestDatabase(bool applySchema) {
    if (usingPostgres()) {
        // Id128 gives 32 hex digits without braces or dashes; the first 16 after the 10-character
        // prefix make a 26-character name, which needs no quoting and stays under PostgreSQL's
        // limit of 63 bytes.
        pgName_ = QStringLiteral("tessaly_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // Database names cannot be bound; this one is made here of hex digits only.
        adminExec(QStringLiteral("CREATE DATABASE ") + pgName_ + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        settings_ = {pgServer(), pgUser(), QString(), pgName_};
    } else {
        const QString path = dir_.path() + QStringLiteral("/test.db");
        QFile f(path);
        f.open(QIODevice::WriteOnly);  // the layer never creates a database: the test does
        f.close();
        settings_ = {QString(), QString(), QString(), path};
    }
    db::Db d = db::Db::open(settings_);
    if (applySchema) {
        // The schema made as the administrator's tool makes it.
        const db::MaintenanceScope init = db::MaintenanceScope::forTests(db::Maintenance::AdminInit);
        db::applySchema(d);
    }
}

TestDatabase::~TestDatabase() {
    db::Db::close();
    for (const QString &c : opened_)
        db::Db::close(c);
    // Empty on SQLite, where the file goes with dir_. FORCE ends sessions still connected, which
    // would otherwise make the drop fail, and a DbError is swallowed because an exception leaving
    // a destructor ends the program.
    if (!pgName_.isEmpty()) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgName_ + QStringLiteral(" WITH (FORCE)"));
        } catch (const db::DbError &) {
        }
    }
}

db::Db TestDatabase::openSecond(const QString &connectionName) const {
    // Noted so that the destructor closes it; the list is mutable because this method is const.
    opened_ << connectionName;
    return db::Db::open(settings_, connectionName);
}

namespace {
TestDatabase *g_suiteDb = nullptr;
}

void DbTest::SetUpTestSuite() { g_suiteDb = new TestDatabase(); }

void DbTest::TearDownTestSuite() {
    delete g_suiteDb;
    g_suiteDb = nullptr;
}

TestDatabase *DbTest::database() { return g_suiteDb; }

void DbTest::clearTables(const QStringList &tables) {
    for (const QString &t : tables)
        db().exec(QStringLiteral("DELETE FROM ") + t);  // names from the test's own fixed list
}

void waitBriefly(const db::Db &db) {
    // Both settings belong to the one connection, so other connections keep their own waiting
    // time.
    db.exec(db.dialect().isPostgres() ? QStringLiteral("SET lock_timeout = '200ms'")
                                      : QStringLiteral("PRAGMA busy_timeout = 200"));
}

void execAsAnotherProgram(const db::Db &db, const QString &sql, const QVariantList &values) {
    QSqlQuery q(db.database());
    if (!q.prepare(sql))
        throw db::DbError(-1, q.lastError().text());
    // Values are bound by position, so their order must follow the placeholders in the statement.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw db::DbError(-1, q.lastError().text());
}

void writeSettingsFor(const db::ConnectionSettings &s) {
    settings::DbConfig c;
    c.svr = s.server;
    c.uid = s.user;
    c.pwd = s.password;
    c.dbname = s.database;
    settings::write(c, QStringLiteral("测试单位"));
}

void setHandOverAllowed(const db::Db &db, bool allowed) {
    const db::MaintenanceScope guard = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);  // as the admin tool writes it
    if (!settings::shared::setHandOverAllowed(db, settings::kDefaultAdminPassword, allowed))
        throw db::DbError(-1, QStringLiteral("the test's database holds a superuser password of its own"));
}

}  // namespace test
