// The reimbursement queries on the data of a large institution
// (fill/InstitutionFill.h), as a command that a process timer runs beside
// the database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_reimbursement_queries CONN fill [LINES]
//   bench_reimbursement_queries CONN run|sql status|paid-cash|paid-bank|in-tray
//
// The figures: status (the status list of department D042 for the second
// quarter of 2024, every state), paid-cash (the paid-forms list of one
// reimburser of D042 for November 2023, cash: E0042, who works there),
// paid-bank (the same month's list of D042 paid by online bank) and in-tray
// (the approval in-tray of E0007, who holds two posts, among the steps of
// fill/ApprovalFill.h, which the fill adds to the institution, also to one
// filled before).
#include "BenchCommand.h"
#include "fill/ApprovalFill.h"
#include "fill/InstitutionFill.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/QueryData.h"

namespace {

using bench::u;
namespace inst = bench::institution;

const QString kDepartment = inst::department(42);
const QString kReimburser = inst::employee(42);
const QDate kQuarterFirst(2024, 4, 1), kQuarterLast(2024, 6, 30);
const QDate kMonthFirst(2023, 11, 1), kMonthLast(2023, 11, 30);

reimbursement::PaidFormsFilter paidFilter(reimbursement::PaidMethod method) {
    return {method, kDepartment, kReimburser, kMonthFirst, kMonthLast};
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("status"))
        return [&db] {
            reimbursement::readDepartmentForms(db, kDepartment, reimbursement::StateFilter::All,
                                               reimbursement::DaySpan{kQuarterFirst, kQuarterLast});
        };
    const auto paidForms = [&db](reimbursement::PaidMethod method) {
        return [&db, method] { reimbursement::readPaidForms(db, paidFilter(method)); };
    };
    if (name == u("paid-cash"))
        return paidForms(reimbursement::PaidMethod::Cash);
    if (name == u("paid-bank"))
        return paidForms(reimbursement::PaidMethod::OnlineBank);
    if (name == u("in-tray"))
        return bench::timedFigure(name, [&db] { reimbursement::loadInTray(db, bench::approvals::approver()); });
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_reimbursement_queries CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) {
            inst::addToInstitution(db, lines, "approval steps", bench::approvals::filled,
                                   bench::approvals::fillApprovals);
            std::printf("status: %zu forms; paid-cash: %zu; paid-bank: %zu; in-tray: %zu steps of %lld\n",
                        reimbursement::readDepartmentForms(db, kDepartment, reimbursement::StateFilter::All,
                                                           reimbursement::DaySpan{kQuarterFirst, kQuarterLast})
                            .size(),
                        reimbursement::readPaidForms(db, paidFilter(reimbursement::PaidMethod::Cash)).size(),
                        reimbursement::readPaidForms(db, paidFilter(reimbursement::PaidMethod::OnlineBank)).size(),
                        reimbursement::loadInTray(db, bench::approvals::approver()).size(),
                        db.scalar(u("SELECT COUNT(*) FROM 报销单审批")).toLongLong());
        },
        figure);
}
