#pragma once
#include "budget/ExecutionTableCalc.h"
#include "budget/PlanLineFigures.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The figures of the budget execution status grid: for the year and each
// month a plan, an execution and the balance carried from January, per plan
// line. Every cell is kept at the two decimals it shows, and balances and
// year cells add the cells as shown.
namespace budget {

// A month's plan and execution of an ordinary line; none for a line whose
// 数据来源 is none of the three kinds (compared exactly, blanks included).
struct MonthCells {
    std::optional<Money> plan;
    std::optional<Money> executed;
};
// By 数据来源, with the month's planned amount M, adjustment A, income I,
// personnel P, reimbursements X and material W:
//   代收代付: plan M + A + I, execution P + X + W;
//   收入预算: plan M + A,     execution I − X − P − W;
//   支出预算: plan M + A,     execution X + P − I + W.
// `month` is 1..12; both cells are rounded to the cent.
MonthCells monthCells(const PlanLineFigures &line, int month);

// One value cell: a rounded amount, empty (not written), or in error.
struct StatusCell {
    Money value;
    bool empty = false;
    bool failed = false;
    QString text() const;
};

// Cells of the year (k = 0) and month k (1..12): plan, execution, balance.
using StatusCells = std::array<StatusCell, 39>;
inline constexpr int kPlanCell = 0, kExecutedCell = 1, kBalanceCell = 2;
inline StatusCell &cellOf(StatusCells &cells, int k, int which) { return cells[size_t(3 * k + which)]; }
inline const StatusCell &cellOf(const StatusCells &cells, int k, int which) { return cells[size_t(3 * k + which)]; }

// Balances after each month and the year cells from the twelve months'
// plan and execution cells: an empty cell counts 0; a failed plan or
// execution cell fails that month's balance, every later balance and the
// year cells of its kind.
void fillBalances(StatusCells &cells);

// One line of the status grid (its seq 0 when its 序 is empty).
struct StatusRow : LineHeading {
    QString extraction;       // 数据代号
    Money share;              // 提取比例
    StatusCells cells{};
    QString error;            // why some cells failed; empty when none did

    bool isFormulaLine() const { return !formula.isEmpty(); }
    bool isExtractionLine() const { return !extraction.isEmpty(); }
    bool isOrdinary() const { return !isFormulaLine() && !isExtractionLine(); }
};

// The grid's rows: ordinary lines by the month rule, formula and extraction
// lines computed from them (computeFormulaLines).
std::vector<StatusRow> statusRows(const std::vector<PlanLineFigures> &lines);

// Computes every formula and extraction line's months afresh. "RnE" names
// the line whose 序 is n and stands for what that line shows: its plan from
// its extraction when it has a 数据代号, its execution from its formula when
// it has one. A line naming no line, "RE", a text that does not parse, a
// loop or a division by zero fails the cells concerned (a division by zero
// only that month's cell); the other lines are computed all the same.
void computeFormulaLines(std::vector<StatusRow> &rows);

// The execution chart of one row: for the year (k = 0) and each month a
// plan and an execution bar, scaled so that the largest of the 26 figures
// (in magnitude) stands 2130 twips high; heights of negative figures are
// negative (downwards). All figures zero: every height is 0.
struct ChartColumn {
    int planHeight = 0;      // twips
    int executedHeight = 0;  // twips
    QString planLabel;       // plan ÷ 10000, "#0.00"
    QString executedLabel;   // execution ÷ 10000, "#0.00"
    QString rate;            // execution ÷ plan "#0.0%", "-" for a zero plan
    QString rateTip;         // the same to "#0.0000%"
};
inline constexpr int kChartFullHeight = 2130;
std::array<ChartColumn, 13> chartColumns(const StatusCells &cells);

}  // namespace budget
