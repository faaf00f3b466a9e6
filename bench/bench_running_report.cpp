// Speed of the annual plan and the funds running report on the data of a
// large institution: ten years, 200 fund categories with 50 items each in
// every annual plan, department plans beside them, 2,000 special funds,
// 3,000 research projects, 250,000 reimbursement forms with 1,000,000 lines
// in every state, 50,000 receipts and allocations and 5,000 quota plans, in
// a SQLite file. The fill runs once (INSERT ... SELECT from recursive
// counters in one transaction) and its time is printed; then opening the
// plan rows of a year and computing the report of one month are timed.
#include "plan/AnnualPlanData.h"
#include "plan/FundsRunningReport.h"
#include "platform/db/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kFirstYear = 2015;
constexpr int kLastYear = 2024;
constexpr int kCategories = 200;
constexpr int kItems = 50;
constexpr int kForms = 250000;
constexpr int kLines = 1000000;
constexpr int kSpecialFunds = 2000;
constexpr int kProjects = 3000;

// A date spread over the ten years by the counter i: "YYYY-MM-DD 00:00:00".
QString spreadDate(int stride) {
    return QStringLiteral("datetime(julianday('%1-01-01') + (i * %2) % 3652)").arg(kFirstYear).arg(stride);
}

QString counter(int n) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

// Runs a fill statement over the counter 1..n. The statement's tokens
// {date}, {specials} and {projects} are replaced (QString::arg would take
// the printf formats of the SQL for its own markers).
void fill(const db::Db &db, int n, QString sql, int dateStride = 1, const QVariantList &params = {}) {
    sql.replace(QStringLiteral("{date}"), spreadDate(dateStride));
    sql.replace(QStringLiteral("{specials}"), QString::number(kSpecialFunds));
    sql.replace(QStringLiteral("{projects}"), QString::number(kProjects));
    db.exec(counter(n) + sql, params);
}

void fillMasterData(const db::Db &db) {
    fill(db, kCategories,
         QStringLiteral("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 底色, 开始日期) "
                        "SELECT printf('C%03d', i), '类别' || i, CASE WHEN i % 3 = 0 THEN 15652797 END, "
                        "'2000-01-01 00:00:00' FROM n"));
    fill(db, kItems,
         QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称) SELECT printf('S%02d', i), '科目' || i FROM n"));
}

void fillPlans(const db::Db &db) {
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
                {plan::annualPlanNumber(y), y, QDate(y, 1, 5)});
        fill(db, kCategories * kItems,
             QStringLiteral("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, "
                            "上年度结转, 年度预算总额, 用于报销, 是否结转) "
                            "SELECT ?, printf('C%03d', (i - 1) / 50 + 1), '类别', printf('S%02d', (i - 1) % 50 + 1), "
                            "'科目', (i % 7) * 100.5, 100000 + (i % 97) * 1000.25, 1, 0 FROM n"),
             1, {plan::annualPlanNumber(y)});
        // Department plans of the same year share the tables.
        const QString prefix = QString::number(y) + QStringLiteral("-BM-");
        fill(db, 20,
             QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号) "
                            "SELECT ? || printf('%02d', i), ?, 1, ?, printf('%03d', i) FROM n"),
             1, {prefix, y, QDate(y, 1, 3)});
        fill(db, 20 * 100,
             QStringLiteral("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额) "
                            "SELECT ? || printf('%02d', (i - 1) / 100 + 1), (i - 1) % 100 + 1, "
                            "printf('S%02d', i % 50 + 1), 5000 FROM n"),
             1, {prefix});
    }
}

void fillFunds(const db::Db &db) {
    fill(db, kSpecialFunds,
         QStringLiteral("INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期, 执行日期, 终止日期) "
                        "SELECT printf('ZX-%08d', i), '专项' || i, 500000 + i * 10.5, {date}, {date}, "
                        "CASE WHEN i % 10 = 0 THEN datetime(julianday({date}) + 400) END FROM n"),
         13);
    fill(db, kProjects,
         QStringLiteral("INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间, 锁定, 锁定日期, 终止日期) "
                        "SELECT printf('KT%05d', i), '课题' || i, 200000 + i, {date}, 1, "
                        "CASE WHEN i % 20 <> 0 THEN {date} END, "
                        "CASE WHEN i % 10 = 0 THEN datetime(julianday({date}) + 700) END FROM n"),
         17);
    fill(db, 20000,
         QStringLiteral("INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号, 到款日期, 到款金额) "
                        "SELECT printf('DK-%08d', i), printf('ZX-%08d', i % {specials} + 1), {date}, "
                        "1000 + (i % 500) * 3.33 FROM n"),
         31);
    fill(db, 20000,
         QStringLiteral("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额) "
                        "SELECT printf('DK-%08d', i), printf('KT%05d', i % {projects} + 1), {date}, "
                        "800 + (i % 300) * 2.71 FROM n"),
         37);
    fill(db, 10000,
         QStringLiteral("INSERT INTO KT课题划拨记录 (划拨记录编号, 计划编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额) "
                        "SELECT printf('DK-%08d', i), 'JH-' || substr({date}, 1, 4), printf('KT%05d', i % {projects} + 1), "
                        "printf('C%03d', i % 200 + 1), printf('S%02d', i % 50 + 1), {date}, 500 + (i % 100) * 1.5 FROM n"),
         41);
    fill(db, 5000,
         QStringLiteral("INSERT INTO 额度计划 (编号, 年份, 经费类别, 经费科目, 额度计划, 拨付日期) "
                        "SELECT printf('ED-%08d', i), substr({date}, 1, 4), printf('C%03d', i % 200 + 1), "
                        "printf('S%02d', i % 50 + 1), 3000 + i % 10, CASE WHEN i % 4 <> 0 THEN {date} END FROM n"),
         43);
}

