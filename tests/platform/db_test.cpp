#include "platform/db/Db.h"
#include "platform/db/DriverHandles.h"
#include "platform/db/RowLock.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/LargeValues.h"
#include "platform/db/Schema.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"
#include "support/ChildProcesses.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QThread>
#include <cstdio>
#include <functional>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <atomic>
#include <thread>
#include <vector>

using db::Db;
using db::DbError;

namespace {

// Connections opened, used and closed by several threads at once (a test's
// second workstation on a thread of its own, the load program's
// workstations): each thread's statements find its connection's state while
// the others' come and go.
TEST(DbConnections, OpenUseAndCloseOnSeveralThreadsAtOnce) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("threads.db"));
    sqlite3 *made = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &made), SQLITE_OK);
    sqlite3_close(made);
    constexpr int kThreads = 8, kRounds = 250;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const QString name = QStringLiteral("threads-%1-%2").arg(t).arg(i);
                try {
                    const Db d = Db::open({{}, {}, {}, file}, name);
                    if (d.scalar(QStringLiteral("SELECT ?"), {i}).toInt() == i &&
                        d.scalar(QStringLiteral("SELECT ? + 1"), {i}).toInt() == i + 1)
                        ++answered;
                } catch (const DbError &e) {
                    ADD_FAILURE() << e.description().toStdString();
                }
                Db::close(name);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(answered.load(), kThreads * kRounds);
}

class DbLayer : public test::DbTest {
protected:
    // PostgreSQL: ends the server's session of `lost` from the test's own
    // connection and waits until it is gone; whether the server ended it.
    static bool endSessionOf(const Db &lost) {
        const QVariant pid = lost.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        if (!db().scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool())
            return false;
        for (int i = 0; i < 100 && db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"),
                                               {pid}).toInt() > 0; ++i)
            QThread::msleep(20);
        return true;
    }
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        db().exec(db().dialect().applyTokens(QStringLiteral(
            "CREATE TABLE t_items (ID {ID}, 名称 VARCHAR(60) NOT NULL, 金额 {MONEY}, 日期 {DATETIME}, 内容 {BLOB})")));
        db().exec(QStringLiteral("CREATE UNIQUE INDEX ux_t_items_名称 ON t_items (名称)"));
    }
    void SetUp() override { clearTables({QStringLiteral("t_items")}); }
    static qint64 add(const QString &name, const QVariant &amount = QVariant(), const QVariant &date = QVariant()) {
        return db().insertReturningId(QStringLiteral("INSERT INTO t_items (名称, 金额, 日期) VALUES (?, ?, ?)"),
                                      {name, amount, date});
    }
};

TEST_F(DbLayer, InsertReturnsIncreasingIdentities) {
    const qint64 a = add(QStringLiteral("甲"));
    const qint64 b = add(QStringLiteral("乙"));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM t_items WHERE ID = ?"), {b}).toString(),
              QStringLiteral("乙"));
}

TEST_F(DbLayer, ValuesAreBoundNeverSpliced) {
    const QString hostile = QStringLiteral("x'); DELETE FROM t_items; --");
    add(QStringLiteral("keep"));
    add(hostile);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM t_items WHERE 名称 = ?"), {hostile}).toString(), hostile);
}

