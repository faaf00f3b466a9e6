/*
 * Computes the plan, execution and running balance cells of the status grid and the bar chart of
 * one row. statusRows applies the month rule to each line, then computeFormulaLines replaces the
 * months of formula and extraction lines with the evaluator's results and rebuilds their balances.
 * Balances and year cells are derived by fillBalances alone, so it has to run again after any
 * month cell changes. chartColumns works from finished cells.
 */
#include "budget/BudgetStatusCalc.h"

#include "budget/ExecutionTableCalc.h"
#include "platform/script/FormulaRows.h"

#include <algorithm>

namespace budget {

// The amounts are added first and the sum is rounded once. An unknown source returns two missing
// values, which statusRows turns into empty cells that count as zero.
MonthCells monthCells(const PlanLineFigures &l, int month) {
    const size_t m = size_t(month - 1);
    const Money planned = l.planned[m], adjusted = l.adjusted[m], income = l.income[m], staff = l.personnel[m],
                spent = l.spent[m], material = l.material[m];
    if (l.source == kOnBehalfLine)
        return {toCents(planned + adjusted + income), toCents(staff + spent + material)};
    if (l.source == kIncomeLine)
        return {toCents(planned + adjusted), toCents(income - spent - staff - material)};
    if (l.source == kExpenseLine)
        return {toCents(planned + adjusted), toCents(spent + staff - income + material)};
    return {};
}

// Failure is tested first, so a failed cell shows the error mark whatever its value or empty flag
// says.
QString StatusCell::text() const {
    if (failed)
        return script::kFormulaErrorMark;
    return empty ? QString() : value.toPlain();
}

// Plans of 100 and 50 with executions of 40 and 70 give balances of 60 and then 40, and a year of
// 150, 110 and 40 if the other months are zero. The two failure flags stay set once raised, so a
// plan that fails in March spoils the balances from March on and the year's plan and balance, but
// not the year's execution.
void fillBalances(StatusCells &cells) {
    Money balance, yearPlan, yearExecuted;
    bool planFailed = false, executedFailed = false;
    for (int k = 1; k <= 12; ++k) {
        const StatusCell &plan = cellOf(cells, k, kPlanCell), &executed = cellOf(cells, k, kExecutedCell);
        planFailed = planFailed || plan.failed;
        executedFailed = executedFailed || executed.failed;
        if (!plan.failed)
            yearPlan += plan.value;
        if (!executed.failed)
            yearExecuted += executed.value;
        balance += plan.value - executed.value;
        cellOf(cells, k, kBalanceCell) = StatusCell{balance, false, planFailed || executedFailed};
    }
    cellOf(cells, 0, kPlanCell) = StatusCell{yearPlan, false, planFailed};
    cellOf(cells, 0, kExecutedCell) = StatusCell{yearExecuted, false, executedFailed};
    cellOf(cells, 0, kBalanceCell) = StatusCell{balance, false, planFailed || executedFailed};
}

std::vector<StatusRow> statusRows(const std::vector<PlanLineFigures> &lines) {
    std::vector<StatusRow> rows;
    rows.reserve(lines.size());
    for (const PlanLineFigures &l : lines) {
        StatusRow r;
        // Fills only the LineHeading part of the row; the other members are set below.
        static_cast<LineHeading &>(r) = LineHeading::of(l);
        r.extraction = l.extraction;
        r.share = l.extractionShare;
        for (int k = 1; k <= 12; ++k) {
            const MonthCells m = monthCells(l, k);
            cellOf(r.cells, k, kPlanCell) = StatusCell{m.plan.value_or(Money()), !m.plan, false};
            cellOf(r.cells, k, kExecutedCell) = StatusCell{m.executed.value_or(Money()), !m.executed, false};
        }
        fillBalances(r.cells);
        rows.push_back(std::move(r));
    }
    // Runs after all rows exist, because a formula may name a line further down.
    computeFormulaLines(rows);
    return rows;
}

namespace {

// What the evaluator reads of a line for one kind: a line with both
// computes its plan as the share of the line it extracts from, its
// execution by its formula.
script::NumberedLine numberedLineOf(const StatusRow &r, int which) {
    // Blanking the formula for the plan pass leaves the extraction as the only rule for a line
    // that has both.
    const bool sharedPlan = which == kPlanCell && r.isExtractionLine();
    std::vector<Money> figures(12);
    for (int k = 1; k <= 12; ++k)
        figures[size_t(k - 1)] = cellOf(r.cells, k, which).value;
    return {r.seq, {sharedPlan ? QString() : r.formula, r.extraction, script::rationalOf(r.share)}, std::move(figures)};
}

// The months of one kind of every line. "RE", "R0E" and a number no line
// carries are references to no line: counting them 0 would hide a slip in
// the plan.
std::vector<std::vector<script::CellResult>> evaluateKind(const std::vector<StatusRow> &rows, int which) {
    std::vector<script::NumberedLine> lines;
    lines.reserve(rows.size());
    for (const StatusRow &r : rows)
        lines.push_back(numberedLineOf(r, which));
    return script::evaluateNumberedLines(std::move(lines), 12);
}

// Keeps the first reason. Plans are evaluated before executions, so a plan's error wins over one
// from the execution.
void noteError(StatusRow &r, const QString &why) {
    if (r.error.isEmpty())
        r.error = why;
}

}  // namespace

void computeFormulaLines(std::vector<StatusRow> &rows) {
    if (std::all_of(rows.begin(), rows.end(), [](const StatusRow &r) { return r.isOrdinary(); }))
        return;
    // Plan and execution are evaluated in separate passes, each reading only cells of its own
    // kind. Ordinary lines take part as sources but aren't overwritten.
    for (int which : {kPlanCell, kExecutedCell}) {
        const auto results = evaluateKind(rows, which);
        for (size_t i = 0; i < rows.size(); ++i) {
            StatusRow &r = rows[i];
            if (r.isOrdinary())
                continue;
            for (int k = 1; k <= 12; ++k) {
                const script::CellResult &c = results[i][size_t(k - 1)];
                cellOf(r.cells, k, which) = StatusCell{c.value, false, !c.ok()};
                if (!c.ok())
                    noteError(r, c.error->description);
            }
        }
    }
    // The balances statusRows made for these lines came from their figures before evaluation, so
    // they are computed anew.
    for (StatusRow &r : rows)
        if (!r.isOrdinary())
            fillBalances(r.cells);
}

namespace {

// part ÷ whole as a percentage with `decimals` places, halves away from
// zero, at least one digit before the point.
QString percentOf(Money part, Money whole, int decimals) {
    // Works on doubled integers to round halves without floating point; 128 bits hold the product.
    // For 2 of 3 with one decimal: 2 * 1000 * 2 / 3 = 1333, (1333 + 1) / 2 = 667, shown as
    // "66.7%". The whole must not be zero.
    __int128 scale = 100;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const __int128 num = static_cast<__int128>(part.units()) * scale * 2;
    __int128 q = num / whole.units();
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    const bool negative = q < 0;
    // The sign is taken off after rounding, so the remainder is a plain digit group and a tiny
    // negative share reads "0.0%" without a minus.
    if (negative)
        q = -q;
    __int128 unit = scale / 100;
    const qint64 whole_ = qint64(q / unit), frac = qint64(q % unit);
    QString text = QString::number(whole_);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + text + QLatin1Char('%');
}

// Same rounding as percentOf: 50 against a largest of 200 gives 1065, then 533 twips.
int heightOf(Money value, Money largest) {
    if (largest.isZero())
        return 0;
    const __int128 num = static_cast<__int128>(value.units()) * kChartFullHeight * 2;
    __int128 q = num / largest.units();
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    return int(q);
}

Money valueShown(const StatusCell &c) { return c.failed || c.empty ? Money() : c.value; }

}  // namespace

std::array<ChartColumn, 13> chartColumns(const StatusCells &cells) {
    Money largest;
    // The year's cells are included, so the months are drawn to the same scale as the year's
    // totals.
    for (int k = 0; k <= 12; ++k)
        for (int which : {kPlanCell, kExecutedCell}) {
            Money v = valueShown(cellOf(cells, k, which));
            if (v < Money())
                v = -v;
            largest = std::max(largest, v);
        }
    std::array<ChartColumn, 13> out;
    for (int k = 0; k <= 12; ++k) {
        const Money plan = valueShown(cellOf(cells, k, kPlanCell));
        const Money executed = valueShown(cellOf(cells, k, kExecutedCell));
        ChartColumn &c = out[size_t(k)];
        c.planHeight = heightOf(plan, largest);
        c.executedHeight = heightOf(executed, largest);
        c.planLabel = toCents(Money::fromUnits(plan.units() / 10000)).toPlain();
        c.executedLabel = toCents(Money::fromUnits(executed.units() / 10000)).toPlain();
        // This test also keeps percentOf from dividing by zero; failed and empty plans count as
        // zero and show "-" too.
        c.rate = plan.isZero() ? QStringLiteral("-") : percentOf(executed, plan, 1);
        c.rateTip = plan.isZero() ? QStringLiteral("-") : percentOf(executed, plan, 4);
    }
    return out;
}

}  // namespace budget
