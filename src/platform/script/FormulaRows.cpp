#include "platform/script/FormulaRows.h"

#include "platform/script/RowReferences.h"

#include <QRegularExpression>
#include <algorithm>

namespace script {

QString CellResult::text() const { return error ? kFormulaErrorMark : value.format(2, false); }

namespace {

FormulaError faultyReference(int row) {
    return {FormulaFault::FaultyReference, QStringLiteral("引用的行%1无法计算").arg(rowReferenceText(row))};
}

// What one row is computed from, settled once for all columns.
struct RowPlan {
    enum Kind { Figure, Formula, Extraction } kind = Figure;
    CompiledFormula formula;  // Formula
    int source = 0;           // Extraction: the row named
    Decimal share = 100;      // Extraction: the percentage taken
    std::vector<int> reads;   // rows of the list this row's value depends on
    std::optional<FormulaError> error;  // an error in every column
};

// An extraction reference is one reference alone: "R" + number + "E".
std::variant<int, FormulaError> extractionSource(const QString &reference) {
    const QString text = reference.trimmed();
    auto compiled = compileFormula(text);
    const auto *f = std::get_if<CompiledFormula>(&compiled);
    if (!f || f->steps.size() != 1 || f->steps.front().kind != FormulaStep::Reference)
        return FormulaError{FormulaFault::Syntax, QStringLiteral("提取对应行“%1”不正确").arg(text)};
    return f->steps.front().operand;
}

// Which row numbers name a row of the list: 1..count, less the places no
// row holds.
struct RowNames {
    int count = 0;
    const std::vector<bool> *unheld = nullptr;  // by place; none: every place is held
    // "RE" (and "R0E" where it is read so) names no row instead of counting 0.
    bool zeroNamesNoRow = false;

    bool names(int row) const {
        return row >= 1 && row <= count && !(unheld && (*unheld)[std::size_t(row) - 1]);
    }
};

FormulaError unnumberedReferenceError() {
    return {FormulaFault::MissingRow, QStringLiteral("公式有误：引用RE未指明行")};
}

std::optional<FormulaError> missingRowAmong(const std::vector<int> &reads, const RowNames &names) {
    for (int r : reads)
        if (!names.names(r))
            return missingRowError(r);
    return std::nullopt;
}

bool readsRowZero(const CompiledFormula &f) {
    return std::any_of(f.steps.begin(), f.steps.end(),
                       [](const FormulaStep &s) { return s.kind == FormulaStep::Reference && s.operand == 0; });
}

RowPlan planOf(const ListRow &row, const RowNames &names) {
    RowPlan plan;
    if (!row.formula.trimmed().isEmpty()) {
        plan.kind = RowPlan::Formula;
        auto compiled = compileFormula(row.formula);
        if (auto *e = std::get_if<FormulaError>(&compiled)) {
            plan.error = *e;
            return plan;
        }
        plan.formula = std::move(std::get<CompiledFormula>(compiled));
        if (names.zeroNamesNoRow && readsRowZero(plan.formula)) {
            plan.error = unnumberedReferenceError();
            return plan;
        }
        plan.reads = plan.formula.rows;
    } else if (!row.extraction.trimmed().isEmpty()) {
        plan.kind = RowPlan::Extraction;
        plan.share = row.share;
        auto source = extractionSource(row.extraction);
        if (auto *e = std::get_if<FormulaError>(&source)) {
            plan.error = *e;
            return plan;
        }
        plan.source = std::get<int>(source);
        if (plan.source == 0 && names.zeroNamesNoRow) {
            plan.error = unnumberedReferenceError();
            return plan;
        }
        if (plan.source != 0)  // "RE" takes a share of nothing: 0
            plan.reads = {plan.source};
    }
    if ((plan.error = missingRowAmong(plan.reads, names)))
        plan.reads.clear();
    return plan;
}

// The rows in an order in which every row comes after the rows it reads;
// rows on a loop, or reading one, are left out and given their error.
std::vector<int> computingOrder(std::vector<RowPlan> &plans) {
    const int n = int(plans.size());
    std::vector<int> waiting(std::size_t(n), 0);
    std::vector<std::vector<int>> readers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int r : plans[std::size_t(i)].reads) {
            ++waiting[std::size_t(i)];
            readers[std::size_t(r) - 1].push_back(i);
        }
    std::vector<int> order;
    order.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        if (waiting[std::size_t(i)] == 0)
            order.push_back(i);
    for (std::size_t next = 0; next < order.size(); ++next)
        for (int reader : readers[std::size_t(order[next])])
            if (--waiting[std::size_t(reader)] == 0)
                order.push_back(reader);
    if (int(order.size()) == n)
        return order;

