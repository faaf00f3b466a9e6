// Numbers taken by several workstations at once, on a real database, with
// further processes and a second connection playing the other workstations.
#include "platform/db/Numbering.h"
#include "support/ChildProcesses.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Two numbered tables: "A-" and "B-" numbers, each under a unique index.
const char *const kTables[] = {"t_numbered_a", "t_numbered_b"};

db::Numbering numberingOf(const QString &table) {
    const QString prefix = table.endsWith(QLatin1Char('a')) ? s("A-") : s("B-");
    return {table, s("编号"), [prefix](qint64 running) { return prefix + QString::number(running); }};
}

const bool kDeclared = db::declareNumbering(numberingOf(s(kTables[0]))) && db::declareNumbering(numberingOf(s(kTables[1])));

db::WriteResult insertRow(const db::Db &conn, const QString &table, const db::NewNumber &n) {
    conn.exec(s("INSERT INTO %1 (编号, 流水号) VALUES (?, ?)").arg(table), {n.text, n.running});
    return db::WriteResult::done(n.text);
}

class Numbering : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        for (const char *table : kTables) {
            db().exec(db().dialect().applyTokens(
                s("CREATE TABLE %1 (ID {ID}, 编号 VARCHAR(30) NOT NULL, 流水号 INTEGER)").arg(s(table))));
            db().exec(s("CREATE UNIQUE INDEX ux_%1_编号 ON %1 (编号)").arg(s(table)));
        }
    }
    void SetUp() override { clearTables({s(kTables[0]), s(kTables[1])}); }

    static int count(const QString &sql) { return db().scalar(sql).toInt(); }
};

// Arguments: the table, how many numbers, milliseconds each write keeps its
// transaction open after its insert. Exit code 4: a write ran more than once
// for one number, i.e. another workstation had taken the number it was
// given, which the lock is there to prevent.
const bool kTakeNumbersTask = test::registerChildTask(
    QStringLiteral("take-numbers"), [](const db::Db &conn, const QStringList &args) {
        const QString table = args.value(0);
        const int numbers = args.value(1).toInt();
        const unsigned long holdMs = args.value(2).toULong();
        for (int i = 0; i < numbers; ++i) {
            int writes = 0;
            const db::WriteResult r = db::writeWithNewNumber(conn, numberingOf(table), [&](db::NumberTaker &t) {
                ++writes;
                const db::WriteResult done = insertRow(conn, table, t.take());
                QThread::msleep(holdMs);
                return done;
            });
            if (!r.isDone())
                return 1;
            if (writes != 1)
                return 4;
        }
        return 0;
    });

TEST_F(Numbering, WorkstationsTakingNumbersOfTwoTablesAtOnceGetDistinctOnesWithoutALoss) {
    constexpr int kPerWorkstation = 12;
    std::vector<QStringList> args;
    for (int w = 0; w < 4; ++w) {
        for (const char *table : kTables)
            args.push_back({s(table), QString::number(kPerWorkstation), s("2")});
    }
    for (const test::ChildOutcome &o : test::runTogether(s("take-numbers"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    for (const char *table : kTables) {
        const QString t = s(table);
        EXPECT_EQ(count(s("SELECT COUNT(*) FROM %1").arg(t)), 4 * kPerWorkstation) << table;
        EXPECT_EQ(count(s("SELECT COUNT(DISTINCT 流水号) FROM %1").arg(t)), 4 * kPerWorkstation) << table;
        EXPECT_EQ(count(s("SELECT MAX(流水号) FROM %1").arg(t)), 4 * kPerWorkstation) << table;
        for (const QSqlRecord &row : db().rows(s("SELECT 编号, 流水号 FROM %1").arg(t)))
            EXPECT_EQ(row.value(0).toString(), numberingOf(t).format(row.value(1).toLongLong()));
    }
}

// While one workstation holds table A's numbers, another (which gives up
// after a moment instead of waiting) takes a number of A or of B.
TEST_F(Numbering, HoldingOneTablesNumbersHoldsOnlyThatTableOnPostgresAndTheWholeFileOnSqlite) {
    const db::Db other = database()->openSecond(s("numbering-other"));
    const test::SaveWait brief(std::chrono::milliseconds(200));
    struct Case {
        const char *table;
        bool waits;
    };
    const Case cases[] = {
        {kTables[0], true},
        {kTables[1], !test::usingPostgres()},  // SQLite has one write lock for the whole file
    };
    for (const Case &c : cases) {
        const QString table = s(c.table);
        bool otherWaited = false;
        const db::WriteResult r =
            db::writeWithNewNumber(db(), numberingOf(s(kTables[0])), [&](db::NumberTaker &t) {
                insertRow(db(), s(kTables[0]), t.take());
                try {
                    db::writeWithNewNumber(other, numberingOf(table),
                                           [&](db::NumberTaker &m) { return insertRow(other, table, m.take()); });
                } catch (const db::DbError &) {
                    otherWaited = true;
                }
                return db::WriteResult::done();
            });
        ASSERT_TRUE(r.isDone()) << c.table;
        EXPECT_EQ(otherWaited, c.waits) << c.table;
    }
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM t_numbered_a")), 2);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM t_numbered_b")), test::usingPostgres() ? 1 : 0);
}

