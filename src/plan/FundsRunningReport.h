#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The figures of the funds running report for one year and month: the
// school funds of the year's started annual plan by fund category and item,
// the special funds and the research projects running in that month.
//
// Reimbursements count by the shared counting rule (ledger/CountingRule.h)
// with forms the cashier returned left out. A form counts in the month of
// its 报销日期. Every figure is summed
// exactly in ten-thousandths by the database, a few grouped statements per
// list, never one per row.
namespace plan {

// One row of the annual plan with what was used on it.
struct SchoolFundsRow {
    QString categoryCode;   // 预算详细.经费类别
    QString categoryName;   // 经费类别设置.经费类别名称
    QString subjectCode;    // 预算详细.经费编号
    QString subjectName;    // 财务科目.科目名称
    std::optional<quint32> backColour;  // 经费类别设置.底色, an 0x00BBGGRR colour
    Money plan;             // 年度预算总额 + 上年度结转
    Money balanceBefore;    // plan - used from January to the month before
    Money usedInMonth;      // reimbursed, allocated and quota plans started in the month
    Money balanceAfter;     // balanceBefore - usedInMonth
};

// One special fund or research project.
struct FundRow {
    QString code;
    QString name;
    Money plan;      // 专项经费 or 经费
    Money received;  // receipts (and, for projects, allocations) up to the end of the month
    Money used;      // reimbursed up to the end of the month, in any year
    Money balance;   // received - used
};

// The four amount columns of a list summed as the grid shows them: each
// figure rounded to cents first, so the totals agree with the figures shown.
using ColumnTotals = std::array<Money, 4>;
ColumnTotals totalsAsShown(const std::vector<SchoolFundsRow> &rows);
ColumnTotals totalsAsShown(const std::vector<FundRow> &rows);
Money roundedToCents(Money m);

class FundsRunningReport {
public:
    explicit FundsRunningReport(const db::Db &db = db::Db::shared()) : db_(db) {}

    // The number of the year's annual plan when its execution has started,
    // or an empty text. Department plans of the same year are never taken.
    QString startedPlanNumber(int year) const;

    // The rows of the plan for month 1..12 of its year, ordered by category
    // and item. Rows whose category or item is unknown are left out.
    std::vector<SchoolFundsRow> schoolFunds(const QString &planNumber, int year, int month) const;
    // Special funds started in or before the month, with execution started
    // and not ended before the month, ordered by number.
    std::vector<FundRow> specialFunds(int year, int month) const;
    // Locked research projects started in or before the month and not ended
    // before it, ordered by number.
    std::vector<FundRow> researchProjects(int year, int month) const;

private:
    db::Db db_;
};

}  // namespace plan