// Rows read in place give what the driver's records give for the same row,
// whatever the value's kind (on PostgreSQL texts, whole numbers, exact
// decimals, dates and date-times are read from the server's text, anything
// else through the driver), with their values bound as the driver binds
// them; a failing statement fails as any other does.
TEST_F(DbLayer, RowsReadInPlaceGiveWhatRecordsGive) {
    add(QStringLiteral("甲乙 text"), QVariant::fromValue(*Money::parse(QStringLiteral("12.5"))), QDate(2024, 3, 1));
    add(QStringLiteral("丙"), QVariant::fromValue(*Money::parse(QStringLiteral("-0.0001"))), QVariant());
    add(QStringLiteral("丁"), QVariant(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    db().exec(QStringLiteral("UPDATE t_items SET 内容 = ? WHERE 名称 = '丙'"), {QByteArray("\x01\x00\x02", 3)});
    const QString sql = QStringLiteral("SELECT ID, 名称, 金额, 日期, 内容, ID * 0.5, CAST(ID AS INTEGER) AS n, 名称 || '', "
                                       "CAST(日期 AS DATE), ID > 1, CAST(ID AS DOUBLE PRECISION) / 4 FROM t_items"
                                       " WHERE 日期 >= ? OR 日期 IS NULL OR 名称 = ? ORDER BY ID");
    constexpr int kColumns = 11;
    const QVariantList values{QDate(2023, 1, 1), QStringLiteral("none")};
    const std::vector<QSqlRecord> records = db().rows(sql, values);
    std::vector<std::vector<QVariant>> read;
    std::vector<QStringList> texts, sharedTexts;
    std::vector<std::vector<QDate>> days;
    std::vector<std::vector<QDateTime>> moments;
    std::vector<std::vector<dates::WallTime>> wallTimes;
    db::SharedTexts shared;
    db().eachRow(sql, values, [&](const Db::Row &r) {
        read.emplace_back();
        texts.emplace_back();
        sharedTexts.emplace_back();
        days.emplace_back();
        moments.emplace_back();
        wallTimes.emplace_back();
        for (int c = 0; c < kColumns; ++c) {
            read.back().push_back(r.value(c));
            texts.back() << (r.isNull(c) ? QStringLiteral("NULL") : r.text(c));
            sharedTexts.back() << r.sharedText(c, shared);
            days.back().push_back(r.date(c));
            moments.back().push_back(r.dateTime(c));
            wallTimes.back().push_back(r.wallTime(c));
        }
    });
    ASSERT_EQ(read.size(), records.size());
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < read.size(); ++i)
        for (int c = 0; c < kColumns; ++c) {
            const QVariant expected = records[i].value(c);
            SCOPED_TRACE(testing::Message() << "row " << i << " column " << c);
            EXPECT_EQ(read[i][size_t(c)].isNull(), expected.isNull());
            EXPECT_EQ(read[i][size_t(c)].toString(), expected.toString());
            if (!expected.isNull()) {
                EXPECT_EQ(read[i][size_t(c)].metaType(), expected.metaType());
            }
            if (c != 4) {  // the bytes of a picture are no text
                EXPECT_EQ(texts[i][c], expected.isNull() ? QStringLiteral("NULL") : expected.toString());
                EXPECT_EQ(sharedTexts[i][c], expected.isNull() ? QString() : expected.toString());
            }
            EXPECT_EQ(days[i][size_t(c)], dates::dateFromDb(expected));
            EXPECT_EQ(moments[i][size_t(c)], dates::fromDb(expected));
            const QDateTime moment = dates::fromDb(expected);
            EXPECT_EQ(wallTimes[i][size_t(c)].isValid(), moment.isValid());
            if (moment.isValid()) {
                EXPECT_EQ(wallTimes[i][size_t(c)].day, moment.date());
                EXPECT_EQ(wallTimes[i][size_t(c)].time, moment.time());
            }
        }
    EXPECT_EQ(texts[0][1], QStringLiteral("甲乙 text"));
    EXPECT_EQ(Money::fromVariant(read[1][2]).toDbText(), QStringLiteral("-0.0001"));
    EXPECT_EQ(read[1][4].toByteArray(), QByteArray("\x01\x00\x02", 3));
    EXPECT_EQ(dates::dateFromDb(read[0][3]), QDate(2024, 3, 1));
    EXPECT_EQ(dates::fromDb(read[2][3]), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    // An empty result, a refused statement, a value too many.
    int none = 0;
    db().eachRow(QStringLiteral("SELECT ID FROM t_items WHERE 名称 = ?"), {QStringLiteral("无")}, [&](const Db::Row &) { ++none; });
    EXPECT_EQ(none, 0);
    EXPECT_THROW(db().eachRow(QStringLiteral("SELECT nothing FROM t_items"), {}, [](const Db::Row &) {}), DbError);
    EXPECT_THROW(db().eachRow(QStringLiteral("SELECT ID FROM t_items WHERE ID = ?"), {1, 2}, [](const Db::Row &) {}), DbError);
}

// On PostgreSQL a list with values is read through the server's protocol
// for prepared statements, prepared once on the connection (as the driver's
// EXECUTE command the server stored every row before it sent the first):
// its rows give what the driver's records give, a value with a quote or a
// question mark in it stays one value, its failures fail as the driver's
// do, and a lost connection met there is lost for every later statement.
TEST_F(DbLayer, PostgresListsAreReadThroughThePreparedStatementsOfTheProtocol) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite's rows are read on its own handle";
    add(QStringLiteral("甲'?"), QVariant::fromValue(*Money::parse(QStringLiteral("12.5"))), QDate(2024, 3, 1));
    add(QStringLiteral("丙"), QVariant::fromValue(*Money::parse(QStringLiteral("-0.0001"))), QVariant());
    add(QStringLiteral("丁"), QVariant(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    const QString sql = QStringLiteral("SELECT ID, 名称, 金额, 日期, CAST(日期 AS DATE), COUNT(*) OVER (), '?' || 名称"
                                       " FROM t_items WHERE (日期 >= ? OR 日期 IS NULL OR 名称 IN (?, ?)) AND ID > ? ORDER BY ID");
    constexpr int kColumns = 7;
    const QVariantList values{QDate(2025, 1, 1), QStringLiteral("甲'?"), QStringLiteral("丁"), 0};
    const std::vector<QSqlRecord> records = db().rows(sql, values);
    ASSERT_EQ(records.size(), 3u);
    for (int pass = 0; pass < 2; ++pass) {
        size_t i = 0;
        db().eachRow(sql, values, [&](const Db::Row &r) {
            ASSERT_LT(i, records.size());
            for (int c = 0; c < kColumns; ++c) {
                SCOPED_TRACE(testing::Message() << "row " << i << " column " << c);
                const QVariant expected = records[i].value(c);
                EXPECT_EQ(r.isNull(c), expected.isNull());
                EXPECT_EQ(r.value(c).toString(), expected.toString());
                if (!expected.isNull()) {
                    EXPECT_EQ(r.value(c).metaType(), expected.metaType());
                }
            }
            ++i;
        });
        EXPECT_EQ(i, records.size());
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE NOT from_sql"
                                         " AND statement LIKE ?"),
                          {QStringLiteral("%日期 >= $1 OR 日期 IS NULL OR 名称 IN ($2, $3)) AND ID > $4%")})
                  .toInt(),
              1);

    const QString failing = QStringLiteral("SELECT ID FROM t_items WHERE 名称 = ? AND CAST(名称 AS INTEGER) = 1");
    std::optional<DbError> byDriver, inPlace;
    try {
        db().rows(failing, {QStringLiteral("丙")});
    } catch (const DbError &e) {
        byDriver = e;
    }
    try {
        db().eachRow(failing, {QStringLiteral("丙")}, [](const Db::Row &) {});
    } catch (const DbError &e) {
        inPlace = e;
    }
    ASSERT_TRUE(byDriver && inPlace);
    EXPECT_EQ(inPlace->number(), byDriver->number());
    EXPECT_EQ(inPlace->code(), byDriver->code());
    EXPECT_EQ(inPlace->description(), byDriver->description());

    const Db lost = database()->openSecond(QStringLiteral("lost-list"));
    const QString listed = QStringLiteral("SELECT 名称 FROM t_items WHERE ID > ?");
    int seen = 0;
    lost.eachRow(listed, {0}, [&](const Db::Row &) { ++seen; });
    EXPECT_EQ(seen, 3);
    ASSERT_TRUE(endSessionOf(lost));
    QString first;
    try {
        lost.eachRow(listed, {0}, [](const Db::Row &) {});
        ADD_FAILURE() << "a list was read on an ended session";
    } catch (const DbError &e) {
        first = e.description();
    }
    EXPECT_TRUE(first.contains(QStringLiteral("terminating connection"))) << first.toStdString();
    EXPECT_FALSE(lost.isOpen());
    try {
        lost.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE ID > ?"), {0});
        ADD_FAILURE() << "a statement ran on an ended session";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), first);
    }
    Db::close(QStringLiteral("lost-list"));
}

// The texts shared over a list's rows are each row's own text, however
// many distinct texts the list holds and in whatever order they come.
TEST_F(DbLayer, SharedTextsAreTheRowsOwnTexts) {
    for (int i = 0; i < 600; ++i)
        add(QStringLiteral("名%1").arg(i * 7919 % 600));
    db::SharedTexts shared;
    int rows = 0;
    for (const char *order : {"ID", "名称 DESC", "ID DESC"})
        db().eachRow(QStringLiteral("SELECT 名称, 名称 || ?, NULL FROM t_items ORDER BY %1").arg(QString::fromUtf8(order)),
                     {QStringLiteral("·")}, [&](const Db::Row &r) {
                         ++rows;
                         EXPECT_EQ(r.sharedText(0, shared), r.text(0));
                         EXPECT_EQ(r.sharedText(1, shared), r.text(0) + QStringLiteral("·"));
                         EXPECT_TRUE(r.sharedText(2, shared).isEmpty());
                     });
    EXPECT_EQ(rows, 1800);
}

