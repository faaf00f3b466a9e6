/*
 * Turns the monthly figures of plan lines into the rows of the execution report. reportRows first
 * fills each row through its line's calculator, then lets resolveReportRows replace the cells of
 * formula and extraction rows, and takes the rates last because they read the resolved cells.
 * Amounts are rounded to cents before differences are formed, and a cell's error mark is carried
 * on into the rate that uses it.
 */
#include "budget/BudgetReportCalc.h"

#include "budget/ExecutionTableCalc.h"
#include "platform/script/FormulaRows.h"

#include <algorithm>

namespace budget {

namespace {

// What the three calculators share: a month's budget and actual by the
// line's rule, summed over the year and up to the month.
template <typename BudgetOf, typename ActualOf>
CalculatorCells cellsOf(int month, BudgetOf budgetOf, ActualOf actualOf) {
    CalculatorCells c;
    for (int m = 0; m < 12; ++m)
        c.annual += budgetOf(m);
    c.annual = toCents(c.annual);
    // Outside 1 to 12 the four optional cells stay unset, and the month - 1 index below is never
    // reached.
    if (month < 1 || month > 12)
        return c;
    Money cumBudget, cumActual;
    // Months count from 0 here: for month 3 the sums take indexes 0 to 2, and the month's own
    // cells take index 2.
    for (int m = 0; m < month; ++m) {
        cumBudget += budgetOf(m);
        cumActual += actualOf(m);
    }
    // The sum is rounded once, after adding: three months of 0.004 give 0.01, where rounding each
    // month first would give 0.00. A cumulative cell can therefore differ from the sum of the
    // monthly cells shown.
    c.cumBudget = toCents(cumBudget);
    c.monthBudget = toCents(budgetOf(month - 1));
    c.cumActual = toCents(cumActual);
    c.monthActual = toCents(actualOf(month - 1));
    return c;
}

}  // namespace

// Income lowers the actual amount: 100 spent, 20 personnel and 30 income give 90.
CalculatorCells 支出预算列表(const PlanLineFigures &l, int month) {
    return cellsOf(
        month, [&](int m) { return l.planned[m] + l.adjusted[m]; },
        [&](int m) { return l.spent[m] + l.personnel[m] - l.income[m]; });
}

// The actual amount is the expense rule with its sign turned: the same 100, 20 and 30 give -90.
CalculatorCells 收入预算列表(const PlanLineFigures &l, int month) {
    return cellsOf(
        month, [&](int m) { return l.planned[m] + l.adjusted[m]; },
        [&](int m) { return l.income[m] - l.spent[m] - l.personnel[m]; });
}

// Income raises the budget instead of lowering the actual amount: with 50 planned and no
// adjustment, the same figures give a budget of 80 against 120.
CalculatorCells 代收代付列表(const PlanLineFigures &l, int month) {
    return cellsOf(
        month, [&](int m) { return l.planned[m] + l.adjusted[m] + l.income[m]; },
        [&](int m) { return l.spent[m] + l.personnel[m]; });
}

LineCalculator calculatorOf(const QString &source) {
    if (source == kOnBehalfLine)
        return &代收代付列表;
    if (source == kIncomeLine)
        return &收入预算列表;
    if (source == kExpenseLine)
        return &支出预算列表;
    return nullptr;
}

QString ReportCell::text() const {
    if (!error.isEmpty())
        return error;
    return empty ? QString() : value.toPlain();
}

QString reportRateText(Money part, Money whole) {
    // Answered before any division, so a zero whole gives this text even when the part is not
    // zero.
    if (whole.isZero())
        return QStringLiteral("0.00%");
    // The rate always shows a digit before the point ("0.40%", "-0.40%").
    QString text = percentText(part, whole);
    // Steps over a minus sign, so "-.40%" becomes "-0.40%"; "12.50%" already has a digit there and
    // is left alone.
    const int point = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.at(point) == QLatin1Char('.'))
        text.insert(point, QLatin1Char('0'));
    return text;
}

