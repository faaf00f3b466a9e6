// The contract register's list on a large institution (fill/InstitutionFill.h)
// extended with the older-model contracts of fill/ContractPlanFill.h (20,000
// contracts of twenty types in the 50 departments, 200,000 instalments of
// their receipt and payment plans, 200,000 records), as a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line):
//
//   bench_contract_register CONN fill [LINES]
//   bench_contract_register CONN run|sql FIGURE
//
// fill: the institution's data when the database holds none (LINES 0 skips
// it: the list reads only the contract tables), then the contracts, whose
// states are then spread (plans::spreadRegisterStates).
//
// The figures: one department's list under each filter (in-force, pay-due,
// receive-due, running-out, ended, expired, signing, all) and the
// company-wide list of every contract (company-all), on the last day of the
// data. Each prints its own time on stderr; bench/run-contract-register.sh
// times them.
#include "BenchCommand.h"
#include "contracts/ContractRegisterData.h"
#include "fill/ContractPlanFill.h"
#include "fill/InstitutionFill.h"

namespace {

using bench::u;
namespace inst = bench::institution;
namespace plans = bench::contractplans;
using namespace contracts::reg;

void fill(const db::Db &db, const QString &lines) { plans::fillOnInstitution(db, lines, plans::spreadRegisterStates); }

ListQuery queryFor(ListFilter filter, bool companyWide) {
    ListQuery q;
    q.filter = filter;
    q.department = inst::department(7);
    q.companyWide = companyWide;
    q.days = 60;
    q.today = inst::kToday;
    q.from = QDate(inst::kFirstYear, 1, 1);
    q.to = inst::kToday;
    return q;
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const std::pair<const char *, ListFilter> filters[] = {
        {"in-force", ListFilter::InForce},  {"pay-due", ListFilter::PaymentsDue}, {"receive-due", ListFilter::ReceiptsDue},
        {"running-out", ListFilter::RunningOut}, {"ended", ListFilter::Ended},    {"expired", ListFilter::Expired},
        {"signing", ListFilter::SigningUp}, {"all", ListFilter::All}};
    std::optional<ListQuery> q;
    for (const auto &[n, f] : filters)
        if (name == u(n))
            q = queryFor(f, false);
    if (name == u("company-all"))
        q = queryFor(ListFilter::All, true);
    if (!q)
        throw db::DbError(-1, u("unknown figure ") + name);
    return bench::timedFigure(name, [&db, query = *q] {
        if (registerList(db, query).empty())
            throw db::DbError(-1, u("the list is empty"));
    });
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv, "bench_contract_register CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
                             fill, figure);
}