// A statement kept prepared on the connection serves a reading inside its
// own reading, and is let go however a reading ends: a reading broken off
// by an error holds nothing, and the next one sees what another workstation
// wrote meanwhile.
TEST_F(DbLayer, StatementsKeptPreparedAreLetGoAfterEachReading) {
    for (const char *name : {"甲", "乙", "丙"})
        add(QString::fromUtf8(name));
    const QString sql = QStringLiteral("SELECT 名称 FROM t_items WHERE ID >= ? ORDER BY ID");
    QStringList pairs;
    db().eachRow(sql, {0}, [&](const Db::Row &outer) {
        db().eachRow(sql, {0}, [&](const Db::Row &inner) { pairs << outer.text(0) + inner.text(0); });
    });
    EXPECT_EQ(pairs.size(), 9);
    EXPECT_EQ(pairs.first(), QStringLiteral("甲甲"));
    EXPECT_EQ(pairs.last(), QStringLiteral("丙丙"));

    struct Broken {};
    for (int round = 0; round < 2; ++round) {
        EXPECT_THROW(db().eachRow(sql, {0}, [](const Db::Row &) { throw Broken(); }), Broken);
        EXPECT_THROW(db().rows(QStringLiteral("SELECT 名称 FROM t_items WHERE 名称 = ? AND nothing = 1"), {QStringLiteral("甲")}),
                     DbError);
        const Db second = database()->openSecond(QStringLiteral("second-writer"));
        second.exec(QStringLiteral("INSERT INTO t_items (名称) VALUES (?)"), {QStringLiteral("新%1").arg(round)});
        int seen = 0;
        db().eachRow(sql, {0}, [&](const Db::Row &) { ++seen; });
        EXPECT_EQ(seen, 4 + round);
        EXPECT_EQ(db().rows(QStringLiteral("SELECT 名称 FROM t_items WHERE ID >= ?"), {0}).size(), size_t(4 + round));
        Db::close(QStringLiteral("second-writer"));
    }
}

TEST_F(DbLayer, RefusesSeveralStatementsInOneText) {
    EXPECT_THROW(db().exec(QStringLiteral("SELECT 1; DELETE FROM t_items")), DbError);
    EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT ';' AS a -- ; comment")));
    EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT 1;  ")));
}

// Quotes and comments as PostgreSQL reads them: a ';' inside one is no end
// of a statement, one the reader takes for a quote that PostgreSQL does not
// (E'…' with its backslashes, dollar quotes, nested comments) would hide a
// second statement; and a text that ends inside one is told.
TEST(StatementText, IsReadAsThePostgresServerReadsIt) {
    const struct {
        const char *sql;
        bool several, endsPlain;
    } cases[] = {
        {"SELECT 1 /* x */; SELECT 2", true, true},
        {"SELECT 'a;b' /* ; */", false, true},
        {"SELECT 'it''s; fine'", false, true},
        {"SELECT \"a;\"\"b\" FROM t", false, true},
        // E'\'' is one quote character: what follows stands outside quotes.
        {"UPDATE t SET a = E'\\'' WHERE ID = 0; UPDATE t SET b = 'Y'; --'", true, true},
        {"UPDATE t SET a = e'x\\\\'; DELETE FROM t", true, true},
        {"UPDATE t SET a = E'x\\'; y' WHERE ID = 1", false, true},
        // A name ending in E before a quote is no escape string.
        {"SELECT NAME'x;'", false, true},
        {"SELECT $$a; b$$", false, true},
        {"SELECT $$a$$; DELETE FROM t", true, true},
        {"SELECT $tag$ a $$ ; $$ b $tag$", false, true},
        {"SELECT $tag$ a $$ ; $$ b $tag$; DELETE FROM t", true, true},
        {"SELECT a$b$c FROM t; DELETE FROM t", true, true},
        {"SELECT ? FROM t WHERE x = $1; DELETE FROM t", true, true},
        {"SELECT 1 /* a /* b */ ; */", false, true},
        {"SELECT 1 /* a /* b */ */; DELETE FROM t", true, true},
        {"UPDATE t SET a = 1 WHERE ID = 6 --", false, true},
        {"UPDATE t SET a = 1 WHERE ID = 6 /*", false, false},
        {"UPDATE t SET a = 1 /* a /* b */", false, false},
        {"UPDATE t SET a = 'x", false, false},
        {"UPDATE t SET a = E'x\\'", false, false},
        {"UPDATE t SET a = $$x", false, false},
        {"UPDATE t SET a = \"x", false, false},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(db::holdsSeveralStatements(sql), c.several) << c.sql;
        EXPECT_EQ(db::endsInPlainText(sql), c.endsPlain) << c.sql;
    }
}

// Names as the server reads them: every character beyond ASCII is a letter
// of a name, so a '$' after one continues the name and opens no quote; a
// dollar quote's tag may begin with any such character (a digit of another
// script included); a line comment ends at a carriage return too; a
// no-break space is no blank.
TEST(StatementText, NamesAndDollarTagsAreReadByTheServersRules) {
    const struct {
        const char *sql;
        bool several, endsPlain;
    } cases[] = {
        {"UPDATE t AS €$$ SET a = 1; UPDATE t SET a = 2; UPDATE t AS €$$ SET a = 3", true, true},
        {"SELECT 1 AS a·$$; DELETE FROM t; SELECT 1 AS b·$$", true, true},
        {"SELECT 1 AS a、$$; DELETE FROM t; SELECT 1 AS b、$$", true, true},
        {"SELECT 1 AS a\u00a0$$; DELETE FROM t; SELECT 1 AS b\u00a0$$", true, true},
        {"SELECT 1 AS e\u0301$$; DELETE FROM t; SELECT 1 AS e\u0301$$", true, true},
        {"SELECT $٣$; DELETE FROM t $٣$", false, true},
        {"UPDATE t SET a = $٣$x", false, false},
        {"SELECT $€$ ; $$ ; $€$", false, true},
        {"SELECT 1$$; DELETE FROM t$$", false, true},
        {"SELECT 1 -- x\r; DELETE FROM t", true, true},
        {"SELECT 1;\u00a0", true, true},
        {"SELECT 1; -- done", false, true},
        {"SELECT 1; /* done */ ;", false, true},
        {"SELECT xE'\\'; DELETE FROM t; --'", true, true},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(db::holdsSeveralStatements(sql), c.several) << c.sql;
        EXPECT_EQ(db::endsInPlainText(sql), c.endsPlain) << c.sql;
    }
}