// Forms: three in five on school funds, one on special funds, one on
// research projects; among them unsubmitted, pending, approved, rejected
// and returned ones. Four lines a form.
void fillReimbursements(const db::Db &db) {
    fill(db, kForms,
         QStringLiteral("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 报销单类别, 经费类别, 报销日期, 报批日期, "
                        "审批日期, 审批通过, 出纳退回, 出纳退回日期) "
                        "SELECT i, printf('BX-%07d', i), i, "
                        "CASE WHEN i % 5 < 3 THEN '办学经费' WHEN i % 5 = 3 THEN '专项经费' ELSE '课题经费' END, "
                        "CASE WHEN i % 5 < 3 THEN printf('C%03d', i % 200 + 1) "
                        "WHEN i % 5 = 3 THEN printf('ZX-%08d', i % {specials} + 1) "
                        "ELSE printf('KT%05d', i % {projects} + 1) END, "
                        "{date}, CASE WHEN i % 10 <> 0 THEN {date} END, CASE WHEN i % 10 > 2 THEN {date} END, "
                        "CASE WHEN i % 10 = 3 THEN 0 ELSE 1 END, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END, "
                        "CASE WHEN i % 17 = 0 THEN {date} END FROM n"),
         7919);
    fill(db, kLines,
         QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) "
                        "SELECT (i - 1) / 4 + 1, printf('S%02d', i % 50 + 1), ((i * 37) % 100000) / 100.0 FROM n"));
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
            fillMasterData(bd->db);
            fillPlans(bd->db);
            fillFunds(bd->db);
            fillReimbursements(bd->db);
            tx.commit();
        }
        bd->db.exec(QStringLiteral("ANALYZE"));
        std::printf("fill: %.1f s (%lld reimbursement lines)\n", double(t.elapsed()) / 1000.0,
                    bd->db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单明细")).toLongLong());
        return bd;
    }();
    return *b;
}

// What the plan window reads when it opens a year: the categories and
// subjects valid that year, the plan header by its number and its rows.
void BM_OpenAnnualPlan(benchmark::State &state) {
    const db::Db &db = benchDb().db;
    for (auto _ : state) {
        const auto categories = plan::loadFundCategories(db, kLastYear);
        const auto items = plan::loadFundingItems(db, kLastYear);
        const auto header = plan::loadAnnualPlan(db, kLastYear);
        const auto rows = plan::loadAnnualPlanRows(db, plan::annualPlanNumber(kLastYear));
        benchmark::DoNotOptimize(header);
        state.counters["categories"] = double(categories.size());
        state.counters["items"] = double(items.size());
        state.counters["rows"] = double(rows.size());
    }
}

void BM_RunningReportMonth(benchmark::State &state) {
    const plan::FundsRunningReport report(benchDb().db);
    const int month = int(state.range(0));
    for (auto _ : state) {
        const QString number = report.startedPlanNumber(kLastYear);
        const auto school = report.schoolFunds(number, kLastYear, month);
        const auto special = report.specialFunds(kLastYear, month);
        const auto projects = report.researchProjects(kLastYear, month);
        benchmark::DoNotOptimize(plan::totalsAsShown(school));
        state.counters["school"] = double(school.size());
        state.counters["special"] = double(special.size());
        state.counters["projects"] = double(projects.size());
    }
}

// Each list alone, for December: the cumulative lists read the most there.
void BM_SchoolFunds(benchmark::State &state) {
    const plan::FundsRunningReport report(benchDb().db);
    for (auto _ : state)
        benchmark::DoNotOptimize(report.schoolFunds(plan::annualPlanNumber(kLastYear), kLastYear, 12));
}

void BM_SpecialFunds(benchmark::State &state) {
    const plan::FundsRunningReport report(benchDb().db);
    for (auto _ : state)
        benchmark::DoNotOptimize(report.specialFunds(kLastYear, 12));
}

void BM_ResearchProjects(benchmark::State &state) {
    const plan::FundsRunningReport report(benchDb().db);
    for (auto _ : state)
        benchmark::DoNotOptimize(report.researchProjects(kLastYear, 12));
}

}  // namespace

BENCHMARK(BM_OpenAnnualPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningReportMonth)->Arg(1)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchoolFunds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecialFunds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResearchProjects)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchDb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
