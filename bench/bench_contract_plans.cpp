// The receipt and payment statistics of register contracts on the data of a
// large institution (fill/InstitutionFill.h) extended with the older-model
// contracts of fill/ContractPlanFill.h (20,000 contracts, 200,000
// instalments, 200,000 receipt and payment records), as a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line):
//
//   bench_contract_plans CONN fill [LINES]
//   bench_contract_plans CONN run|sql year|ten-years|year-payment
//
// The figures: the statistics of department D001 for the last year (receipt
// tab, and payment tab), and for all ten years (receipt tab), with the
// special-right test the window makes first. Each figure prints its own
// time in the process on stderr. bench/run-contract-plans-table.sh times
// them.
#include "BenchCommand.h"
#include "contracts/ContractStatisticsData.h"
#include "fill/ContractPlanFill.h"
#include "fill/InstitutionFill.h"

namespace {

using bench::u;
namespace inst = bench::institution;
namespace plans = bench::contractplans;

void fill(const db::Db &db, const QString &lines) { plans::fillOnInstitution(db, lines); }

// What 统计 reads: the special right, then the department's instalments.
void statistics(const db::Db &db, contracts::PlanSide side, const QDate &from, size_t atLeast) {
    contracts::mayListAnyContractDepartment(db, inst::employee(1), inst::department(2), inst::post(1));
    const auto rows = contracts::contractPlanStatistics(db, side, inst::department(1), from, inst::kToday);
    if (rows.size() < atLeast)
        throw db::DbError(-1, u("only %1 rows").arg(rows.size()));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const QDate lastYear(inst::kLastYear, 1, 1);
    const QDate firstYear(inst::kFirstYear, 1, 1);
    std::function<void()> work;
    if (name == u("year"))
        work = [&db, lastYear] { statistics(db, contracts::PlanSide::Receipt, lastYear, 100); };
    else if (name == u("year-payment"))
        work = [&db, lastYear] { statistics(db, contracts::PlanSide::Payment, lastYear, 100); };
    else if (name == u("ten-years"))
        work = [&db, firstYear] { statistics(db, contracts::PlanSide::Receipt, firstYear, 1000); };
    else
        throw db::DbError(-1, u("unknown figure ") + name);
    return bench::timedFigure(name, work);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv, "bench_contract_plans CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
                             fill, figure);
}