// Texts made of the pieces the reader can misjudge (names and tags of every
// class of character, quotes of each kind holding what would end another,
// comments) are asked of the server itself: a text it takes as one
// statement the reader takes as one, ending in plain text; one it refuses
// as several the reader refuses too.
TEST_F(DbLayer, StatementTextsAreCountedAsTheServerCountsThem) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "the server's own parse is PostgreSQL's";
    PGconn *conn = db::pgHandle(db().database());
    ASSERT_NE(conn, nullptr);
    const QStringList letters{QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("_"), QStringLiteral("€"),
                              QStringLiteral("·"), QStringLiteral("、"), QStringLiteral("\u00a0"),
                              QStringLiteral("\u0301"), QStringLiteral("٣"), QStringLiteral("中"), QStringLiteral("E")};
    const QStringList inner{QStringLiteral("$"), QStringLiteral("1"), QStringLiteral("$$")};
    const QStringList payload{QStringLiteral(";"), QStringLiteral("'"), QStringLiteral("$$"), QStringLiteral("$"),
                              QStringLiteral("\\"), QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("*/"),
                              QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral(" "), QStringLiteral("€"),
                              QStringLiteral("\u00a0"), QStringLiteral("x"), QStringLiteral("\""),
                              QStringLiteral("; SELECT 2")};
    quint32 seed = 20261217;
    const auto pick = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    const auto from = [&](const QStringList &list) { return list[pick(int(list.size()))]; };
    const auto name = [&] {
        QString n = from(letters);
        for (int k = pick(4); k > 0; --k)
            n += pick(2) ? from(letters) : from(inner);
        return n;
    };
    const auto text = [&] {
        QString t;
        for (int k = pick(4); k > 0; --k)
            t += from(payload);
        return t;
    };
    // A value of one kind of quote, its text made to stand in it.
    const auto literal = [&]() -> QString {
        QString t = text();
        switch (pick(6)) {
        case 0: return QStringLiteral("'") + t.replace(QStringLiteral("'"), QStringLiteral("''")) + QStringLiteral("'");
        case 1:
            return QStringLiteral("E'") +
                   t.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("'"), QStringLiteral("\\'")) +
                   QStringLiteral("'");
        case 2: {
            QString tag = pick(2) ? QString() : name().remove(QLatin1Char('$'));
            if (!tag.isEmpty() && tag[0] >= QLatin1Char('0') && tag[0] <= QLatin1Char('9'))
                tag.prepend(QLatin1Char('t'));
            const QString quote = QLatin1Char('$') + tag + QLatin1Char('$');
            return quote + t.replace(QLatin1Char('$'), QStringLiteral("S")) + quote;
        }
        case 3: return QString::number(pick(1000));
        case 4: return QStringLiteral("'a'") + from({QStringLiteral("\n"), QStringLiteral("\r\n")}) + QStringLiteral("'b'");
        default: return QStringLiteral("CAST($1 AS text)");
        }
    };
    const auto gap = [&]() -> QString {
        switch (pick(5)) {
        case 0: return QStringLiteral(" /* ") + text().remove(QStringLiteral("*/")).remove(QStringLiteral("/*")) + QStringLiteral(" */ ");
        case 1: return QStringLiteral(" --") + text().remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) + QStringLiteral("\n");
        default: return QStringLiteral(" ");
        }
    };
    const auto statement = [&] {
        QString s = QStringLiteral("SELECT");
        for (int k = 1 + pick(3); k > 0; --k) {
            s += gap() + literal();
            if (pick(2))
                s += QStringLiteral(" AS ") + (pick(4) ? name() : QLatin1Char('"') + text().remove(QLatin1Char('"')) + QStringLiteral("x\""));
            if (k > 1)
                s += QLatin1Char(',');
        }
        return s;
    };
    int judged = 0, several = 0;
    for (int round = 0; round < 4000; ++round) {
        QString sql = statement();
        for (int k = pick(3); k > 0; --k)
            sql += QLatin1Char(';') + gap() + statement();
        if (pick(3) == 0)
            sql += QLatin1Char(';') + gap();
        const QByteArray utf8 = sql.toUtf8();
        PGresult *r = PQprepare(conn, "", utf8.constData(), 0, nullptr);
        const bool one = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        const bool many = error.contains(QStringLiteral("cannot insert multiple commands"));
        if (!one && !many)
            continue;  // not a text the server runs at all
        ++judged;
        several += many ? 1 : 0;
        EXPECT_EQ(db::holdsSeveralStatements(sql), many) << sql.toStdString();
        if (one) {
            EXPECT_TRUE(db::endsInPlainText(sql)) << sql.toStdString();
        }
    }
    // The texts tried were mostly ones the server runs, of both kinds.
    EXPECT_GT(judged, 2000);
    EXPECT_GT(several, 500);
}

// Named values: a name used twice gets one value, texts, comments and casts
// that look like names are left alone, and a name without a value (or a
// value without its name) is refused instead of binding the wrong thing.
TEST_F(DbLayer, NamedValuesBindByName) {
    add(QStringLiteral("甲"), QVariant::fromValue(*Money::parse(QStringLiteral("5"))), QDate(2024, 3, 1));
    add(QStringLiteral("乙"), QVariant::fromValue(*Money::parse(QStringLiteral("7"))), QDate(2024, 4, 1));
    add(QStringLiteral("丙"), QVariant::fromValue(*Money::parse(QStringLiteral("9"))), QDate(2024, 5, 1));
    const QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM t_items /* :not_a_name */ WHERE 日期 >= :from AND 日期 < :to"
        " AND 名称 <> ':to' AND (名称 = :name OR CAST(:name AS VARCHAR(60)) = '*') -- :nor_this");
    const auto count = [&](const QString &name) {
        return db().scalarNamed(sql, {{QStringLiteral("to"), QDate(2024, 5, 1)},
                                      {QStringLiteral("from"), QDate(2024, 3, 1)},
                                      {QStringLiteral("name"), name}}).toInt();
    };
    EXPECT_EQ(count(QStringLiteral("*")), 2);
    EXPECT_EQ(count(QStringLiteral("乙")), 1);
    EXPECT_EQ(count(QStringLiteral("丙")), 0);
    if (db().dialect().isPostgres()) {
        EXPECT_EQ(db().scalarNamed(QStringLiteral("SELECT CAST(:n AS INTEGER)::text"), {{QStringLiteral("n"), 4}})
                      .toString(),
                  QStringLiteral("4"));
    }
    EXPECT_THROW(db().scalarNamed(sql, {{QStringLiteral("from"), QDate(2024, 3, 1)}}), DbError);
    EXPECT_THROW(db().scalarNamed(QStringLiteral("SELECT :a"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}),
                 DbError);
}

