// Write statements of the program's code run only inside guarded writes: the
// database layer tells a write statement from a read, knows where the code
// that runs it stands, and refuses one that no guarded write opened.
#include "platform/db/GuardedWrite.h"
#include "platform/settings/SharedSettings.h"
#include "platform/ui/dialogs/Dialogs.h"

#include "support/TestDb.h"

#include <gtest/gtest-spi.h>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

TEST(GuardedWriteNames, AreTheQualifiedNamesOfTheFunctionsThatOpenThem) {
    const struct {
        const char *given, *name;
    } cases[] = {
        {"db::WriteResult contracts::reg::updateContract(const db::Db&, const db::Image<contracts::reg::X>&)",
         "contracts::reg::updateContract"},
        {"void ns::f()", "ns::f"},
        {"static void cmdlYSTX::UpdateYSTXInfo(int)", "cmdlYSTX::UpdateYSTXInfo"},
        {"std::optional<QString> ns::g(const std::vector<std::pair<int, int> >&)", "ns::g"},
        {"ns::h(const db::Db&)::<lambda()>", "ns::h"},
        {"db::WriteResult contracts::writeOnContract(const db::Db&, Write) [with Write = ns::x()::<lambda()>]",
         "contracts::writeOnContract"},
        {"main", "main"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::functionNameOf(c.given), s(c.name)) << c.given;
    db::GuardedWrite here;
    EXPECT_TRUE(here.name().endsWith(s("TestBody"))) << here.name().toStdString();
}

TEST(GuardedWriteStatements, WritesAreToldFromReads) {
    const struct {
        const char *sql;
        bool writes;
    } cases[] = {
        {"INSERT INTO t VALUES (1)", true},
        {"  update t SET a = 1", true},
        {"-- a note\nDELETE FROM t", true},
        {"/* x */ REPLACE INTO t VALUES (1)", true},
        {"CREATE INDEX i ON t (a)", true},
        {"DROP TABLE t", true},
        {"ALTER TABLE t ADD b INT", true},
        {"WITH x AS (SELECT 1) UPDATE t SET a = 1", true},
        {"WITH x AS (DELETE FROM t RETURNING *) SELECT * FROM x", true},
        {"SELECT * FROM t", false},
        {"SELECT a FROM t FOR UPDATE", false},
        {"SELECT updated_at, inserted FROM t", false},
        {"WITH x AS (SELECT 1 AS deleted) SELECT * FROM x", false},
        {"PRAGMA journal_mode", false},
        {"BEGIN", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::isWriteStatement(s(c.sql)), c.writes) << c.sql;
}

// Test code is the project's own tests folder, by the path from its root,
// never a folder of that name somewhere above it.
TEST(GuardedWriteStatements, TestCodeIsTheProjectsOwnTestsFolder) {
    const struct {
        const char *file, *root, *build;
        bool test;
    } cases[] = {
        {"/work/tessaly/tests/app/x_test.cpp", "/work/tessaly", "/work/tessaly/build", true},
        {"/work/tessaly/src/core/X.cpp", "/work/tessaly", "/work/tessaly/build", false},
        // A checkout that stands under a tests folder checks all the same.
        {"/srv/build/tests/tessaly/src/core/X.cpp", "/srv/build/tests/tessaly", "/srv/build/tests/tessaly/build", false},
        {"/srv/build/tests/x.cpp", "/work/tessaly", "/work/tessaly/build", false},
        // As ccache hands the compiler the name: relative to the build folder.
        {"../tests/core/x_test.cpp", "/work/tessaly", "/work/tessaly/build", true},
        {"../src/core/X.cpp", "/srv/build/tests/tessaly", "/srv/build/tests/tessaly/build", false},
        {"tests/x.cpp", "/work/tessaly", "/work/tessaly/build", false},  // the build's own tests folder
        {"/work/tessaly/tests/../src/core/X.cpp", "/work/tessaly", "/work/tessaly/build", false},
        {"/work/tessaly-old/tests/x.cpp", "/work/tessaly", "/work/tessaly/build", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::isProjectTestCode(s(c.file), s(c.root), s(c.build)), c.test) << c.file << " under " << c.root;
}

// The benchmarks' fill and setups store rows as another program would (an
// INSERT ... SELECT generating a large institution's codes), judged as a
// test's fixtures are; the load program's workstations write as the program.
TEST(GuardedWriteStatements, TheBenchmarksOwnCodeStoresRowsAsAFixture) {
    EXPECT_TRUE(db::isBenchFixtureCode(TESSALY_SOURCE_DIR "/bench/fill/InstitutionFill.cpp"));
    EXPECT_TRUE(db::isBenchFixtureCode(TESSALY_SOURCE_DIR "/bench/BenchCommand.h"));
    EXPECT_FALSE(db::isBenchFixtureCode(TESSALY_SOURCE_DIR "/bench/load/Workstation.cpp"));
    EXPECT_FALSE(db::isBenchFixtureCode(TESSALY_SOURCE_DIR "/src/masterdata/FundCategoryData.cpp"));
    EXPECT_FALSE(db::isBenchFixtureCode(TESSALY_SOURCE_DIR "-old/bench/fill/InstitutionFill.cpp"));
}

class GuardedWriteTest : public test::DbTest {
protected:
    void SetUp() override { saved_ = db::writeGuard(); }
    void TearDown() override { db::setWriteGuard(saved_); }
    static QString stored() {
        return db().scalar(s("SELECT 设置值 FROM 系统设置 WHERE 设置项 = 'guard-test'")).toString();
    }
    db::WriteGuard saved_ = db::WriteGuard::Off;
};

TEST_F(GuardedWriteTest, TheProgramsWriteOutsideAGuardedWriteIsRefusedAndNoted) {
    db::setWriteGuard(db::WriteGuard::Refuse);
    // The program's own code (the shared settings) writing with no guard.
    EXPECT_THROW(settings::shared::setValue(db(), s("guard-test"), s("1")), db::DbError);
    EXPECT_TRUE(stored().isEmpty());
    bool noted = false;
    const QStringList unguarded = db::takeUnguardedWrites();
    for (const QString &w : unguarded)
        noted = noted || (w.contains(s("SharedSettings.cpp")) && w.contains(s("系统设置")));
    EXPECT_TRUE(noted) << unguarded.join(s("\n")).toStdString();
    QString testScope;
    {
        db::GuardedWrite guard;
        testScope = guard.name();
        settings::shared::setValue(db(), s("guard-test"), s("2"));
    }
    EXPECT_EQ(stored(), s("2"));
    EXPECT_FALSE(db::guardedWritesOpened().contains(testScope)) << "a test's own scope is not the program's";
    EXPECT_TRUE(db::takeOpenedOnThisThread().contains(testScope));
    EXPECT_TRUE(db::takeOpenedOnThisThread().isEmpty());
    // A test's own fixture writes as it pleases.
    db().exec(s("UPDATE 系统设置 SET 设置值 = '3' WHERE 设置项 = 'guard-test'"));
    EXPECT_EQ(stored(), s("3"));
    // Noted only, the write runs.
    db::setWriteGuard(db::WriteGuard::Note);
    settings::shared::setValue(db(), s("guard-test"), s("4"));
    EXPECT_EQ(stored(), s("4"));
    EXPECT_FALSE(db::takeUnguardedWrites().isEmpty());
}

// A write the guard refused, shown as a window shows a database error: the
// running test fails with the statement's place, and no box is shown (none
// would be answered), also while a script answers the test's boxes.
TEST_F(GuardedWriteTest, ARefusedWriteReachingAMessageBoxFailsTheTestWithItsPlace) {
    db::setWriteGuard(db::WriteGuard::Refuse);
    static QString shown;
    try {
        settings::shared::setValue(db(), s("guard-test"), s("5"));
    } catch (const db::DbError &e) {
        shown = s("错误号：-1\n错误描述：") + e.description();
    }
    db::takeUnguardedWrites();
    ASSERT_TRUE(shown.contains(s("SharedSettings.cpp:"))) << shown.toStdString();
    dlg::DialogScript script;
    EXPECT_NONFATAL_FAILURE(dlg::MsgBox(shown, dlg::vbCritical, s("错误")), "SharedSettings.cpp:");
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(dlg::MsgBox(s("其他"), dlg::vbYesNo), dlg::vbYes);
    EXPECT_EQ(script.texts(), QStringList{s("其他")});
}

// A maintenance scope, which writes as a fresh installation holds its rows,
// is the admin tool's: the tests open one of their own, and the same call
// from the program's code is refused before anything is open.
void programOpensTheTestsMaintenance();
TEST(MaintenanceScopes, TheTestsOwnIsRefusedToTheProgramsCode) {
    {
        const db::MaintenanceScope tests = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);
        EXPECT_TRUE(db::inMaintenanceScope());
    }
    EXPECT_THROW(programOpensTheTestsMaintenance(), db::DbError);
    EXPECT_FALSE(db::inMaintenanceScope());
    EXPECT_TRUE(db::openGuardedWrite().isEmpty());
}

}  // namespace

// The program's own code: from here on this file stands where the program's
// sources do.
#line 1 "src/platform/db/maintenance_probe.cpp"
namespace {

void programOpensTheTestsMaintenance() {
    const db::MaintenanceScope scope = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
}

}  // namespace
