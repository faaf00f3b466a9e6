// The running report reads the money used per fund, subject and month from
// totals the database keeps as forms and lines change. After every kind of
// change a user or another program can make, those totals must say what the
// counting rule says of the lines themselves.
#include "ledger/CountingRule.h"
#include "ledger/KeptTotalsCheck.h"
#include "ledger/Sums.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/util/Money.h"
#include "support/TestDb.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlResult>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

using keptcheck::Totals;

class KeptTotalsTest : public test::DbTest {
protected:
    void SetUp() override { clearTables({u("报销单表"), u("报销单明细")}); }

    // A form without a date is one another program stored: no window
    // leaves the date empty.
    static qint64 addForm(const char *kind, const char *fund, QDate day, bool submitted) {
        const QString sql = u("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报批日期) VALUES (?, ?, ?, ?, ?)");
        const QVariantList values{u("KT-%1").arg(++serial), u(kind), u(fund), day, submitted ? QVariant(day) : QVariant()};
        if (day.isValid())
            return db().insertReturningId(sql, values, u("报销单ID"));
        test::execAsAnotherProgram(db(), sql, values);
        return db().scalar(u("SELECT MAX(报销单ID) FROM 报销单表")).toLongLong();
    }
    static qint64 addLine(qint64 form, const QVariant &subject, const QVariant &amount) {
        return db().insertReturningId(u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)"),
                                      {form, subject, amount}, u("ID"));
    }
    static QVariant money(const char *text) { return QVariant::fromValue(*Money::parse(u(text))); }

    static Totals read(const QString &sql, const db::NamedValues &values, const QStringList &keys,
                       const QStringList &amounts) {
        return keptcheck::read(db(), sql, values, keys, amounts);
    }
    static void expectKeptTablesAgreeWithLines(const char *step) { keptcheck::expectKeptTablesAgreeWithLines(db(), step); }

    // Both readers, by the kept totals and straight from the lines, for each
    // rule, kind and month the fixtures use; and the kept tables themselves.
    static void expectTotalsAgreeWithLines(const char *step) {
        expectKeptTablesAgreeWithLines(step);
        const ledger::CountingRule rules[] = {{}, ledger::kWithoutCashierReturned};
        for (const auto &rule : rules)
            for (const char *kind : {"课题经费", "专项经费"})
                for (const QDate start : {QDate(2023, 12, 1), QDate(2024, 1, 1), QDate(2024, 3, 1), QDate(2024, 4, 1)}) {
                    const QDate end = start.addMonths(1);
                    const std::string month = start.toString(u("yyyy-MM")).toStdString();
                    const QString where = u(" WHERE 报销单表.报销单类别 = :kind");
                    const QString lines = u(" FROM 报销单表 INNER JOIN 报销单明细 ON 报销单表.报销单ID = 报销单明细.报销单ID");
                    EXPECT_EQ(read(ledger::usedPerFund(rule),
                                   {{u("kind"), u(kind)}, {u("until_month"), ledger::monthKey(end)}}, {u("编号")},
                                   {u("金额")}),
                              read(u("SELECT 报销单表.经费类别 AS 编号, ") + ledger::sumOfUnits(u("报销单明细.金额")) +
                                       u(" AS 金额") + lines + where + u(" AND 报销单表.报销日期 < :until") +
                                       ledger::countedCondition(rule) + u(" GROUP BY 报销单表.经费类别"),
                                   {{u("kind"), u(kind)}, {u("until"), end}}, {u("编号")}, {u("金额")}))
                        << step << ", per fund, " << kind << ", month " << month;
                    const auto split = [](const char *cmp) {
                        return ledger::sumOfUnitsWhere(u("报销单表.报销日期 %1 :month_start").arg(u(cmp)),
                                                       u("报销单明细.金额"));
                    };
                    EXPECT_EQ(read(ledger::usedPerCategoryAndSubject(rule),
                                   {{u("kind"), u(kind)},
                                    {u("year_start_month"), ledger::monthKey(QDate(start.year(), 1, 1))},
                                    {u("month_start_month"), ledger::monthKey(start)},
                                    {u("month_end_month"), ledger::monthKey(end)}},
                                   {u("类别"), u("科目")}, {u("此前"), u("本月")}),
                              read(u("SELECT 报销单表.经费类别 AS 类别, 报销单明细.科目代号 AS 科目, ") + split("<") +
                                       u(" AS 此前, ") + split(">=") + u(" AS 本月") + lines + where +
                                       u(" AND 报销单表.报销日期 >= :year_start AND 报销单表.报销日期 < :month_end") +
                                       ledger::countedCondition(rule) +
                                       u(" GROUP BY 报销单表.经费类别, 报销单明细.科目代号"),
                                   {{u("kind"), u(kind)}, {u("year_start"), QDate(start.year(), 1, 1)},
                                    {u("month_start"), start}, {u("month_end"), end}},
                                   {u("类别"), u("科目")}, {u("此前"), u("本月")}))
                        << step << ", per category and subject, " << kind << ", month " << month;
                }
    }

    static inline int serial = 0;
};