// What a connection sets when it opens, and on PostgreSQL a statement run
// again reuses the one prepared on the connection instead of preparing anew.
TEST_F(DbLayer, ConnectionSettingsAndPreparedStatementsReused) {
    if (!db().dialect().isPostgres()) {
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1);  // NORMAL
        return;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SHOW parallel_setup_cost")).toString(), QStringLiteral("10000"));
    const auto prepared = [] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toInt();
    };
    add(QStringLiteral("甲"));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM t_items WHERE 名称 = ?");
    EXPECT_EQ(db().scalar(sql, {QStringLiteral("甲")}).toInt(), 1);
    const int afterFirst = prepared();
    for (const char *name : {"乙", "甲", "丙"})
        db().scalar(sql, {QString::fromUtf8(name)});
    EXPECT_EQ(db().scalar(sql, {QStringLiteral("甲")}).toInt(), 1);
    EXPECT_EQ(prepared(), afterFirst);
}

TEST_F(DbLayer, ErrorsCarryNumberAndDescription) {
    try {
        db().exec(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
    add(QStringLiteral("唯一"));
    try {
        add(QStringLiteral("唯一"));
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(db::isUniqueViolation(e)) << e.number() << " " << e.description().toStdString();
    }
}

TEST_F(DbLayer, AStatementRefusedInATransactionIsReleasedOnTheServerAfterwards) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "SQLite keeps no statement on a server";
    const auto prepared = [] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toInt();
    };
    add(QStringLiteral("甲"));
    const int before = prepared();
    for (int i = 0; i < 3; ++i) {
        db::Transaction tx;
        EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO t_items (名称) VALUES (?)"), {QStringLiteral("甲")}), DbError);
    }
    EXPECT_EQ(prepared(), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 1);
}

TEST_F(DbLayer, TransactionRollsBackUnlessCommitted) {
    {
        db::Transaction tx;
        add(QStringLiteral("gone"));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 0);
    {
        db::Transaction tx;
        add(QStringLiteral("kept"));
        tx.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 1);
}

TEST_F(DbLayer, AbandonedInnerTransactionSpoilsTheOuterOne) {
    db::Transaction outer;
    add(QStringLiteral("outer"));
    {
        db::Transaction inner;
        add(QStringLiteral("inner"));
    }  // abandoned
    EXPECT_THROW(outer.commit(), DbError);
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 0);
}

TEST_F(DbLayer, MoneyIsExactThroughTheDatabase) {
    add(QStringLiteral("a"), QVariant::fromValue(*Money::parse(QStringLiteral("0.1"))));
    add(QStringLiteral("b"), QVariant::fromValue(*Money::parse(QStringLiteral("0.2"))));
    add(QStringLiteral("c"), QVariant::fromValue(*Money::parse(QStringLiteral("12345678901.2345"))));
    const Money sum = Money::fromVariant(
        db().scalar(QStringLiteral("SELECT SUM(金额) FROM t_items WHERE 名称 IN ('a', 'b')")));
    EXPECT_EQ(sum, *Money::parse(QStringLiteral("0.3")));
    EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT 金额 FROM t_items WHERE 名称 = 'c'"))).toDbText(),
              QStringLiteral("12345678901.2345"));
}

// The largest amounts a box accepts come back as they were stored, and so do
// their sums in ten-thousandths.
TEST_F(DbLayer, LargestAmountsComeBackExactly) {
    const Money big = *Money::parse(QStringLiteral("70,000,000,000.07"));
    add(QStringLiteral("big"), QVariant::fromValue(big));
    add(QStringLiteral("max"), QVariant::fromValue(Money::maxTyped()));
    add(QStringLiteral("min"), QVariant::fromValue(-Money::maxTyped()));
    auto read = [](const char *name) {
        return Money::fromVariant(
            db().scalar(QStringLiteral("SELECT 金额 FROM t_items WHERE 名称 = ?"), {QString::fromUtf8(name)}));
    };
    EXPECT_EQ(read("big").toDbText(), QStringLiteral("70000000000.0700"));
    EXPECT_EQ(read("max"), Money::maxTyped());
    EXPECT_EQ(read("min"), -Money::maxTyped());
    const QVariant units = db().scalar(QStringLiteral("SELECT SUM(CAST(ROUND(金额 * 10000) AS BIGINT)) FROM t_items "
                                                      "WHERE 名称 IN ('big', 'max')"));
    EXPECT_EQ(units.toString().section(QLatin1Char('.'), 0, 0).toLongLong(), (big + Money::maxTyped()).units());
}

// PostgreSQL keeps NUMERIC(19,4) exact beyond what a double holds: it is read
// as text, never through a double.
TEST_F(DbLayer, PostgresNumericIsReadAsExactText) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite keeps NUMERIC as floating point";
    add(QStringLiteral("wide"), QStringLiteral("123456789012345.6789"));
    const QVariant v = db().scalar(QStringLiteral("SELECT 金额 FROM t_items WHERE 名称 = 'wide'"));
    EXPECT_EQ(Money::fromVariant(v).toDbText(), QStringLiteral("123456789012345.6789"));
}

TEST_F(DbLayer, TextWithANulCharacterIsRefusedWithAClearMessage) {
    try {
        add(QStringLiteral("前") + QChar(0) + QStringLiteral("后"));
        FAIL() << "stored";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), db::kNulInTextMessage);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 0);
}

