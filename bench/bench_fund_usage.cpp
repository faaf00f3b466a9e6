// The fund usage report and the receipt window's fund pick on the data of
// a large institution (fill/InstitutionFill.h), whose research project
// KT00001 is the busiest fund: one research form in eight (125,000 lines at
// 5,000,000) and a fifth of the research receipts. As a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line):
//
//   bench_fund_usage CONN fill [LINES]
//   bench_fund_usage CONN run|sql usage|lines|pick
//
// The figures: usage (the usage grid of KT00001: its plan rows with the
// used sums), lines (the counted lines of one of its subjects) and pick
// (the receipt window's fund pick of KT00001: its plan rows with the sum of
// all its receipts). bench/run-ledger-table.sh times them.
#include "BenchCommand.h"
#include "fill/InstitutionFill.h"
#include "funds/FundRecordsData.h"
#include "ledger/FundUsage.h"

namespace {

using bench::u;
namespace inst = bench::institution;

const QString kFund = inst::project(1);

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("usage"))
        return [&db] { ledger::planUsage(db, ledger::FundKind::Research, kFund); };
    if (name == u("lines"))
        return [&db] { ledger::countedLines(db, ledger::FundKind::Research, kFund, inst::item(3)); };
    if (name == u("pick"))
        return [&db] { funds::loadFundSubjects(db, funds::researchReceipts(), kFund); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_fund_usage CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) {
            inst::fill(db, lines.toLongLong());
            std::printf("counted lines of %s: %lld; its receipt details: %lld\n", qPrintable(kFund),
                        db.scalar(u("SELECT COUNT(*) FROM 报销单明细 d INNER JOIN 报销单表 f ON f.报销单ID = d.报销单ID "
                                    "WHERE f.经费类别 = ? AND f.报销单类别 = '课题经费'") +
                                      ledger::countedCondition(ledger::CountingRule{}, u("f")),
                                  {kFund})
                            .toLongLong(),
                        db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录明细 d INNER JOIN KT课题到款记录 h "
                                    "ON h.到款记录编号 = d.到款记录编号 WHERE h.课题编号 = ?"),
                                  {kFund})
                            .toLongLong());
        },
        figure);
}