// A numbering nobody declared could hide a table without the indexes that
// keep taking its numbers quick: it is refused before it reads anything.
TEST_F(Numbering, AnUndeclaredNumberingIsRefused) {
    db::Numbering undeclared = numberingOf(s(kTables[0]));
    undeclared.runningColumn = s("ID");
    EXPECT_THROW(db::nextNumber(db(), undeclared), db::DbError);
    EXPECT_THROW(db::writeWithNewNumber(db(), undeclared, [](db::NumberTaker &) { return db::WriteResult::done(); }),
                 db::DbError);
    EXPECT_EQ(db::nextNumber(db(), numberingOf(s(kTables[0]))).text, s("A-1"));
}

}  // namespace

namespace {

// A workstation that took a number of a table and inserted its row, and
// then stops before its commit. Arguments: the table, a file it creates once
// it holds the number.
const bool kHoldANumberTask = test::registerChildTask(
    QStringLiteral("hold-a-number"), [](const db::Db &conn, const QStringList &args) {
        const QString table = args.value(0);
        db::writeWithNewNumber(conn, numberingOf(table), [&](db::NumberTaker &t) {
            insertRow(conn, table, t.take());
            QFile(args.value(1)).open(QIODevice::WriteOnly);
            QThread::sleep(120);  // stopped here, then killed
            return db::WriteResult::done();
        });
        return 0;
    });

// A suspended workstation holding a number (on SQLite the file's write
// lock): the other gets the message after the bound instead of waiting for
// ever, and writes nothing; once the stopped one is gone the number it held
// is free again.
TEST_F(Numbering, AStoppedWorkstationHoldingANumberHoldsOthersOnlyForTheBound) {
    const QString table = s(kTables[0]);
    test::StoppedWorkstation holder(s("hold-a-number"), database()->settings(), {table});
    ASSERT_TRUE(holder.stopped()) << holder.output().toStdString();
    {
        const test::SaveWait bound(std::chrono::milliseconds(1000));
        QElapsedTimer waited;
        waited.start();
        const auto statements = test::statementsOf([&] {
            try {
                db::writeWithNewNumber(db(), numberingOf(table), [&](db::NumberTaker &t) { return insertRow(db(), table, t.take()); });
                ADD_FAILURE() << "written while another workstation held the number";
            } catch (const db::DbError &e) {
                EXPECT_EQ(e.description(), db::kOtherWorkstationSavingMessage);
            }
        });
        // The answer comes once the bound has passed, however busy the
        // machine (a wait without end would hold the test); on PostgreSQL
        // the bound is the lock wait the statements set.
        EXPECT_GE(waited.elapsed(), 900);
        if (db().dialect().isPostgres()) {
            EXPECT_TRUE(std::any_of(statements.begin(), statements.end(), [](const auto &st) {
                return st.first.contains(s("lock_timeout")) && st.second == QVariantList{s("1000ms")};
            }));
        }
    }
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM %1").arg(table)), 0);
    holder.end();
    const db::WriteResult r =
        db::writeWithNewNumber(db(), numberingOf(table), [&](db::NumberTaker &t) { return insertRow(db(), table, t.take()); });
    EXPECT_EQ(r.value.toString(), s("A-1"));
}

}  // namespace