TEST_F(KeptTotalsTest, AgreeWithTheLinesAfterEveryKindOfChange) {
    const QDate march(2024, 3, 5);
    const qint64 a = addForm("课题经费", "P1", march, true);
    const qint64 x = addLine(a, u("X"), money("100"));
    const qint64 y = addLine(a, u("Y"), money("50.25"));
    const qint64 b = addForm("课题经费", "P1", march, false);
    addLine(b, u("X"), money("7"));
    addForm("课题经费", "P1", QDate(), true);  // no date: in no month
    addLine(addForm("课题经费", "P1", QDate(2022, 11, 30), true), u("X"), money("40"));  // an earlier year
    EXPECT_GT(db().scalar(u("SELECT COUNT(*) FROM 经费使用月计")).toInt(), 0) << "the totals are kept";

    const auto exec = [](const char *sql, const QVariantList &values) { db().exec(u(sql), values); };
    const struct {
        const char *name;
        std::function<void()> change;
    } steps[] = {
        {"submitted forms and lines", [] {}},
        {"approved", [&] { exec("UPDATE 报销单表 SET 审批日期 = ?, 审批通过 = 1 WHERE 报销单ID = ?", {march, a}); }},
        {"submitted", [&] { exec("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?", {march, b}); }},
        {"rejected", [&] { exec("UPDATE 报销单表 SET 审批日期 = ?, 审批通过 = 0 WHERE 报销单ID = ?", {march, b}); }},
        {"cashier returned", [&] { exec("UPDATE 报销单表 SET 出纳退回日期 = ? WHERE 报销单ID = ?", {march, a}); }},
        {"amount changed", [&] { exec("UPDATE 报销单明细 SET 金额 = ? WHERE ID = ?", {money("120.5"), x}); }},
        {"subject changed", [&] { exec("UPDATE 报销单明细 SET 科目代号 = 'Z' WHERE ID = ?", {y}); }},
        {"empty subject and amount", [&] { addLine(a, QVariant(), QVariant()); addLine(a, QVariant(), money("3")); }},
        {"line deleted", [&] { exec("DELETE FROM 报销单明细 WHERE ID = ?", {x}); }},
        {"return undone", [&] { exec("UPDATE 报销单表 SET 出纳退回日期 = NULL WHERE 报销单ID = ?", {a}); }},
        {"moved to another fund", [&] { exec("UPDATE 报销单表 SET 经费类别 = 'P2' WHERE 报销单ID = ?", {a}); }},
        {"re-dated within March", [&] { exec("UPDATE 报销单表 SET 报销日期 = ? WHERE 报销单ID = ?", {QDate(2024, 3, 30), a}); }},
        {"moved to April", [&] { exec("UPDATE 报销单表 SET 报销日期 = ? WHERE 报销单ID = ?", {QDate(2024, 4, 10), a}); }},
        {"moved to the year before", [&] { exec("UPDATE 报销单表 SET 报销日期 = ? WHERE 报销单ID = ?", {QDate(2023, 12, 31), b}); }},
        {"voided", [&] {
             const qint64 c = addForm("课题经费", "P1", march, false);
             addLine(c, u("X"), money("8"));
             exec("UPDATE 报销单表 SET 作废日期 = ? WHERE 报销单ID = ?", {march, c});
         }},
        {"moved to another kind", [&] { exec("UPDATE 报销单表 SET 报销单类别 = '专项经费' WHERE 报销单ID = ?", {a}); }},
        {"lines written before their form",
         [&] {
             const qint64 id = db().scalar(u("SELECT MAX(报销单ID) + 100 FROM 报销单表")).toLongLong();
             addLine(id, u("X"), money("9"));
             exec("INSERT INTO 报销单表 (报销单ID, 报销单编号, 报销单类别, 经费类别, 报销日期, 报批日期) "
                  "VALUES (?, 'KT-early', '课题经费', 'P1', ?, ?)",
                  {id, march, march});
         }},
        {"form deleted before its lines", [&] { exec("DELETE FROM 报销单表 WHERE 报销单ID = ?", {a}); }},
        {"orphan lines deleted", [&] { exec("DELETE FROM 报销单明细 WHERE 报销单ID = ?", {a}); }},
    };
    for (const auto &s : steps) {
        s.change();
        expectTotalsAgreeWithLines(s.name);
    }
}

