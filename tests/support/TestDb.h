#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace test {

// True when TESSALY_TEST_PG names a PostgreSQL server ("host:port") for the
// tests; otherwise they run on a SQLite file.
bool usingPostgres();

// A fresh database with the whole schema, dropped when destroyed. It is
// opened under `connectionName` (the shared connection by default).
class TestDatabase {
public:
    explicit TestDatabase(bool applySchema = true);
    ~TestDatabase();

    const db::ConnectionSettings &settings() const { return settings_; }
    // Opens one more connection to the same database ("a second workstation").
    db::Db openSecond(const QString &connectionName) const;
    db::Db db() const { return db::Db::shared(); }

private:
    QTemporaryDir dir_;
    db::ConnectionSettings settings_;
    QString pgName_;
    QStringList extraConnections_;
    mutable QStringList opened_;
};

// A fixture whose suite shares one fresh database; each test starts from the
// rows its SetUp inserts (tests clean what they need).
class DbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TestDatabase *database();
    static db::Db db() { return db::Db::shared(); }
    // Deletes every row of the named tables.
    static void clearTables(const QStringList &tables);
};

// The shared connection's server clock moved by whole days while it lives,
// to try what a window does on another day (a year's turn).
class ServerClockShift {
public:
    explicit ServerClockShift(int days) { db::Db::shared().shiftServerClock(days); }
    ~ServerClockShift() { db::Db::shared().shiftServerClock(0); }
    ServerClockShift(const ServerClockShift &) = delete;
    ServerClockShift &operator=(const ServerClockShift &) = delete;
};

// Makes a connection give up waiting for another workstation's lock after a
// moment, so that a test sees "it would have waited" as an error.
void waitBriefly(const db::Db &db);

// Runs a write straight through the driver, as another program sharing the
// database writes it: none of this program's checks of values apply (a code
// with a blank, stored before its column's kind was declared).
void execAsAnotherProgram(const db::Db &db, const QString &sql, const QVariantList &values = {});

// Shortens db::saveWait(), how long a save waits for another workstation's,
// while it lives.
class SaveWait {
public:
    explicit SaveWait(std::chrono::milliseconds wait) : before_(db::saveWait()) { db::setSaveWait(wait); }
    ~SaveWait() { db::setSaveWait(before_); }
    SaveWait(const SaveWait &) = delete;
    SaveWait &operator=(const SaveWait &) = delete;

private:
    std::chrono::milliseconds before_;
};

// Writes the "Calvett" settings so that the program's log-in connects to
// this database.
void writeSettingsFor(const db::ConnectionSettings &s);
// Turns the database's hand-over switch on or off, as tessaly-admin does,
// with the built-in superuser password (none stored).
void setHandOverAllowed(const db::Db &db, bool allowed);

}  // namespace test
