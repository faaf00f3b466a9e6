// Speed of the reimbursement queries on ten years of forms: 250,000 forms
// with 1,000,000 lines over 100 departments and 2,000 reimbursers, in every
// state, three in four paid by cash and the rest by online bank, in a SQLite
// file. Timed: the status list of one department for a quarter and the
// paid-forms lists (cash, one reimburser; online bank, one department) of a
// month, each beside its bare statement run by the database alone.
#include "BenchDatabase.h"
#include "reimbursement/QueryData.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kForms = 250000;
constexpr int kLines = 1000000;
constexpr int kDepartments = 100;
constexpr int kReimbursers = 2000;

// A day of 2015-2024 spread by the counter i.
const char *const kDate = "datetime(julianday('2015-01-01') + (i * 7919) % 3652)";

void fill(const db::Db &db) {
    const QString counter = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    db.exec(counter.arg(kDepartments) +
            QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置) "
                           "SELECT printf('D%03d', i), '部门' || i, i FROM n"));
    // Form i: department i % 100, reimburser i % 2000 (so each reimburser
    // stays in one department), states by i % 10, paid three days later.
    db.exec(counter.arg(kForms) +
            QString::fromUtf8(
                "INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 部门代号, 报销人, 报销人姓名, 报销日期, 摘要, 金额, "
                "付款方式, 报批日期, 审批日期, 审批通过, 作废日期, 财务支付确认日期, 报销支付单编号, 凭证编号) "
                "SELECT i, printf('BX-%07d', i), i, printf('D%03d', i % 100), printf('E%04d', i % 2000), '员工', "
                "{d}, '摘要', ((i * 37) % 100000) / 100.0, CASE WHEN i % 4 = 0 THEN '银行-网上银行' ELSE '现金' END, "
                "CASE WHEN i % 10 <> 0 THEN {d} END, CASE WHEN i % 10 > 2 THEN {d} END, "
                "CASE WHEN i % 10 = 3 THEN 0 ELSE 1 END, CASE WHEN i % 50 = 1 THEN {d} END, "
                "CASE WHEN i % 10 > 5 THEN datetime({d}, '+3 days') END, "
                "CASE WHEN i % 10 > 5 THEN printf('现金-%07d', i) END, "
                "CASE WHEN i % 10 > 5 THEN printf('o%07d', i) END FROM n")
                .replace(QStringLiteral("{d}"), QString::fromUtf8(kDate)));
    db.exec(counter.arg(kLines) +
            QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) "
                           "SELECT (i - 1) / 4 + 1, printf('S%02d', i % 50 + 1), ((i * 37) % 100000) / 100.0 FROM n"));
}

const db::Db &benchDb() { return bench::filledDatabase(fill); }

const QString kDept = QStringLiteral("D042");
const QDate kQuarterFirst(2024, 4, 1), kQuarterLast(2024, 6, 30);
const QDate kMonthFirst(2023, 11, 1), kMonthLast(2023, 11, 30);

void BM_StatusQueryQuarter(benchmark::State &state) {
    const db::Db &db = benchDb();
    const reimbursement::DaySpan span{kQuarterFirst, kQuarterLast};
    for (auto _ : state) {
        const auto rows = reimbursement::readDepartmentForms(db, kDept, reimbursement::StateFilter::All, span);
        state.counters["forms"] = double(rows.size());
    }
}

// The same statement as text, without binding helpers or reading into rows.
void BM_StatusQueryQuarterBareSql(benchmark::State &state) {
    const db::Db &db = benchDb();
    for (auto _ : state) {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT h.报销单ID, h.报销单编号, h.报销日期, h.报销单类型, SUM(CAST(ROUND(d.金额 * 10000) AS INTEGER)) "
                           "FROM 报销单表 h INNER JOIN 报销单明细 d ON d.报销单ID = h.报销单ID "
                           "WHERE h.部门代号 = ? AND h.作废日期 IS NULL AND h.报销日期 >= ? AND h.报销日期 < ? "
                           "GROUP BY h.报销单ID, h.报销单编号, h.报销日期, h.报销单类型 ORDER BY h.报销日期, h.报销单ID"),
            {kDept, kQuarterFirst, kQuarterLast.addDays(1)});
        int n = 0;
        while (q.next())
            ++n;
        state.counters["forms"] = n;
    }
}

void BM_PaidFormsMonth(benchmark::State &state) {
    const db::Db &db = benchDb();
    const bool cash = state.range(0) == 0;
    reimbursement::PaidFormsFilter f{cash ? reimbursement::PaidMethod::Cash : reimbursement::PaidMethod::OnlineBank, kDept,
                                     QStringLiteral("E0042"), kMonthFirst, kMonthLast};
    for (auto _ : state) {
        const auto rows = reimbursement::readPaidForms(db, f);
        state.counters["forms"] = double(rows.size());
    }
}

void BM_PaidFormsMonthBareSql(benchmark::State &state) {
    const db::Db &db = benchDb();
    for (auto _ : state) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM 报销单表 WHERE 部门代号 = ? AND 付款方式 = ? AND 报销日期 >= ? "
                                             "AND 报销日期 < ? AND 作废日期 IS NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 "
                                             "AND 财务支付确认日期 IS NOT NULL"),
                              {kDept, QStringLiteral("银行-网上银行"), kMonthFirst, kMonthLast.addDays(1)});
        int n = 0;
        while (q.next())
            ++n;
        state.counters["forms"] = n;
    }
}

}  // namespace

BENCHMARK(BM_StatusQueryQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusQueryQuarterBareSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaidFormsMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaidFormsMonthBareSql)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchDb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
