// The reimbursement queries on ten years of forms, as a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line):
//
//   bench_reimbursement_queries CONN fill [LINES]
//   bench_reimbursement_queries CONN run|sql status|paid-cash|paid-bank
//
// The data: 100 departments, 2,000 reimbursers (twenty to a department) and
// LINES reimbursement lines (default 5,000,000), four to a form, the forms
// dated over 2015-2024 in every state, three in four paid in cash and the
// rest by online bank, three in ten of them confirmed paid and one in fifty
// voided. The figures: status (the status list of department D042 for the
// second quarter of 2024, every state), paid-cash (the paid-forms list of
// one reimburser of D042 for November 2023, cash) and paid-bank (the same
// month's list of D042 paid by online bank).
#include "BenchCommand.h"
#include "reimbursement/QueryData.h"

namespace {

using bench::Fill;
using bench::u;

constexpr int kDepartments = 100;
constexpr qint64 kDefaultLines = 5000000;
const QString kDepartment = u("D042");
const QString kReimburser = u("E0042");
const QDate kQuarterFirst(2024, 4, 1), kQuarterLast(2024, 6, 30);
const QDate kMonthFirst(2023, 11, 1), kMonthLast(2023, 11, 30);

// Form i belongs to department i % 100 and to one of its twenty
// reimbursers by i / 4000; the other traits take other digits of i, so that
// every department has them all: the state by (i / 100) % 10 (0
// unsubmitted, 1-2 under review, 3 rejected, 4-9 approved, of which 7-9
// confirmed paid three days after the form's date), online bank when
// (i / 1000) % 4 is 0, voided when (i / 7) % 50 is 1.
void fillRows(const db::Db &db, qint64 lines) {
    const Fill f(db, 2015);
    const QString day = f.date(7919);
    const QString paid = u("CASE WHEN (i / 100) % 10 > 6 THEN %1 END");
    f.run(kDepartments, u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置)"),
          f.code("D", u("i - 1"), 3) + u(", '部门' || i, i"));
    f.run(lines / 4,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 部门代号, 报销人, 报销人姓名, 报销日期, 摘要, 金额, "
            "付款方式, 报销单类型, 报批日期, 审批日期, 审批通过, 作废日期, 财务支付确认日期, 报销支付单编号, 凭证编号)"),
          u("i, ") + f.code("BX-", u("i"), 7) + u(", i, ") + f.code("D", u("i % 100"), 3) + u(", ") +
              f.code("E", u("i % 100 + 100 * ((i / 4000) % 20)"), 4) + u(", '员工' || (i % 100 + 100 * ((i / 4000) % 20)), ") + day +
              u(", '摘要' || i, ((i * 37) % 100000) / 100.0, "
                "CASE WHEN (i / 1000) % 4 = 0 THEN '银行-网上银行' ELSE '现金' END, CASE WHEN i % 3 = 0 THEN '差旅' END, "
                "CASE WHEN (i / 100) % 10 <> 0 THEN ") +
              day + u(" END, CASE WHEN (i / 100) % 10 > 2 THEN ") + day +
              u(" END, CASE WHEN (i / 100) % 10 = 3 THEN 0 ELSE 1 END, CASE WHEN (i / 7) % 50 = 1 THEN ") + day + u(" END, ") +
              paid.arg(f.daysAfter(day, 3)) + u(", ") + paid.arg(f.code("ZF-", u("i"), 7)) + u(", ") +
              paid.arg(f.code("PZ-", u("i"), 7)));
    f.run(lines, u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额)"),
          u("(i - 1) / 4 + 1, '摘要' || i, ") + f.code("S", u("i % 50 + 1"), 2) + u(", ((i * 37) % 100000) / 100.0"));
}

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
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_reimbursement_queries CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &size) {
            bench::fillDatabase(db, [&](const db::Db &d) { fillRows(d, size.isEmpty() ? kDefaultLines : size.toLongLong()); });
            std::printf("status: %zu forms; paid-cash: %zu; paid-bank: %zu\n",
                        reimbursement::readDepartmentForms(db, kDepartment, reimbursement::StateFilter::All,
                                                           reimbursement::DaySpan{kQuarterFirst, kQuarterLast})
                            .size(),
                        reimbursement::readPaidForms(db, paidFilter(reimbursement::PaidMethod::Cash)).size(),
                        reimbursement::readPaidForms(db, paidFilter(reimbursement::PaidMethod::OnlineBank)).size());
        },
        figure);
}
