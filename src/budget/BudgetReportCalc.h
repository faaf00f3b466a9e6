#pragma once
#include "budget/PlanLineFigures.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The figures of the budget execution report: per plan line the annual,
// cumulative and monthly budget against the cumulative and monthly actual
// amount up to a month, their differences, extraction and formula rows and
// the completion rates. Every amount is kept at the two decimals its cell
// shows, so that differences, shares, formulas and rates are worked out
// from what the user sees.
namespace budget {

// The five cells a line calculator fills. `annual` is always there; the
// other four only for a month 1..12.
struct CalculatorCells {
    Money annual;                    // 年度预算
    std::optional<Money> cumBudget;  // 累计预算, months 1..M
    std::optional<Money> monthBudget;// 月度预算, month M
    std::optional<Money> cumActual;  // 累计金额, months 1..M
    std::optional<Money> monthActual;// 月度金额, month M
};

// An expense line: budget = plan + adjustment; actual = expense + personnel
// − income.
CalculatorCells 支出预算列表(const PlanLineFigures &line, int month);
// An income line: budget = plan + adjustment; actual = income − expense −
// personnel.
CalculatorCells 收入预算列表(const PlanLineFigures &line, int month);
// A line collected and paid on behalf of others: budget = plan + adjustment
// + income; actual = expense + personnel, January's with its sign like
// every other month's.
CalculatorCells 代收代付列表(const PlanLineFigures &line, int month);

// The calculator of a 数据来源, or none for any other source.
using LineCalculator = CalculatorCells (*)(const PlanLineFigures &, int);
LineCalculator calculatorOf(const QString &source);

// The amount columns of a report row, in grid order: 年度预算, 累计预算,
// 月度预算, 累计金额, 累计差额, 月度金额, 月度差额.
inline constexpr int kAmountColumns = 7;
enum AmountColumn { Annual, CumBudget, MonthBudget, CumActual, CumDifference, MonthActual, MonthDifference };

// One cell of the report: a value at the cents it shows, empty (a calculator
// did not fill it), or an error of its formula.
struct ReportCell {
    Money value;
    bool empty = false;
    QString error;  // the evaluator's mark; empty when the value holds

    QString text() const;
    bool ok() const { return error.isEmpty(); }
};

struct ReportRow {
    int seq = 0;          // the line's 序, which formula and extraction references name
    QString subject;      // 科目代码
    QString name;         // 科目名称, trimmed and indented by the code's length
    QString extraction;   // 数据代号
    QString share;        // 提取比例 as plain text, "0" when none
    QString formula;      // 公式
    std::array<ReportCell, kAmountColumns> amounts;
    QString cumRate;      // 累计完成率 "0.00%"
    QString monthRate;    // 月度完成率
    QString errorDescription;  // why a formula or extraction cell failed

    bool isFormulaRow() const { return !formula.isEmpty(); }
    bool isExtractionRow() const { return !extraction.isEmpty(); }
};

// The completion rate "0.00%" of part ÷ whole, "0.00%" for a zero whole.
QString reportRateText(Money part, Money whole);

// The rows of the lines for month `month` (a month outside 1..12 fills the
// annual budget only): calculator cells by 数据来源, differences, then
// extraction and formula rows over every amount column, then the rates.
std::vector<ReportRow> reportRows(const std::vector<PlanLineFigures> &lines, int month);

// Fills the seven amount columns of extraction and formula rows: a line's
// value is its formula's, else its extraction share of the named line's
// value as that line shows it, rounded to the cent, else its own; formulas
// read extraction lines at those cents. "R n E" names the row whose 序 is n (the first
// where two carry it); "RE" and R0E count 0, a number no row carries is a
// reference to no line. A cell that cannot be computed carries the
// evaluator's mark and the row the description.
void resolveReportRows(std::vector<ReportRow> &rows);

}  // namespace budget