// A text longer than its column is refused on both databases before it is
// written, naming the column; SQLite would store it, PostgreSQL answer with
// its own words. Characters are counted, not bytes or UTF-16 units.
TEST_F(DbLayer, TextLongerThanItsColumnIsRefusedNamingTheColumn) {
    db().exec(QStringLiteral("CREATE TABLE t_lengths (ID INTEGER, 名称 VARCHAR(5), 说明 VARCHAR(8), 全文 %1)")
                  .arg(db().dialect().applyTokens(QStringLiteral("{TEXT}"))));
    EXPECT_EQ(db::columnLength(db(), QStringLiteral("t_lengths"), QStringLiteral("名称")), 5);
    EXPECT_EQ(db::columnLength(db(), QStringLiteral("T_LENGTHS"), QStringLiteral("说明")), 8);
    EXPECT_EQ(db::columnLength(db(), QStringLiteral("t_lengths"), QStringLiteral("全文")), 0);
    EXPECT_EQ(db::columnLength(db(), QStringLiteral("t_none"), QStringLiteral("名称")), 0);

    const QString longText = QString(200, QChar(0x6587));
    const QString astral = QString::fromUcs4(U"\U00020000\U00020001\U00020002\U00020003\U00020004");  // 10 UTF-16 units
    struct Case { const char *sql; QVariantList values; const char *column; };  // column: nullptr when stored
    const Case cases[] = {
        {"INSERT INTO t_lengths (ID, 名称, 说明) VALUES (?, ?, ?)", {1, QStringLiteral("五个汉字啊"), QStringLiteral("12345678")}, nullptr},
        {"INSERT INTO t_lengths (ID, 名称) VALUES (?, ?)", {2, astral}, nullptr},
        {"INSERT INTO t_lengths (ID, 名称, 全文) VALUES (?, ?, ?)", {3, QStringLiteral("a"), longText}, nullptr},
        {"INSERT INTO t_lengths (ID, 名称) VALUES (?, ?)", {4, QStringLiteral("六个汉字啊啊")}, "名称"},
        {"INSERT INTO t_lengths (ID, 说明, 名称) VALUES (?, ?, COALESCE(?, 'x'))", {5, QStringLiteral("123456789"), QStringLiteral("a")}, "说明"},
        {"insert into t_lengths (ID, 名称, 说明) values ((SELECT 9), ?, ?)", {QStringLiteral("ok"), QStringLiteral("九个字符九个字符九")}, "说明"},
        {"UPDATE t_lengths SET 名称 = ?, 说明 = ? WHERE ID = ?", {QStringLiteral("ok"), QStringLiteral("too long text"), 1}, "说明"},
        {"UPDATE t_lengths SET 全文 = ?, 名称 = ? WHERE 名称 = ?", {longText, QStringLiteral("abcdef"), QStringLiteral("五个汉字啊")}, "名称"},
        // Bound inside the expression written to the column: checked alike.
        {"UPDATE t_lengths SET 说明 = COALESCE(?, 说明) WHERE ID = ?", {QStringLiteral("too long text"), 1}, "说明"},
        {"UPDATE t_lengths SET 说明 = COALESCE(?, 说明) WHERE ID = ?", {QVariant(QMetaType(QMetaType::QString)), 1}, nullptr},
        {"UPDATE t_lengths SET ID = ?, 名称 = CASE WHEN ? = 1 THEN ? ELSE 名称 END WHERE ID = ?", {1, 1, QStringLiteral("abcdef"), 1}, "名称"},
        {"UPDATE t_lengths SET 名称 = 名称 || ? WHERE ID = ?", {QStringLiteral("123456"), 1}, "名称"},
        {"INSERT INTO t_lengths (ID, 说明, 名称) VALUES (?, ?, COALESCE(?, 'x'))", {6, QStringLiteral("ok"), QStringLiteral("abcdef")}, "名称"},
        {"INSERT INTO t_lengths (ID, 名称, 说明) SELECT ?, TRIM(?), ? FROM t_lengths WHERE ID = ?", {7, QStringLiteral("abcdef"), QStringLiteral("ok"), 1}, "名称"},
        {"INSERT INTO t_lengths (ID, 名称) SELECT ID + 10, ? FROM t_lengths WHERE 全文 = ?", {QStringLiteral("ok"), longText}, nullptr},
        // A value of a sub-query only chooses a row: never stored.
        {"UPDATE t_lengths SET 名称 = (SELECT 名称 FROM t_lengths WHERE 全文 = ? LIMIT 1) WHERE ID = ?", {longText, 3}, nullptr},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const int before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_lengths")).toInt();
        try {
            db().exec(sql, c.values);
            EXPECT_EQ(c.column, nullptr) << c.sql << " was stored";
        } catch (const db::TextTooLongError &e) {
            ASSERT_NE(c.column, nullptr) << c.sql << ": " << e.description().toStdString();
            EXPECT_EQ(e.column(), QString::fromUtf8(c.column));
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("“%1”最多只能有").arg(QString::fromUtf8(c.column))))
                << e.description().toStdString();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_lengths")).toInt(), before);
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM t_lengths WHERE ID = 1")).toString(), QStringLiteral("五个汉字啊"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM t_lengths WHERE ID = 2")).toString(), astral);
    db().exec(QStringLiteral("DROP TABLE t_lengths"));
}

// A sum of ten-thousandths beyond int64 is an error on both databases,
// never 0.00; so is a division of an amount by zero.
TEST_F(DbLayer, SumsBeyondMoneysRangeAreAnError) {
    const Money half = Money::fromUnits(5'000'000'000'000'000'000);  // 500,000,000,000,000.0000
    add(QStringLiteral("a"), QVariant::fromValue(half));
    add(QStringLiteral("b"), QVariant::fromValue(half));
    const QString sum = QStringLiteral("SELECT SUM(%1) FROM t_items").arg(db::unitsOf(QStringLiteral("金额")));
    if (db().dialect().isPostgres()) {
        const QVariant units = db().scalar(sum);
        EXPECT_EQ(units.toString(), QStringLiteral("10000000000000000000"));
        EXPECT_THROW(db::moneyFromUnits(units), MoneyRangeError);
    } else {
        EXPECT_THROW(db().scalar(sum), DbError);  // SQLite's own integer overflow
    }
    EXPECT_EQ(db::moneyFromUnits(db().scalar(sum + QStringLiteral(" WHERE 名称 = 'a'"))), half);
    for (const QVariant &beyond : {QVariant(QStringLiteral("-9223372036854775809")), QVariant(1e19), QVariant(-1e300)})
        EXPECT_THROW(db::moneyFromUnits(beyond), MoneyRangeError) << beyond.toString().toStdString();
    EXPECT_THROW(half.dividedBy(0), MoneyRangeError);
}

TEST_F(DbLayer, DatesAreBoundAndReadThroughTheDialect) {
    add(QStringLiteral("d1"), {}, QDate(2026, 3, 9));
    add(QStringLiteral("d2"), {}, QDateTime(QDate(2026, 4, 1), QTime(23, 59, 1)));
    const auto &d = db().dialect();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ") + d.ymdText(QStringLiteral("日期")) +
                          QStringLiteral(" FROM t_items WHERE 名称 = 'd1'")).toString(),
              QStringLiteral("20260309"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE ") + d.yearMonthText(QStringLiteral("日期")) +
                          QStringLiteral(" = ?"), {QStringLiteral("202604")}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE 日期 >= ? AND 日期 < ?"),
                          {QDate(2026, 3, 9), QDate(2026, 4, 2)}).toInt(), 2);
    EXPECT_EQ(dates::fromDb(db().scalar(QStringLiteral("SELECT 日期 FROM t_items WHERE 名称 = 'd2'"))),
              QDateTime(QDate(2026, 4, 1), QTime(23, 59, 1)));
    EXPECT_TRUE(dates::fromDb(db().scalar(QStringLiteral("SELECT ") + d.now())).isValid());
}