// A database of an earlier build, with no yearly totals and with triggers
// that kept the monthly ones alone (stood in for here by triggers that would
// spoil them), gets the new tables filled from its lines when it is
// upgraded, loses the old triggers, and is kept right from then on.
TEST_F(KeptTotalsTest, UpgradeFillsThemFromTheLinesAndRetiresTheEarlierTriggers) {
    const qint64 a = addForm("课题经费", "P1", QDate(2024, 3, 5), true);
    addLine(a, u("X"), money("11"));
    const QString spoil = u("UPDATE 经费使用月计 SET 计入金额 = 计入金额 + 1");
    if (db().dialect().isPostgres()) {
        db().exec(u("DROP FUNCTION tf_经费使用合计_明细() CASCADE"));
        db().exec(u("DROP FUNCTION tf_经费使用合计_报销单() CASCADE"));
        // Two earlier generations: the monthly totals alone, then both kept line by line.
        for (const char *generation : {"经费使用", "经费使用计"}) {
            db().execDefinition(u("CREATE FUNCTION tf_%1_明细() RETURNS trigger AS $$ BEGIN ").arg(u(generation)) +
                                spoil + u("; RETURN NULL; END $$ LANGUAGE plpgsql"));
            db().exec(u("CREATE TRIGGER tr_%1_明细增删 AFTER INSERT OR DELETE ON 报销单明细 "
                        "FOR EACH ROW EXECUTE FUNCTION tf_%1_明细()")
                          .arg(u(generation)));
        }
    } else {
        for (const QSqlRecord &r : db().rows(u("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
            db().exec(u("DROP TRIGGER ") + r.value(0).toString());
        db().execDefinition(u("CREATE TRIGGER tr_经费使用_明细增 AFTER INSERT ON 报销单明细 BEGIN ") + spoil + u("; END"));
    }
    db().exec(u("DROP TABLE 经费使用年计"));
    db().exec(u("DROP TABLE 经费使用月计"));
    db().exec(u("CREATE TABLE 经费使用月计 (报销单类别 VARCHAR(20) NOT NULL, 经费类别 VARCHAR(30) NOT NULL, "
                "科目代号 VARCHAR(30) NOT NULL, 月份 VARCHAR(6) NOT NULL, 计入金额 BIGINT NOT NULL DEFAULT 0, "
                "出纳退回金额 BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (报销单类别, 经费类别, 月份, 科目代号))"));
    addLine(a, u("Y"), money("5"));  // written by the earlier build

    const db::UpgradeReport report = [] {
        const db::MaintenanceScope upgrading = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
        return db::upgradeSystemDatabase(db());
    }();
    const QStringList made = report.names(db::ShapeChange::What::Added);
    const QStringList dropped = report.names(db::ShapeChange::What::Removed);
    EXPECT_TRUE(made.contains(u("经费使用年计")));
    EXPECT_TRUE(made.contains(u("ix_经费使用月计_类别月份")));
    EXPECT_EQ(dropped.filter(u("经费使用_明细")).size(), db().dialect().isPostgres() ? 2 : 1) << dropped.join(u(" ")).toStdString();
    if (db().dialect().isPostgres()) {
        EXPECT_EQ(dropped.filter(u("经费使用计_明细")).size(), 2) << dropped.join(u(" ")).toStdString();
        EXPECT_TRUE(made.contains(u("tr_经费使用合计_明细增"))) << made.join(u(" ")).toStdString();
    }
    expectTotalsAgreeWithLines("upgraded");
    addLine(a, u("Y"), money("2"));
    expectTotalsAgreeWithLines("written after the upgrade");
}

// The work of one statement, as the database counts it: on SQLite the steps
// its engine takes for the statement and its triggers, on PostgreSQL the
// rows the transaction reads and writes; and on PostgreSQL the totals rows
// written.
struct StatementWork {
    qint64 steps = 0;
    qint64 totalsWritten = 0;
};

qint64 pgRowsOfTransaction(const QString &tables) {
    return db::Db::shared().scalar(u("SELECT COALESCE(SUM(COALESCE(seq_tup_read, 0) + COALESCE(idx_tup_fetch, 0) + n_tup_ins + "
                         "n_tup_upd + n_tup_del), 0) FROM pg_stat_xact_user_tables") + tables)
        .toLongLong();
}

StatementWork workOf(const QString &sql, const QVariantList &values) {
    const db::Db db = db::Db::shared();
    const QString totals = u(" WHERE relname IN ('经费使用月计', '经费使用年计')");
    if (db.dialect().isPostgres()) {
        const qint64 rows = pgRowsOfTransaction(QString()), written = pgRowsOfTransaction(totals);
        db.exec(sql, values);
        return {pgRowsOfTransaction(QString()) - rows, pgRowsOfTransaction(totals) - written};
    }
    const QSqlQuery q = db.exec(sql, values);
    const QVariant handle = q.result()->handle();
    EXPECT_EQ(QByteArray(handle.typeName()), QByteArray("sqlite3_stmt*"));
    return {sqlite3_stmt_status(*static_cast<sqlite3_stmt *const *>(handle.constData()), SQLITE_STMTSTATUS_VM_STEP, 1), 0};
}

// One statement that writes many lines of one fund, subject and month (an
// import, an upgrade) costs in proportion to the lines: 20,000 take about
// four times the work of 5,000, not sixteen times, and the totals stay
// right. PostgreSQL writes each totals row once per statement, however
// many lines it brings. The database counts the work, so a busy machine
// changes nothing.
TEST_F(KeptTotalsTest, ManyLinesInOneTransactionCostInProportionToTheirNumber) {
    const qint64 form = addForm("课题经费", "P1", QDate(2024, 3, 5), true);
    const auto insertLines = [form](int n) {
        db::Transaction tx(db());
        const StatementWork work =
            workOf(u("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) "
                     "INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) SELECT ?, 'X', 0.01 FROM n"),
                   {n, form});
        tx.commit();
        return work;
    };
    const StatementWork five = insertLines(5000);
    const StatementWork twenty = insertLines(20000);
    EXPECT_GE(five.steps, 5000);
    EXPECT_LT(twenty.steps * 10, five.steps * 45) << "5,000 lines: " << five.steps << ", 20,000 lines: " << twenty.steps;
    // A month's and a year's totals row, each once (an insert that meets
    // the row and adds to it counts as an insert and an update).
    if (db().dialect().isPostgres()) {
        EXPECT_LE(five.totalsWritten, 4);
        EXPECT_LE(twenty.totalsWritten, 4);
    }
    EXPECT_EQ(db::moneyFromUnits(db().scalar(u("SELECT 计入金额 FROM 经费使用月计 WHERE 经费类别 = 'P1' AND 科目代号 = 'X'"))).toPlain(),
              u("250.00"));
    expectKeptTablesAgreeWithLines("after many lines");
}

}  // namespace