namespace {

ReportRow rowOf(const PlanLineFigures &line, int month) {
    ReportRow r;
    r.seq = line.seq;
    r.subject = line.subject;
    r.name = indentedName(line.subject, line.subjectName);
    r.extraction = line.extraction.trimmed();
    r.share = line.extractionShare.toShortText();
    r.formula = line.formula.trimmed();
    // Cells start out empty with a value of zero, and put() clears the mark only where the
    // calculator gave an amount.
    for (ReportCell &c : r.amounts)
        c.empty = true;
    if (const LineCalculator calc = calculatorOf(line.source)) {
        const CalculatorCells cells = calc(line, month);
        const auto put = [&r](AmountColumn col, const std::optional<Money> &v) {
            if (v)
                r.amounts[col] = {*v, false, {}};
        };
        put(Annual, cells.annual);
        put(CumBudget, cells.cumBudget);
        put(MonthBudget, cells.monthBudget);
        put(CumActual, cells.cumActual);
        put(MonthActual, cells.monthActual);
    }
    // Empty cells count 0, so a line without a calculator shows 0.00 here.
    r.amounts[CumDifference] = {r.amounts[CumBudget].value - r.amounts[CumActual].value, false, {}};
    r.amounts[MonthDifference] = {r.amounts[MonthBudget].value - r.amounts[MonthActual].value, false, {}};
    return r;
}

QString rateOf(const ReportCell &part, const ReportCell &whole) {
    // The budget's error goes first, so when both cells failed the rate shows the budget's mark.
    if (!whole.ok())
        return whole.error;
    if (!part.ok())
        return part.error;
    return reportRateText(part.value, whole.value);
}

}  // namespace

void resolveReportRows(std::vector<ReportRow> &rows) {
    const bool any = std::any_of(rows.begin(), rows.end(),
                                 [](const ReportRow &r) { return r.isFormulaRow() || r.isExtractionRow(); });
    if (!any)
        return;
    std::vector<script::NumberedLine> lines;
    lines.reserve(rows.size());
    for (const ReportRow &r : rows) {
        // A share that cannot be read as an amount counts as zero.
        const Money share = Money::parse(r.share).value_or(Money());
        std::vector<Money> figures(kAmountColumns);
        for (int c = 0; c < kAmountColumns; ++c)
            figures[size_t(c)] = r.amounts[size_t(c)].value;
        lines.push_back({r.seq, {r.formula, r.extraction, script::rationalOf(share)}, std::move(figures)});
    }
    // An extraction line counts at the cents it shows, as the report shows it
    // before any formula reads it.
    const auto results = script::evaluateNumberedLines(std::move(lines), kAmountColumns,
                                                       {.zeroReadsZero = true, .extractionsAtCents = true});
    // Results are read by the row's own index, so the lines must be handed over in row order, none
    // left out.
    for (size_t i = 0; i < rows.size(); ++i) {
        ReportRow &r = rows[i];
        if (!r.isFormulaRow() && !r.isExtractionRow())
            continue;
        // The difference columns are replaced too: a formula row's difference is the formula
        // applied to that column, not its own budget less its own actual.
        for (int c = 0; c < kAmountColumns; ++c) {
            const script::CellResult &cell = results[i][size_t(c)];
            ReportCell &out = r.amounts[size_t(c)];
            out.empty = false;
            out.value = cell.value;
            out.error = cell.ok() ? QString() : cell.text();
            // Only the first failing column leaves its description; later failures in the row do
            // not replace it.
            if (!out.error.isEmpty() && r.errorDescription.isEmpty())
                r.errorDescription = cell.error->description;
        }
    }
}

std::vector<ReportRow> reportRows(const std::vector<PlanLineFigures> &lines, int month) {
    std::vector<ReportRow> rows;
    rows.reserve(lines.size());
    for (const PlanLineFigures &l : lines)
        rows.push_back(rowOf(l, month));
    resolveReportRows(rows);
    for (ReportRow &r : rows) {
        r.cumRate = rateOf(r.amounts[CumActual], r.amounts[CumBudget]);
        r.monthRate = rateOf(r.amounts[MonthActual], r.amounts[MonthBudget]);
    }
    return rows;
}

}  // namespace budget
