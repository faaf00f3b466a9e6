#pragma once
#include "budget/ExecutionTableData.h"
#include "budget/PlanLineFigures.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The figures of the budget income and expense execution table and its
// economic indicators, computed from what the readers return. Every value
// is kept at the two decimals its cell shows, so that rates and indicators
// are worked out from what the user sees.
namespace budget {

// A line's figures up to month M (1..12).
struct LineFigures {
    Money annual;      // 年度预算数: the twelve months' budget
    Money cumBudget;   // 累计预算数: months 1..M
    Money cumActual;   // 累计实际数: months 1..M
};

// By 数据来源: a month's budget is the planned amount plus the approved
// adjustment (plus the income on an on-behalf line); the actual is
//   on-behalf: personnel + expense,
//   income:    income − expense − personnel,
//   expense:   personnel + expense − income;
// a line of any other source has an annual budget but no cumulative figures.
LineFigures lineFigures(const PlanLineFigures &line, int month);

// An amount rounded to the cent, half away from zero, as its cell shows it.
Money toCents(Money m);

// "#.00%" of part ÷ whole (0.25 gives "25.00%", 0.004 ".40%"); `whole`
// must not be zero.
QString percentText(Money part, Money whole);
// The completion rate: actual ÷ budget when the budget is not zero,
// "额外" for an actual without budget, "-" when both are zero.
QString rateText(Money cumBudget, Money cumActual);

// The subject's name as the table shows it: trimmed, pushed right by one
// blank for each character of the code beyond four.
QString indentedName(const QString &subject, const QString &name);

// What the execution analyses show of a plan line before its figures.
struct LineHeading {
    int seq = 0;               // the line's 序, which formulas name
    QString subject;           // 科目代码
    QString name;              // indented by indentedName
    QString formula;           // 公式, as stored

    static LineHeading of(const PlanLineFigures &line);
};

// One row of the execution table as data.
struct ExecutionRow : LineHeading {
    LineFigures figures;
    // The formula's value failed (division by zero, cycle, bad reference):
    // the cell shows `error` in place of the actual.
    QString error;
    QString errorDescription;

    bool isFormulaRow() const { return !formula.isEmpty(); }
    QString annualText() const { return figures.annual.toPlain(); }
    QString cumBudgetText() const { return figures.cumBudget.toHashDot(); }
    QString cumActualText() const { return error.isEmpty() ? figures.cumActual.toPlain() : error; }
    QString rateText() const;
};

// The rows of the lines up to the month, each value at the cents it shows.
// Formula rows carry their own actual until resolveFormulaRows fills it.
std::vector<ExecutionRow> executionRows(const std::vector<PlanLineFigures> &lines, int month);

// Fills the actual of every formula row from its formula over the other
// rows' actuals, as the rows show them. "R n E" names the row whose 序 is n
// (the first by the table's order where two carry it); a number no row
// carries counts 0, and so do "RE" and a reference to row 0. A row whose
// formula cannot be computed (division by zero, a loop, a row beyond the
// last, a text that does not parse) gets the evaluator's error mark and its
// description; the other rows are computed all the same.
void resolveFormulaRows(std::vector<ExecutionRow> &rows);

// The economic indicator table: texts of columns 2..8 of rows 1..10 (row r,
// column c at cells[r - 1][c - 2]); an empty text is a cell not written.
using IndicatorCells = std::array<std::array<QString, 7>, 10>;

// The indicators from the fee sums and the execution rows: fees receivable
// and collected (rows 1..3) and arrears (rows 5..7) with their subtotals
// (rows 4 and 8) and previous-month rates, and the execution of main
// business cost (row 9, subject "6401.11") and total profit (row 10,
// "9000") from the rows (the last row of the subject counts).
IndicatorCells indicatorCells(const FeeSums &sums, const std::vector<ExecutionRow> &rows);

}  // namespace budget
