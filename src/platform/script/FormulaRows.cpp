#include "platform/script/FormulaRows.h"

#include "platform/script/RowReferences.h"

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

std::optional<FormulaError> missingRowAmong(const std::vector<int> &reads, int rowCount) {
    for (int r : reads)
        if (r < 1 || r > rowCount)
            return missingRowError(r);
    return std::nullopt;
}

RowPlan planOf(const ListRow &row, int rowCount) {
    RowPlan plan;
    if (!row.formula.trimmed().isEmpty()) {
        plan.kind = RowPlan::Formula;
        auto compiled = compileFormula(row.formula);
        if (auto *e = std::get_if<FormulaError>(&compiled)) {
            plan.error = *e;
            return plan;
        }
        plan.formula = std::move(std::get<CompiledFormula>(compiled));
        plan.reads = plan.formula.rows;
    } else if (!row.extraction.trimmed().isEmpty()) {
        plan.kind = RowPlan::Extraction;
        auto source = extractionSource(row.extraction);
        if (auto *e = std::get_if<FormulaError>(&source)) {
            plan.error = *e;
            return plan;
        }
        plan.source = std::get<int>(source);
        if (plan.source != 0)  // "RE" takes a share of nothing: 0
            plan.reads = {plan.source};
    }
    if ((plan.error = missingRowAmong(plan.reads, rowCount)))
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

}  // namespace

std::vector<std::vector<CellResult>> evaluateRows(const std::vector<ListRow> &rows,
                                                  const std::vector<std::vector<Money>> &figures, int columns) {
    const int n = int(rows.size());
    columns = std::max(columns, 0);
    std::vector<RowPlan> plans;
    plans.reserve(rows.size());
    for (const ListRow &row : rows)
        plans.push_back(planOf(row, n));
    const std::vector<int> order = computingOrder(plans);

    auto figureOf = [&](int row, int column) {
        const auto &line = std::size_t(row) < figures.size() ? figures[std::size_t(row)] : std::vector<Money>{};
        return std::size_t(column) < line.size() ? line[std::size_t(column)] : Money();
    };

    std::vector<std::vector<CellResult>> out(rows.size(), std::vector<CellResult>(std::size_t(columns)));
    for (int i = 0; i < n; ++i)
        if (plans[std::size_t(i)].error)
            for (CellResult &cell : out[std::size_t(i)])
                cell.error = plans[std::size_t(i)].error;

    // One column at a time: the exact values of the rows computed so far.
    std::vector<Decimal> exact(rows.size());
    std::vector<const FormulaError *> failed(rows.size());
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
                    *d = *d * rows[std::size_t(i)].share / 100;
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

}  // namespace script
