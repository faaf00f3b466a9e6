#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>

// The budget position of one finance subject for a department in a year, as
// a payment shows it beside the amounts it pays: the budget available from
// January to a month, what reimbursement forms have used of it, and what a
// payment would leave. These figures only inform: no payment is refused by
// them.
namespace ledger {

// "一月" … "十二月", the words that name the monthly columns of 预算详细 and
// 预算调整详细.月份; empty outside 1…12.
QString monthWord(int month);

// The department's approved plan of the year (审核通过 = 1 and 审核完成日期
// set) that has a row for the subject, the lowest number when several have;
// nothing when none has.
std::optional<QString> departmentPlanWithSubject(const db::Db &db, const QString &departmentCode, int year,
                                                 const QString &subjectCode);

// The budget available from January to `month` of `year`: the plan's row
// for the subject summed over those months (a NULL month counts 0), plus the
// approved adjustments of those months, plus the department's income on the
// subject booked in those months on vouchers that are submitted, not voided,
// and undecided or approved (negative on a subject whose 支出项 is 1).
// Adjustments and income count only when the plan has a row for the
// subject; 0 without a plan.
Money budgetAvailable(const db::Db &db, const std::optional<QString> &planNumber, const QString &departmentCode,
                      int year, int month, const QString &subjectCode);

// The department's reimbursement lines on the subject in forms dated in
// `year` that the counting rule counts, leaving out voided forms, forms the
// cashier returned, lines of the kinds "其他" and "非预算" and forms of the
// type "分摊".
Money budgetUsed(const db::Db &db, const QString &departmentCode, int year, const QString &subjectCode);

struct BudgetFigures {
    Money available;   // to date
    Money used;        // so far
    Money usedAfter;   // used with this payment
    Money balanceAfter;
};
// The four figures of a subject for the department on `today` (the server's
// date) with `paying` about to be paid.
BudgetFigures budgetFigures(const db::Db &db, const QString &departmentCode, const QDate &today,
                            const QString &subjectCode, const Money &paying);

}  // namespace ledger
