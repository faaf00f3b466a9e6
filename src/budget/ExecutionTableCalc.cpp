/*
 * Turns plan lines and fee sums into rounded figures and cell texts, without reaching for the
 * database or a widget. executionRows builds the rows, resolveFormulaRows then overwrites the
 * actual of the formula rows in place, and indicatorCells comes last because two of its rows read
 * those actuals. Amounts are brought to the cent before rates and subtotals are taken from them.
 */
#include "budget/ExecutionTableCalc.h"

#include "platform/script/FormulaRows.h"

#include <algorithm>

namespace budget {

// An expense line planned at 100 a month, with 10 adjusted in March and January at 90 spent, 20
// personnel and 5 income, gives for month 1 an annual budget of 1210, a cumulative budget of 100
// and an actual of 105.
LineFigures lineFigures(const PlanLineFigures &line, int month) {
    const bool onBehalf = line.source == kOnBehalfLine;
    MonthAmounts budgetOf{};
    LineFigures f;
    for (int m = 0; m < 12; ++m) {
        budgetOf[m] = line.planned[m] + line.adjusted[m];
        if (onBehalf)
            budgetOf[m] += line.income[m];
        f.annual += budgetOf[m];
    }
    const bool known = onBehalf || line.source == kIncomeLine || line.source == kExpenseLine;
    if (!known)
        return f;
    // The second bound keeps a month above 12 inside the arrays; a month of 0 or less leaves both
    // cumulative figures at zero.
    for (int m = 0; m < month && m < 12; ++m) {
        f.cumBudget += budgetOf[m];
        if (onBehalf)
            f.cumActual += line.personnel[m] + line.spent[m];
        else if (line.source == kIncomeLine)
            f.cumActual += line.income[m] - line.spent[m] - line.personnel[m];
        else
            f.cumActual += line.personnel[m] + line.spent[m] - line.income[m];
    }
    return f;
}

Money toCents(Money m) {
    // A cent is 100 units. 12350 units become 124 cents and -12350 become -124, because the 50 is
    // added away from zero and the division truncates.
    const int64_t u = m.units();
    const int64_t cents = u >= 0 ? (u + 50) / 100 : (u - 50) / 100;
    return Money::fromUnits(cents * 100);
}

QString percentText(Money part, Money whole) {
    // Hundredths of a per cent, rounded half away from zero; wide enough for
    // any two amounts.
    const __int128 num = static_cast<__int128>(part.units()) * 10000 * 2;
    const __int128 den = whole.units();
    // The numerator carries an extra factor of 2, so q is twice the result, truncated, and halving
    // it after a step of 1 away from zero rounds correctly. For 2 ÷ 3 it is 13333, then 6667,
    // shown as "66.67%".
    __int128 q = num / den;
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    const bool negative = q < 0;
    if (negative)
        q = -q;
    // The digits are peeled off by hand from the 128-bit value. A whole part of zero runs the loop
    // no times, which is why 0.004 starts with the point.
    QString whole128;
    for (__int128 w = q / 100; w > 0; w /= 10)
        whole128.prepend(QChar(u'0' + int(w % 10)));
    const int frac = int(q % 100);
    return (negative ? QStringLiteral("-") : QString()) + whole128 + QLatin1Char('.') +
           QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0')) + QLatin1Char('%');
}

QString rateText(Money cumBudget, Money cumActual) {
    if (!cumBudget.isZero())
        return percentText(cumActual, cumBudget);
    return cumActual.isZero() ? QStringLiteral("-") : QStringLiteral("额外");
}

QString indentedName(const QString &subject, const QString &name) {
    // The dot counts as a character: "6401.11" has seven and gets three blanks, "9000" gets none.
    const int extra = int(subject.size()) - 4;
    return QString(extra > 0 ? extra : 0, QLatin1Char(' ')) + name.trimmed();
}

LineHeading LineHeading::of(const PlanLineFigures &l) {
    return {l.seq, l.subject, indentedName(l.subject, l.subjectName), l.formula};
}

QString ExecutionRow::rateText() const {
    // A row whose formula failed has no actual to weigh.
    if (!error.isEmpty())
        return QStringLiteral("-");
    // The namespace must be spelled out, as the plain name would find this member, which takes no
    // arguments.
    return budget::rateText(figures.cumBudget, figures.cumActual);
}

std::vector<ExecutionRow> executionRows(const std::vector<PlanLineFigures> &lines, int month) {
    std::vector<ExecutionRow> rows;
    rows.reserve(lines.size());
    for (const PlanLineFigures &l : lines) {
        ExecutionRow r;
        // Assigns just the base part of the row; the figures and the error texts are not touched.
        static_cast<LineHeading &>(r) = LineHeading::of(l);
        const LineFigures f = lineFigures(l, month);
        // Totals are rounded, not months: three months of 0.004 add up to 0.012 and show 0.01,
        // where rounding each month first would give 0.
        r.figures = {toCents(f.annual), toCents(f.cumBudget), toCents(f.cumActual)};
        rows.push_back(std::move(r));
    }
    return rows;
}

void resolveFormulaRows(std::vector<ExecutionRow> &rows) {
    if (std::none_of(rows.begin(), rows.end(), [](const ExecutionRow &r) { return r.isFormulaRow(); }))
        return;
    std::vector<script::NumberedLine> lines;
    lines.reserve(rows.size());
    // Plain rows go in as well, since formulas refer to their actuals.
    for (const ExecutionRow &r : rows)
        lines.push_back({r.seq, {r.formula, {}, 100}, {r.figures.cumActual}});
    // The table's header is row 0: "R0E", "RE" and numbers no line carries
    // read 0 here.
    const auto results = script::evaluateNumberedLines(std::move(lines), 1, {.zeroReadsZero = true, .gapReadsZero = true});
    for (size_t i = 0; i < rows.size(); ++i) {
        ExecutionRow &r = rows[i];
        if (!r.isFormulaRow())
            continue;
        // Results are read by position, so lines must hold one entry for each row in the same
        // order; index 0 is the single value column passed in.
        const script::CellResult &cell = results[i][0];
        // The value is stored for a failed formula too, so code that reads the actual has to look
        // at error first, as rateText and budgetIndicator do.
        r.figures.cumActual = cell.value;
        r.error = cell.ok() ? QString() : cell.text();
        r.errorDescription = cell.ok() ? QString() : cell.error->description;
    }
}

namespace {

// A sum's cell: "0" for a NULL sum, "#.00" otherwise, nothing when no
// charge counted.
struct Cell {
    QString text;
    Money value;
};
// Both cases without an amount leave the value at zero, so they add nothing to a subtotal and
// suppress the rate.
Cell cellOf(const FeeSum &s) {
    if (!s.counted)
        return {};
    if (!s.amount)
        return {QStringLiteral("0"), Money()};
    const Money v = toCents(*s.amount);
    return {v.toHashDot(), v};
}

void setCell(IndicatorCells &cells, int row, int col, const QString &text) { cells[row - 1][col - 2] = text; }

// Fills a group of three fee rows from `first`: columns 2, 3, 7, 8, the
// subtotal row under it and the previous-month rates.
void feeGroup(IndicatorCells &cells, int first, const FeeSumsByType &target, const FeeSumsByType &done,
              const FeeSumsByType &lastTarget, const FeeSumsByType &lastDone) {
    Money targetTotal, doneTotal;
    for (int t = 0; t < kFeeTypes; ++t) {
        const int row = first + t;
        const Cell c2 = cellOf(target[t]), c3 = cellOf(done[t]), c7 = cellOf(lastTarget[t]), c8 = cellOf(lastDone[t]);
        setCell(cells, row, 2, c2.text);
        setCell(cells, row, 3, c3.text);
        setCell(cells, row, 7, c7.text);
        setCell(cells, row, 8, c8.text);
        // Subtotals add the rounded cell values, so they agree with the fee rows printed above
        // them.
        targetTotal += c2.value;
        doneTotal += c3.value;
        // A zero target cannot be divided by, and with nothing collected the rate cell stays empty
        // instead of reading ".00%".
        if (!c7.value.isZero() && !c8.value.isZero())
            setCell(cells, row, 5, percentText(c8.value, c7.value));
    }
    // The subtotal shows as the fee rows above it do.
    setCell(cells, first + kFeeTypes, 2, targetTotal.toHashDot());
    setCell(cells, first + kFeeTypes, 3, doneTotal.toHashDot());
}

// Rows 9 and 10: the cumulative budget and actual of the subject's row.
void budgetIndicator(IndicatorCells &cells, int row, const QString &subject, const std::vector<ExecutionRow> &rows) {
    const ExecutionRow *found = nullptr;
    // There is no break, so a later row of the same subject replaces an earlier one.
    for (const ExecutionRow &r : rows)
        if (r.subject.trimmed() == subject)
            found = &r;
    // Without a row for the subject all three cells stay empty.
    if (!found)
        return;
    setCell(cells, row, 2, found->cumBudgetText());
    setCell(cells, row, 3, found->cumActualText());
    const Money budget = found->figures.cumBudget;
    // A failed formula counts as zero here, which leaves the rate empty while column 3 still
    // carries the error mark.
    const Money actual = found->error.isEmpty() ? found->figures.cumActual : Money();
    if (!budget.isZero() && !actual.isZero())
        setCell(cells, row, 4, percentText(actual, budget));
}

}  // namespace

IndicatorCells indicatorCells(const FeeSums &sums, const std::vector<ExecutionRow> &rows) {
    IndicatorCells cells;
    feeGroup(cells, 1, sums.receivable, sums.collected, sums.receivableLastMonth, sums.collectedLastMonth);
    // The arrears brought in stand in column 7 too: the base of their
    // previous-month rate.
    feeGroup(cells, 5, sums.arrears, sums.arrearsCollected, sums.arrears, sums.arrearsCollectedLastMonth);
    budgetIndicator(cells, 9, QStringLiteral("6401.11"), rows);
    budgetIndicator(cells, 10, QStringLiteral("9000"), rows);
    return cells;
}

}  // namespace budget
