// Speed of the fund usage report and of the receipt window's fund pick on
// the data of a large institution, in a SQLite file: 2,000 research projects
// with ten plan subjects each; 40,000 receipts with ten details each, 10,000
// of them for project KT00001; 125,000 reimbursement forms with 500,000
// lines, 100,000 of them counted lines of KT00001, the others on other
// projects and fund kinds in every state. The fill runs once and its time is
// printed; then the usage report of KT00001 (plan rows with the used sums,
// and the lines of one subject) and the fund pick of KT00001 (plan rows with
// the sum of all its receipts) are timed.
//
// BENCH_KEEP_DB=path keeps the filled database there, so that the same
// statements can be timed in the sqlite3 shell (see bench/fund_usage.sql).
#include "funds/FundRecordsData.h"
#include "ledger/FundUsage.h"
#include "platform/db/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kProjects = 2000;
constexpr int kSubjects = 10;
constexpr int kReceipts = 40000;
constexpr int kReceiptsOfOne = 10000;
constexpr int kForms = 125000;
constexpr int kFormsOfOne = 25000;  // four lines each: 100,000 counted lines

QString counter(int n) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

void fill(const db::Db &db, int n, const QString &sql) { db.exec(counter(n) + sql); }

void fillData(const db::Db &db) {
    fill(db, 20, QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称) SELECT printf('S%02d', i), '科目' || i FROM n"));
    fill(db, kProjects,
         QStringLiteral("INSERT INTO KT课题信息 (课题编号, 课题名称, 开始时间, 锁定) "
                        "SELECT printf('KT%05d', i), '课题' || i, '2020-01-01 00:00:00', 1 FROM n"));
    fill(db, kProjects * kSubjects,
         QStringLiteral("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) "
                        "SELECT printf('KT%05d', (i - 1) / 10 + 1), printf('S%02d', (i - 1) % 10 + 1), 100000 + i FROM n"));
    // Receipts: the first 10,000 of KT00001, the rest spread over the others.
    fill(db, kReceipts,
         QStringLiteral("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额, 流水号) "
                        "SELECT printf('DK-%08d', i), CASE WHEN i <= %1 THEN 'KT00001' "
                        "ELSE printf('KT%05d', i % 1999 + 2) END, datetime(julianday('2020-01-01') + i % 1800), "
                        "1000 + i % 7, i FROM n")
             .arg(kReceiptsOfOne));
    fill(db, kReceipts * kSubjects,
         QStringLiteral("INSERT INTO KT课题到款记录明细 (到款记录编号, 经费代号, 经费名称, 计划, 已到位, 到位金额) "
                        "SELECT printf('DK-%08d', (i - 1) / 10 + 1), printf('S%02d', (i - 1) % 10 + 1), '科目', "
                        "100000, 0, 100 + i % 7 / 10.0 FROM n"));
    // Forms: KT00001's first, all counted (pending, approved, returned by the
    // cashier); then others of every kind and state.
    fill(db, kForms,
         QStringLiteral("INSERT INTO 报销单表 (报销单ID, 报销单编号, 报销单类别, 经费类别, 报销日期, 报销人姓名, "
                        "报批日期, 审批日期, 审批通过, 出纳退回, 出纳退回日期) "
                        "SELECT i, printf('BX-%07d', i), "
                        "CASE WHEN i <= %1 OR i % 3 = 0 THEN '课题经费' WHEN i % 3 = 1 THEN '专项经费' ELSE '办学经费' END, "
                        "CASE WHEN i <= %1 THEN 'KT00001' ELSE printf('KT%05d', i % 1999 + 2) END, "
                        "datetime(julianday('2020-01-01') + i % 1800), '报销人' || (i % 50), "
                        "CASE WHEN i <= %1 OR i % 10 <> 0 THEN datetime(julianday('2020-01-02') + i % 1800) END, "
                        "CASE WHEN i % 4 <> 0 THEN datetime(julianday('2020-01-03') + i % 1800) END, "
                        "CASE WHEN i > %1 AND i % 10 = 3 THEN 0 ELSE 1 END, "
                        "CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END, "
                        "CASE WHEN i % 17 = 0 THEN datetime(julianday('2020-01-05') + i % 1800) END FROM n")
             .arg(kFormsOfOne));
    fill(db, kForms * 4,
         QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) "
                        "SELECT (i - 1) / 4 + 1, '摘要' || i, printf('S%02d', i % 12 + 1), ((i * 37) % 100000) / 100.0 "
                        "FROM n"));
}

struct BenchDb {
    QTemporaryDir dir;
    db::Db db;
};

BenchDb &benchDb() {
    static BenchDb *b = [] {
        auto *bd = new BenchDb;
        db::ConnectionSettings s;
        s.database = bd->dir.filePath(QStringLiteral("bench.db"));
        QFile(s.database).open(QIODevice::WriteOnly);
        bd->db = db::Db::open(s);
        QElapsedTimer t;
        t.start();
        db::applySchema(bd->db);
        {
            db::Transaction tx(bd->db);
            fillData(bd->db);
            tx.commit();
        }
        bd->db.exec(QStringLiteral("ANALYZE"));
        std::printf("fill: %.1f s; counted lines of KT00001: %lld; its receipt details: %lld\n",
                    double(t.elapsed()) / 1000.0,
                    bd->db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单明细 d INNER JOIN 报销单表 f ON f.报销单ID = d.报销单ID "
                                                 "WHERE f.经费类别 = 'KT00001' AND f.报销单类别 = '课题经费'"))
                        .toLongLong(),
                    bd->db.scalar(QStringLiteral("SELECT COUNT(*) FROM KT课题到款记录明细 d INNER JOIN KT课题到款记录 h "
                                                 "ON h.到款记录编号 = d.到款记录编号 WHERE h.课题编号 = 'KT00001'"))
                        .toLongLong());
        const QByteArray keep = qgetenv("BENCH_KEEP_DB");
        if (!keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(s.database, QString::fromLocal8Bit(keep));
        }
        return bd;
    }();
    return *b;
}

// The usage grid of one project: its plan rows with the used sums.
void BM_UsageReport(benchmark::State &state) {
    const db::Db &db = benchDb().db;
    for (auto _ : state) {
        const auto rows = ledger::planUsage(db, ledger::FundKind::Research, QStringLiteral("KT00001"));
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
}

// The detail list of one subject of that project.
void BM_UsageLines(benchmark::State &state) {
    const db::Db &db = benchDb().db;
    for (auto _ : state) {
        const auto lines =
            ledger::countedLines(db, ledger::FundKind::Research, QStringLiteral("KT00001"), QStringLiteral("S01"));
        benchmark::DoNotOptimize(lines);
        state.counters["lines"] = double(lines.size());
    }
}

// The receipt window's fund pick: plan subjects with the sum of every receipt.
void BM_ReceiptFundPick(benchmark::State &state) {
    const db::Db &db = benchDb().db;
    for (auto _ : state) {
        const auto subjects = funds::loadFundSubjects(db, funds::researchReceipts(), QStringLiteral("KT00001"));
        benchmark::DoNotOptimize(subjects);
        state.counters["subjects"] = double(subjects.size());
    }
}

}  // namespace

BENCHMARK(BM_UsageReport)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(false);
BENCHMARK(BM_UsageLines)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_ReceiptFundPick)->Unit(benchmark::kMillisecond)->Repetitions(7);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchDb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
