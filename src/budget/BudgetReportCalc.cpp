#include "budget/BudgetReportCalc.h"

#include "budget/ExecutionTableCalc.h"
#include "platform/script/FormulaRows.h"

#include <QRegularExpression>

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
    if (month < 1 || month > 12)
        return c;
    Money cumBudget, cumActual;
    for (int m = 0; m < month; ++m) {
        cumBudget += budgetOf(m);
        cumActual += actualOf(m);
    }
    c.cumBudget = toCents(cumBudget);
    c.monthBudget = toCents(budgetOf(month - 1));
    c.cumActual = toCents(cumActual);
    c.monthActual = toCents(actualOf(month - 1));
    return c;
}

}  // namespace

CalculatorCells 支出预算列表(const PlanLineFigures &l, int month) {
    return cellsOf(
        month, [&](int m) { return l.planned[m] + l.adjusted[m]; },
        [&](int m) { return l.spent[m] + l.personnel[m] - l.income[m]; });
}

CalculatorCells 收入预算列表(const PlanLineFigures &l, int month) {
    return cellsOf(
        month, [&](int m) { return l.planned[m] + l.adjusted[m]; },
        [&](int m) { return l.income[m] - l.spent[m] - l.personnel[m]; });
}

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
    if (whole.isZero())
        return QStringLiteral("0.00%");
    // The rate always shows a digit before the point ("0.40%", "-0.40%").
    QString text = percentText(part, whole);
    const int point = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.at(point) == QLatin1Char('.'))
        text.insert(point, QLatin1Char('0'));
    return text;
}

namespace {

// A reference to line 0 names no line: it counts 0.
const QRegularExpression &rowZero() {
    static const QRegularExpression re(QStringLiteral("R0+E"));
    return re;
}

ReportRow rowOf(const PlanLineFigures &line, int month) {
    ReportRow r;
    r.seq = line.seq;
    r.subject = line.subject;
    r.name = indentedName(line.subject, line.subjectName);
    r.extraction = line.extraction.trimmed();
    r.share = line.extractionShare.toShortText();
    r.formula = line.formula.trimmed();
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
    if (!whole.ok())
        return whole.error;
    if (!part.ok())
        return part.error;
    return reportRateText(part.value, whole.value);
}

// Place n - 1 of the evaluator's list is the row whose 序 is n; a row whose
// 序 an earlier row already holds, or that carries none, goes after the
// last place, where no reference reaches it.
std::vector<size_t> placesBySeq(const std::vector<ReportRow> &rows, size_t &places) {
    int highest = 0;
    for (const ReportRow &r : rows)
        highest = std::max(highest, r.seq);
    // A 序 far beyond the number of lines is never named by a formula worth
    // a place of its own; it keeps the list bounded.
    highest = std::min<int>(highest, int(rows.size()) * 4 + 1000);
    std::vector<bool> taken(size_t(highest), false);
    std::vector<size_t> placeOf(rows.size());
    places = size_t(highest);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int seq = rows[i].seq;
        if (seq > 0 && seq <= highest && !taken[size_t(seq - 1)]) {
            taken[size_t(seq - 1)] = true;
            placeOf[i] = size_t(seq - 1);
        } else {
            placeOf[i] = places++;
        }
    }
    return placeOf;
}

}  // namespace

void resolveReportRows(std::vector<ReportRow> &rows) {
    const bool any = std::any_of(rows.begin(), rows.end(),
                                 [](const ReportRow &r) { return r.isFormulaRow() || r.isExtractionRow(); });
    if (!any)
        return;
    size_t places = 0;
    const std::vector<size_t> placeOf = placesBySeq(rows, places);
    std::vector<script::ListRow> list(places);
    std::vector<std::vector<Money>> figures(places, std::vector<Money>(kAmountColumns));
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow &r = rows[i];
        script::ListRow &entry = list[placeOf[i]];
        if (r.isFormulaRow()) {
            entry.formula = QString(r.formula).replace(rowZero(), QStringLiteral("(0)"));
        } else if (r.isExtractionRow() && !rowZero().match(r.extraction).hasMatch()) {
            entry.extraction = r.extraction;
            entry.share = script::decimalOf(Money::parse(r.share).value_or(Money()));
        }
        for (int c = 0; c < kAmountColumns; ++c)
            figures[placeOf[i]][size_t(c)] = r.amounts[size_t(c)].value;
    }
    const auto results = script::evaluateRows(list, figures, kAmountColumns);
    for (size_t i = 0; i < rows.size(); ++i) {
        ReportRow &r = rows[i];
        if (!r.isFormulaRow() && !r.isExtractionRow())
            continue;
        const bool zeroShare = !r.isFormulaRow() && rowZero().match(r.extraction).hasMatch();
        for (int c = 0; c < kAmountColumns; ++c) {
            const script::CellResult &cell = results[placeOf[i]][size_t(c)];
            ReportCell &out = r.amounts[size_t(c)];
            out.empty = false;
            out.value = zeroShare ? Money() : cell.value;
            out.error = cell.ok() || zeroShare ? QString() : cell.text();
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
