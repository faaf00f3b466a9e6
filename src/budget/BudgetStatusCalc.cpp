#include "budget/BudgetStatusCalc.h"

#include "budget/ExecutionTableCalc.h"
#include "platform/script/FormulaRows.h"

#include <QRegularExpression>
#include <algorithm>

namespace budget {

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

QString StatusCell::text() const {
    if (failed)
        return script::kFormulaErrorMark;
    return empty ? QString() : value.toPlain();
}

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
        r.seq = l.seq;
        r.subject = l.subject;
        r.name = indentedName(l.subject, l.subjectName);
        r.formula = l.formula;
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
    computeFormulaLines(rows);
    return rows;
}

namespace {

// Line numbers beyond this are never named by a formula (a plan holds a few
// hundred lines): their lines get no place of their own.
constexpr int kMostLines = 100000;

// "RE" names no line; the evaluator would count it 0, which hides a typing
// slip in a plan.
bool namesNoLine(const QString &formula) {
    static const QRegularExpression bare(QStringLiteral("R(?![0-9])"));
    return formula.contains(bare);
}
const QString kUnparsable = QStringLiteral("(");

// The lines placed for the evaluator: place n - 1 holds the line whose 序 is
// n (the first of the grid's order where two carry it); places no line
// holds are lines that do not exist.
struct Places {
    std::vector<script::ListRow> list;
    std::vector<int> placeOf;  // per row, -1 when it holds none
};

script::ListRow listRowOf(const StatusRow &r, bool forPlan) {
    script::ListRow lr;
    // A line with both computes its plan as the share of the line it
    // extracts from, its execution by its formula.
    lr.formula = (forPlan && r.isExtractionLine()) ? QString() : r.formula;
    if (!lr.formula.isEmpty() && namesNoLine(lr.formula))
        lr.formula = kUnparsable;
    lr.extraction = r.extraction;
    lr.share = script::decimalOf(r.share);
    return lr;
}

Places placesOf(const std::vector<StatusRow> &rows, bool forPlan) {
    int count = 0;
    for (const StatusRow &r : rows)
        if (r.seq > 0 && r.seq <= kMostLines)
            count = std::max(count, r.seq);
    Places p;
    // A place no line holds reads as a reference to no line.
    p.list.assign(size_t(count), script::ListRow{QStringLiteral("R0E"), QString(), 100});
    p.placeOf.assign(rows.size(), -1);
    std::vector<bool> taken(size_t(count), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        const StatusRow &r = rows[i];
        if (r.seq <= 0 || r.seq > count || taken[size_t(r.seq - 1)])
            continue;
        taken[size_t(r.seq - 1)] = true;
        p.placeOf[i] = r.seq - 1;
        p.list[size_t(r.seq - 1)] = listRowOf(r, forPlan);
    }
    return p;
}

// Figures of the twelve months of one kind (plan or execution) by place.
std::vector<std::vector<Money>> figuresOf(const std::vector<StatusRow> &rows, const Places &p, int which) {
    std::vector<std::vector<Money>> figures(p.list.size(), std::vector<Money>(12));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (p.placeOf[i] < 0)
            continue;
        for (int k = 1; k <= 12; ++k)
            figures[size_t(p.placeOf[i])][size_t(k - 1)] = cellOf(rows[i].cells, k, which).value;
    }
    return figures;
}

// The results of every computed row for one kind; a row without a place of
// its own is evaluated after the placed ones, where no reference reaches it.
std::vector<std::vector<script::CellResult>> evaluateKind(const std::vector<StatusRow> &rows, int which) {
    const bool forPlan = which == kPlanCell;
    const Places p = placesOf(rows, forPlan);
    const auto figures = figuresOf(rows, p, which);
    const auto placed = script::evaluateRows(p.list, figures, 12);
    std::vector<std::vector<script::CellResult>> out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].isOrdinary())
            continue;
        if (p.placeOf[i] >= 0) {
            out[i] = placed[size_t(p.placeOf[i])];
            continue;
        }
        std::vector<script::ListRow> list = p.list;
        list.push_back(listRowOf(rows[i], forPlan));
        auto extra = figures;
        extra.emplace_back(12);
        out[i] = script::evaluateRows(list, extra, 12).back();
    }
    return out;
}

void noteError(StatusRow &r, const QString &why) {
    if (r.error.isEmpty())
        r.error = why;
}

}  // namespace

void computeFormulaLines(std::vector<StatusRow> &rows) {
    if (std::all_of(rows.begin(), rows.end(), [](const StatusRow &r) { return r.isOrdinary(); }))
        return;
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
                    noteError(r, namesNoLine(r.formula) ? QStringLiteral("公式有误：引用RE未指明行") : c.error->description);
            }
        }
    }
    for (StatusRow &r : rows)
        if (!r.isOrdinary())
            fillBalances(r.cells);
}

namespace {

// part ÷ whole as a percentage with `decimals` places, halves away from
// zero, at least one digit before the point.
QString percentOf(Money part, Money whole, int decimals) {
    __int128 scale = 100;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const __int128 num = static_cast<__int128>(part.units()) * scale * 2;
    __int128 q = num / whole.units();
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    const bool negative = q < 0;
    if (negative)
        q = -q;
    __int128 unit = scale / 100;
    const qint64 whole_ = qint64(q / unit), frac = qint64(q % unit);
    QString text = QString::number(whole_);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + text + QLatin1Char('%');
}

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
        c.rate = plan.isZero() ? QStringLiteral("-") : percentOf(executed, plan, 1);
        c.rateTip = plan.isZero() ? QStringLiteral("-") : percentOf(executed, plan, 4);
    }
    return out;
}

}  // namespace budget
