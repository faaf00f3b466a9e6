// The fund usage report and the receipt window's fund pick on the data of a
// large institution, as a command that a process timer runs beside the
// database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_fund_usage CONN fill
//   bench_fund_usage CONN run|sql usage|lines|pick
//
// The data: 2,000 research projects with ten plan subjects each; 40,000
// receipts with ten details each, 10,000 of them for project KT00001;
// 125,000 reimbursement forms with 500,000 lines, 100,000 of them counted
// lines of KT00001, the others on other projects and fund kinds in every
// state. The figures: usage (the usage grid of KT00001: its plan rows with
// the used sums), lines (the counted lines of one of its subjects) and pick
// (the receipt window's fund pick of KT00001: its plan rows with the sum of
// all its receipts). bench/run-ledger-table.sh times them.
#include "BenchCommand.h"
#include "funds/FundRecordsData.h"
#include "ledger/FundUsage.h"

namespace {

using bench::Fill;
using bench::u;

constexpr int kProjects = 2000;
constexpr int kSubjects = 10;
constexpr int kReceipts = 40000;
constexpr int kReceiptsOfOne = 10000;
constexpr int kForms = 125000;
constexpr int kFormsOfOne = 25000;  // four lines each: 100,000 counted lines
const QString kFund = u("KT00001");

void fillRows(const db::Db &db) {
    const Fill f(db, 2020);
    const QString fundOfOne = u("CASE WHEN i <= %1 THEN 'KT00001' ELSE ") + f.code("KT", u("i % 1999 + 2"), 5) + u(" END");
    // A date spread over five years, and the days after it.
    const QString day = f.date(1, 1800);
    f.run(20, u("INSERT INTO 财务科目 (科目代号, 科目名称)"), f.code("S", u("i"), 2) + u(", '科目' || i"));
    f.run(kProjects, u("INSERT INTO KT课题信息 (课题编号, 课题名称, 开始时间, 锁定)"),
          f.code("KT", u("i"), 5) + u(", '课题' || i, ") + f.date(0) + u(", 1"));
    f.run(kProjects * kSubjects, u("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费)"),
          f.code("KT", u("(i - 1) / 10 + 1"), 5) + u(", ") + f.code("S", u("(i - 1) % 10 + 1"), 2) + u(", 100000 + i"));
    // Receipts: the first 10,000 of KT00001, the rest spread over the others.
    f.run(kReceipts, u("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额, 流水号)"),
          f.code("DK-", u("i"), 8) + u(", ") + fundOfOne.arg(kReceiptsOfOne) + u(", ") + day + u(", 1000 + i % 7, i"));
    f.run(kReceipts * kSubjects, u("INSERT INTO KT课题到款记录明细 (到款记录编号, 经费代号, 经费名称, 计划, 已到位, 到位金额)"),
          f.code("DK-", u("(i - 1) / 10 + 1"), 8) + u(", ") + f.code("S", u("(i - 1) % 10 + 1"), 2) +
              u(", '科目', 100000, 0, 100 + (i % 7) / 10.0"));
    // Forms: KT00001's first, all counted (pending, approved, returned by the
    // cashier); then others of every kind and state.
    f.run(kForms,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 报销单类别, 经费类别, 报销日期, 报销人姓名, 报批日期, 审批日期, "
            "审批通过, 出纳退回, 出纳退回日期)"),
          u("i, ") + f.code("BX-", u("i"), 7) +
              u(", CASE WHEN i <= %1 OR i % 3 = 0 THEN '课题经费' WHEN i % 3 = 1 THEN '专项经费' ELSE '办学经费' END, ")
                  .arg(kFormsOfOne) +
              fundOfOne.arg(kFormsOfOne) + u(", ") + day + u(", '报销人' || (i % 50), CASE WHEN i <= %1 OR i % 10 <> 0 THEN ")
                                                              .arg(kFormsOfOne) +
              f.daysAfter(day, 1) + u(" END, CASE WHEN i % 4 <> 0 THEN ") + f.daysAfter(day, 2) +
              u(" END, CASE WHEN i > %1 AND i % 10 = 3 THEN 0 ELSE 1 END, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END, "
                "CASE WHEN i % 17 = 0 THEN ")
                  .arg(kFormsOfOne) +
              f.daysAfter(day, 4) + u(" END"));
    f.run(kForms * 4, u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额)"),
          u("(i - 1) / 4 + 1, '摘要' || i, ") + f.code("S", u("i % 12 + 1"), 2) + u(", ((i * 37) % 100000) / 100.0"));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("usage"))
        return [&db] { ledger::planUsage(db, ledger::FundKind::Research, kFund); };
    if (name == u("lines"))
        return [&db] { ledger::countedLines(db, ledger::FundKind::Research, kFund, u("S01")); };
    if (name == u("pick"))
        return [&db] { funds::loadFundSubjects(db, funds::researchReceipts(), kFund); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_fund_usage CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, fillRows);
            std::printf("counted lines of KT00001: %lld; its receipt details: %lld\n",
                        db.scalar(u("SELECT COUNT(*) FROM 报销单明细 d INNER JOIN 报销单表 f ON f.报销单ID = d.报销单ID "
                                    "WHERE f.经费类别 = 'KT00001' AND f.报销单类别 = '课题经费'") +
                                  ledger::countedCondition(ledger::CountingRule{}, u("f")))
                            .toLongLong(),
                        db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录明细 d INNER JOIN KT课题到款记录 h "
                                    "ON h.到款记录编号 = d.到款记录编号 WHERE h.课题编号 = 'KT00001'"))
                            .toLongLong());
        },
        figure);
}