TEST_F(DbLayer, LargeObjectsRoundTripAsBytes) {
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(static_cast<char>(i % 256));
    const qint64 id = add(QStringLiteral("blob"));
    db().exec(QStringLiteral("UPDATE t_items SET 内容 = ? WHERE ID = ?"), {bytes, id});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 内容 FROM t_items WHERE ID = ?"), {id}).toByteArray(), bytes);
}

// A file written in pieces into its row as an upload writes it (the row's
// other columns say who stored it and when) is never held whole by SQLite
// on its way, in any table that takes files: SQLite reserves the file's
// room without making it in memory only as the row's last value, and made
// it, and the row again, where the columns after the file held anything.
TEST_F(DbLayer, AFileWrittenInPiecesIsNeverHeldWholeBySqlite) {
    if (test::usingPostgres())
        GTEST_SKIP() << "SQLite's own memory";
    const qint64 size = 16 * 1024 * 1024;
    const struct {
        const char *table, *column, *row;
    } tables[] = {
        {"合同附件", "附件",
         "INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH) VALUES ('M', 'f', 'bin', ?, '2024-01-01', '1002')"},
        {"合同信息附件", "附件",
         "INSERT INTO 合同信息附件 (合同编号, 名称, 类别, 附件, updatedate, CzyDH) VALUES ('M', 'f', '文档', ?, '2024-01-01', '1002')"},
        {"员工照片", "照片", "INSERT INTO 员工照片 (工号, 照片) VALUES ('M', ?)"},
    };
    const QByteArray piece(int(db::kLargeValuePiece), 'x');
    for (const auto &t : tables) {
        const db::LargeValueAt at{QString::fromUtf8(t.table), QString::fromUtf8(t.column), QStringLiteral("ID"),
                                  db().insertReturningId(QString::fromUtf8(t.row), {QByteArray("")})};
        const sqlite3_int64 before = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        {
            // As an upload's guarded write streams it, into a row it holds.
            const db::GuardedWrite upload;
            db::Transaction tx(db());
            ASSERT_TRUE(db::lockRow(db(), at.table, at.keyColumn, at.key, db::Lock::Update));
            db::LargeValueWriter value(db(), at, size);
            for (qint64 written = 0; written < size; written += piece.size())
                value.write(piece);
            value.finish();
            tx.commit();
        }
        EXPECT_LT(sqlite3_memory_highwater(0) - before, size / 4) << t.table;
        EXPECT_EQ(db::largeValueLength(db(), at), size) << t.table;
        db().exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(at.table), {at.key});
    }
}

TEST_F(DbLayer, SecondConnectionSeesCommittedRowsOnly) {
    const Db second = database()->openSecond(QStringLiteral("second"));
    db::Transaction tx;
    add(QStringLiteral("pending"));
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 0);
    tx.commit();
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 1);
    Db::close(QStringLiteral("second"));
}

// One workstation: transactions that read first and then write, as every
// save does.
const bool kAddRowsTask = test::registerChildTask(
    QStringLiteral("db-add-rows"), [](const Db &conn, const QStringList &args) {
        for (int i = 0; i < 20; ++i) {
            db::Transaction tx(conn);
            const int before = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt();
            conn.exec(QStringLiteral("INSERT INTO t_items (名称, 金额) VALUES (?, ?)"),
                    {args.value(0) + QLatin1Char('-') + QString::number(i), before});
            tx.commit();
        }
        return 0;
    });

TEST_F(DbLayer, SeveralProcessesWritingAtOnceWaitForEachOther) {
    std::vector<QStringList> args;
    for (int p = 0; p < 4; ++p)
        args.push_back({QStringLiteral("p%1").arg(p)});
    for (const test::ChildOutcome &o : test::runTogether(QStringLiteral("db-add-rows"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 80);
}

// A workstation process closes its connection before it ends: what is still
// open when the program winds down is counted by a routine that runs as the
// application object goes, after the task has returned.
const bool kExitCountTask = test::registerChildTask(
    QStringLiteral("db-exit-count"), [](const Db &conn, const QStringList &) {
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items"));
        qAddPostRoutine([] { std::fprintf(stderr, "open at exit: %d\n", int(QSqlDatabase::connectionNames().size())); });
        return 0;
    });

TEST_F(DbLayer, AWorkstationProcessClosesItsConnectionBeforeItEnds) {
    const std::vector<test::ChildOutcome> out =
        test::runTogether(QStringLiteral("db-exit-count"), database()->settings(), {QStringList()});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].exitCode, 0);
    EXPECT_TRUE(out[0].output.contains(QStringLiteral("open at exit: 0"))) << out[0].output.toStdString();
}

// A connection a program leaves open, inside a transaction and with a
// statement prepared on it, is closed as the application object goes, while
// the SQL drivers are still there to give back what its statements hold
// (once the program's statics go they are not, and a leak checker ends the
// child with an error). What the connection still holds when the
// application object is gone is printed then.
const bool kLeaveOpenTask = test::registerChildTask(
    QStringLiteral("db-leave-open"), [](const Db &, const QStringList &args) {
        const Db other = Db::open({args.value(0), args.value(1), QString(), args.value(2)}, QStringLiteral("left-open"));
        other.begin();
        other.exec(QStringLiteral("INSERT INTO t_items (名称) VALUES (?)"), {QStringLiteral("unsaved")});
        other.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE 名称 = ?"), {QStringLiteral("unsaved")});
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            std::fprintf(stderr, "transactions held after the application: %d\n",
                         Db(QStringLiteral("left-open")).transactionDepth());
        });
        return 0;
    });

TEST_F(DbLayer, AConnectionLeftOpenIsClosedAsTheApplicationEnds) {
    const db::ConnectionSettings &s = database()->settings();
    const std::vector<test::ChildOutcome> out =
        test::runTogether(QStringLiteral("db-leave-open"), s, {{s.server, s.user, s.database}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].exitCode, 0) << out[0].output.toStdString();
    EXPECT_TRUE(out[0].output.contains(QStringLiteral("transactions held after the application: 0")))
        << out[0].output.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_items")).toInt(), 0);
}