    RowLinks links(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        links[std::size_t(i)] = plans[std::size_t(i)].reads;
    for (int i = 0; i < n; ++i) {
        if (waiting[std::size_t(i)] == 0)
            continue;
        RowPlan &plan = plans[std::size_t(i)];
        if (const std::vector<int> loop = loopThrough(i + 1, links); !loop.empty()) {
            plan.error = loopError(loop);
        } else {
            const auto blocked = std::find_if(plan.reads.begin(), plan.reads.end(),
                                              [&](int r) { return waiting[std::size_t(r) - 1] != 0; });
            plan.error = faultyReference(blocked != plan.reads.end() ? *blocked : plan.reads.front());
        }
    }
    return order;
}

std::vector<std::vector<CellResult>> evaluatePlans(std::vector<RowPlan> &plans,
                                                   const std::vector<std::vector<Money>> &figures, int columns) {
    const int n = int(plans.size());
    columns = std::max(columns, 0);
    const std::vector<int> order = computingOrder(plans);

    auto figureOf = [&](int row, int column) {
        if (std::size_t(row) >= figures.size())
            return Money();
        const std::vector<Money> &line = figures[std::size_t(row)];
        return std::size_t(column) < line.size() ? line[std::size_t(column)] : Money();
    };

    std::vector<std::vector<CellResult>> out(plans.size(), std::vector<CellResult>(std::size_t(columns)));
    for (int i = 0; i < n; ++i)
        if (plans[std::size_t(i)].error)
            for (CellResult &cell : out[std::size_t(i)])
                cell.error = plans[std::size_t(i)].error;

    // One column at a time: the exact values of the rows computed so far.
    std::vector<Decimal> exact(plans.size());
    std::vector<const FormulaError *> failed(plans.size());
    for (int c = 0; c < columns; ++c) {
        std::fill(failed.begin(), failed.end(), nullptr);
        for (int i = 0; i < n; ++i)
            if (plans[std::size_t(i)].error)
                failed[std::size_t(i)] = &*plans[std::size_t(i)].error;
        for (int i : order) {
            const RowPlan &plan = plans[std::size_t(i)];
            CellResult &cell = out[std::size_t(i)][std::size_t(c)];
            if (plan.error)
                continue;
            if (plan.kind == RowPlan::Figure) {
                cell.value = figureOf(i, c);
                exact[std::size_t(i)] = decimalOf(cell.value);
                continue;
            }
            auto valueOf = [&](int row) -> std::variant<Decimal, FormulaError> {
                if (failed[std::size_t(row) - 1])
                    return faultyReference(row);
                return exact[std::size_t(row) - 1];
            };
            std::variant<Decimal, FormulaError> v;
            if (plan.kind == RowPlan::Formula) {
                v = evaluateFormula(plan.formula, valueOf);
            } else if (plan.source == 0) {
                v = Decimal(0);
            } else {
                v = valueOf(plan.source);
                if (auto *d = std::get_if<Decimal>(&v))
                    *d = *d * plan.share / 100;
            }
            if (auto *d = std::get_if<Decimal>(&v)) {
                if (const std::optional<Money> rounded = roundedToCents(*d)) {
                    exact[std::size_t(i)] = *d;
                    cell.value = *rounded;
                    continue;
                }
                v = FormulaError{FormulaFault::Overflow, QStringLiteral("计算结果超出范围")};
            }
            cell.error = std::get<FormulaError>(v);
            failed[std::size_t(i)] = &*cell.error;
        }
    }
    return out;
}

}  // namespace

std::vector<std::vector<CellResult>> evaluateRows(const std::vector<ListRow> &rows,
                                                  const std::vector<std::vector<Money>> &figures, int columns) {
    const RowNames names{int(rows.size())};
    std::vector<RowPlan> plans;
    plans.reserve(rows.size());
    for (const ListRow &row : rows)
        plans.push_back(planOf(row, names));
    return evaluatePlans(plans, figures, columns);
}

int highestPlacedNumber(std::size_t lines) {
    return int(std::min<std::size_t>(lines, 1000000) * 4 + 1000);
}

std::vector<std::vector<CellResult>> evaluateNumberedLines(std::vector<NumberedLine> lines, int columns,
                                                           NumberRules rules) {
    const int limit = highestPlacedNumber(lines.size());
    int highest = 0;
    for (const NumberedLine &l : lines)
        if (l.seq <= limit)
            highest = std::max(highest, l.seq);

    // Place n - 1 holds the line numbered n; the lines without a place of
    // their own follow after the last, beyond every number.
    std::vector<bool> unheld(std::size_t(highest), true);
    std::vector<std::size_t> placeOf(lines.size());
    std::size_t places = std::size_t(highest);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int seq = lines[i].seq;
        if (seq >= 1 && seq <= highest && unheld[std::size_t(seq) - 1]) {
            unheld[std::size_t(seq) - 1] = false;
            placeOf[i] = std::size_t(seq) - 1;
        } else {
            placeOf[i] = places++;
        }
    }

    // With gaps read as 0, an unheld place is a line of no figures.
    const RowNames names{highest, rules.gapReadsZero ? nullptr : &unheld, !rules.zeroReadsZero};
    static const QRegularExpression rowZero(QStringLiteral("R0+E"));
    std::vector<RowPlan> plans(places);
    std::vector<std::vector<Money>> figures(places);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ListRow &row = lines[i].row;
        if (rules.zeroReadsZero) {
            row.formula.replace(rowZero, QStringLiteral("RE"));
            row.extraction.replace(rowZero, QStringLiteral("RE"));
        }
        plans[placeOf[i]] = planOf(row, names);
        figures[placeOf[i]] = std::move(lines[i].figures);
    }
    auto placed = evaluatePlans(plans, figures, columns);
    std::vector<std::vector<CellResult>> out(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        out[i] = std::move(placed[placeOf[i]]);
    return out;
}

}  // namespace script