TEST_F(DbLayer, LockRowTellsWhetherTheRowIsThereAndNeedsATransaction) {
    add(QStringLiteral("parent"));
    const QString table = QStringLiteral("t_items"), key = QStringLiteral("名称");
    EXPECT_THROW(db::lockRow(db(), table, key, QStringLiteral("parent"), db::Lock::Share), DbError);
    db::Transaction tx;
    EXPECT_TRUE(db::lockRow(db(), table, key, QStringLiteral("parent"), db::Lock::Share));
    EXPECT_FALSE(db::lockRow(db(), table, key, QStringLiteral("nobody"), db::Lock::Update));
    EXPECT_THROW(db::lockRow(db(), QStringLiteral("t_items WHERE 1=1 --"), key, QStringLiteral("x"), db::Lock::Update),
                 DbError);
}

// A writer of children and a delete of their parent, on two workstations:
// whichever locks the parent first makes the other wait, and the other then
// sees what the first committed.
TEST_F(DbLayer, ParentLockMakesWriterAndDeleteWaitForEachOther) {
    const QString table = QStringLiteral("t_items"), key = QStringLiteral("名称");
    add(QStringLiteral("parent"));
    const Db second = database()->openSecond(QStringLiteral("second"));
    test::waitBriefly(second);
    auto deleteParentOnSecond = [&] {
        db::Transaction tx(second);
        const bool there = db::lockRow(second, table, key, QStringLiteral("parent"), db::Lock::Update);
        second.exec(QStringLiteral("DELETE FROM t_items WHERE 名称 = 'parent'"));
        tx.commit();
        return there;
    };
    {
        db::Transaction tx;
        ASSERT_TRUE(db::lockRow(db(), table, key, QStringLiteral("parent"), db::Lock::Share));
        add(QStringLiteral("child"));
        EXPECT_THROW(deleteParentOnSecond(), DbError);  // it would have waited for this commit
        tx.commit();
    }
    {
        db::Transaction tx(second);
        ASSERT_TRUE(db::lockRow(second, table, key, QStringLiteral("parent"), db::Lock::Update));
        second.exec(QStringLiteral("DELETE FROM t_items WHERE 名称 = 'parent'"));
        const Db third = database()->openSecond(QStringLiteral("third"));
        test::waitBriefly(third);
        auto addChildOnThird = [&] {
            db::Transaction mine(third);
            const bool there = db::lockRow(third, table, key, QStringLiteral("parent"), db::Lock::Share);
            mine.commit();
            return there;
        };
        EXPECT_THROW(addChildOnThird(), DbError);  // it would have waited for the delete
        tx.commit();
        EXPECT_FALSE(addChildOnThird());  // and then found the parent gone
    }
    Db::close(QStringLiteral("second"));
    Db::close(QStringLiteral("third"));
}

// What Qt and its drivers print while one lives.
class CapturedMessages {
public:
    CapturedMessages() : previous_(qInstallMessageHandler(&CapturedMessages::keep)) { list().clear(); }
    ~CapturedMessages() { qInstallMessageHandler(previous_); }
    QStringList all() const { return list(); }

private:
    static QStringList &list() {
        static QStringList messages;
        return messages;
    }
    static void keep(QtMsgType, const QMessageLogContext &, const QString &m) { list() << m; }
    QtMessageHandler previous_;
};

// The server ends a workstation's session (an administrator, a restart):
// the statement that meets it and every later one, whatever its kind, fail
// with the database's own words for it. Nothing opens the connection again.
TEST_F(DbLayer, ALostConnectionReportsTheDatabasesErrorToEveryLaterStatement) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "a SQLite file has no server to end the session";
    const Db lost = database()->openSecond(QStringLiteral("lost"));
    // Statements the connection keeps prepared: they go with it, never each
    // with a warning of the driver's that it could not free them.
    for (int i = 0; i < 20; ++i)
        lost.scalar(QStringLiteral("SELECT COUNT(*) + %1 FROM t_items WHERE 名称 = ?").arg(i), {QStringLiteral("甲")});
    const CapturedMessages messages;
    ASSERT_TRUE(endSessionOf(lost));
    QString first;
    try {
        lost.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE 名称 = ?"), {QStringLiteral("甲")});
        FAIL() << "a statement ran on an ended session";
    } catch (const DbError &e) {
        first = e.description();
    }
    EXPECT_TRUE(first.contains(QStringLiteral("terminating connection"))) << first.toStdString();
    EXPECT_FALSE(lost.isOpen());
    const std::function<void()> later[] = {
        [&] { lost.scalar(QStringLiteral("SELECT COUNT(*) FROM t_items WHERE 名称 = ?"), {QStringLiteral("甲")}); },
        [&] { lost.exec(QStringLiteral("SELECT 1")); },
        [&] { lost.rows(QStringLiteral("SELECT 名称 FROM t_items")); },
        [&] { db::Transaction tx(lost); },
        [&] { lost.execDefinition(QStringLiteral("CREATE TABLE t_never (x INTEGER)")); },
    };
    for (const auto &statement : later) {
        try {
            statement();
            ADD_FAILURE() << "a statement ran on an ended session";
        } catch (const DbError &e) {
            EXPECT_EQ(e.description(), first);
        }
    }
    EXPECT_EQ(lost.transactionDepth(), 0);
    Db::close(QStringLiteral("lost"));
    // The loss is told once, on one line.
    const QStringList told = messages.all();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("lost")) && told[0].contains(QStringLiteral("terminating connection")))
        << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(u'\n'));
}

TEST(DbOpen, NeverCreatesAMissingSqliteFile) {
    const QString path = QStringLiteral("/tmp/tessaly-no-such-dir/none.db");
    EXPECT_THROW(Db::open({QString(), QString(), QString(), path}, QStringLiteral("missing")), DbError);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_THROW(Db::open({QString(), QString(), QString(), QString()}, QStringLiteral("missing")), DbError);
}

TEST(DbOpen, UnreachableServerFailsWithADescription) {
    try {
        Db::open({QStringLiteral("127.0.0.1:1"), QStringLiteral("nobody"), QString(), QStringLiteral("none")},
                 QStringLiteral("unreachable"));
        FAIL() << "opened";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
}

TEST(Schema, SplitsStatementsAtLineEnds) {
    const QStringList s = db::splitStatements(QStringLiteral(
        "-- comment\nCREATE TABLE a (x INTEGER);\n\nCREATE TABLE b (\n  y TEXT\n);\nCREATE INDEX i ON b (y)"));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[1], QStringLiteral("CREATE TABLE b (\n  y TEXT\n)"));
    EXPECT_EQ(db::Dialect(db::Dialect::Kind::PostgreSQL).applyTokens(QStringLiteral("{MONEY} {BLOB}")),
              QStringLiteral("NUMERIC(19,4) BYTEA"));
}

}  // namespace
