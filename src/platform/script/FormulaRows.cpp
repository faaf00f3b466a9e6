#include "platform/script/FormulaRows.h"

#include "platform/script/RowReferences.h"

#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace script {

QString CellResult::text() const { return error ? kFormulaErrorMark : value.format(2, false); }

namespace {

FormulaError faultyReference(int row) {
    return {FormulaFault::FaultyReference, QStringLiteral("引用的行%1无法计算").arg(rowReferenceText(row))};
}

// A value as a cell shows it: rounded to the cent.
std::variant<Rational, FormulaError> atCents(const Rational &value) {
    if (const std::optional<Money> shown = roundedToCents(value))
        return rationalOf(*shown);
    return overflowError();
}

std::variant<Rational, FormulaError> shareOf(const Rational &value, const Rational &percent) {
    Rational v = value * percent / 100;
    if (!withinOperandSize(v))
        return tooManyDigitsError();
    return v;
}

// What one row is computed from, settled once for all columns.
struct RowPlan {
    enum Kind { Figure, Formula, Extraction } kind = Figure;
    CompiledFormula formula;  // Formula
    int source = 0;           // Extraction: the row named
    Rational share = 100;      // Extraction: the percentage taken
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

// The rows of `stuck` (indices from 0) that lie on a loop, each with the
// error of its loop: Tarjan's strongly connected components over the links
// among them, then one loop walked through each component that holds one.
// Every row and link is visited a bounded number of times.
void markLoops(std::vector<RowPlan> &plans, const std::vector<int> &stuck, const std::vector<bool> &isStuck) {
    const std::size_t n = plans.size();
    std::vector<int> index(n, -1), low(n, 0), component(n, -1);
    std::vector<bool> onStack(n, false);
    std::vector<int> stack, members;
    int counter = 0, components = 0;
    struct Frame {
        int row;
        std::size_t next;  // the next link of the row to follow
    };
    for (int start : stuck) {
        if (index[std::size_t(start)] >= 0)
            continue;
        std::vector<Frame> walk{{start, 0}};
        index[std::size_t(start)] = low[std::size_t(start)] = counter++;
        stack.push_back(start);
        onStack[std::size_t(start)] = true;
        while (!walk.empty()) {
            Frame &f = walk.back();
            const std::vector<int> &reads = plans[std::size_t(f.row)].reads;
            if (f.next < reads.size()) {
                const int to = reads[f.next++] - 1;
                if (!isStuck[std::size_t(to)])
                    continue;
                if (index[std::size_t(to)] < 0) {
                    index[std::size_t(to)] = low[std::size_t(to)] = counter++;
                    stack.push_back(to);
                    onStack[std::size_t(to)] = true;
                    walk.push_back({to, 0});
                } else if (onStack[std::size_t(to)]) {
                    low[std::size_t(f.row)] = std::min(low[std::size_t(f.row)], index[std::size_t(to)]);
                }
                continue;
            }
            const int row = f.row;
            walk.pop_back();
            if (!walk.empty())
                low[std::size_t(walk.back().row)] = std::min(low[std::size_t(walk.back().row)], low[std::size_t(row)]);
            if (low[std::size_t(row)] != index[std::size_t(row)])
                continue;
            members.clear();
            int m;
            do {
                m = stack.back();
                stack.pop_back();
                onStack[std::size_t(m)] = false;
                component[std::size_t(m)] = components;
                members.push_back(m);
            } while (m != row);
            const std::vector<int> &own = plans[std::size_t(row)].reads;
            const bool loop = members.size() > 1 || std::find(own.begin(), own.end(), row + 1) != own.end();
            if (loop) {
                // One loop through the component's first row, walked
                // breadth-first inside the component; its rows share it.
                const int first = *std::min_element(members.begin(), members.end());
                std::unordered_map<int, int> cameFrom{{first, -1}};
                std::vector<int> queue{first};
                std::vector<int> path;
                for (std::size_t q = 0; q < queue.size() && path.empty(); ++q) {
                    for (int r : plans[std::size_t(queue[q])].reads) {
                        const int to = r - 1;
                        if (component[std::size_t(to)] != components)
                            continue;
                        if (to == first) {
                            for (int at = queue[q]; at != -1; at = cameFrom[at])
                                path.push_back(at + 1);
                            std::reverse(path.begin(), path.end());
                            path.push_back(first + 1);
                            break;
                        }
                        if (cameFrom.emplace(to, queue[q]).second)
                            queue.push_back(to);
                    }
                }
                const FormulaError e = loopError(path);
                for (int r : members)
                    plans[std::size_t(r)].error = e;
            }
            ++components;
        }
    }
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

    std::vector<int> stuck;
    std::vector<bool> isStuck(std::size_t(n), false);
    for (int i = 0; i < n; ++i)
        if (waiting[std::size_t(i)] != 0) {
            stuck.push_back(i);
            isStuck[std::size_t(i)] = true;
        }
    markLoops(plans, stuck, isStuck);
    for (int i : stuck) {
        RowPlan &plan = plans[std::size_t(i)];
        if (plan.error)
            continue;
        const auto blocked = std::find_if(plan.reads.begin(), plan.reads.end(),
                                          [&](int r) { return waiting[std::size_t(r) - 1] != 0; });
        plan.error = faultyReference(blocked != plan.reads.end() ? *blocked : plan.reads.front());
    }
    return order;
}

// The error of a row whose value left what can be computed, told by the
// row's number; other errors as they are.
FormulaError toldByRow(FormulaError e, int place, int namedPlaces) {
    if (e.fault != FormulaFault::Overflow && e.fault != FormulaFault::TooManyDigits)
        return e;
    return grewBeyondComputing(e.fault, place < namedPlaces ? place + 1 : 0);
}

// The rows in `order`, one column at a time. Places below `namedPlaces`
// are named by their number (place + 1) in messages. A row's exact value
// is kept only until the last row reading it is computed: a long chain
// holds a few values at a time, however long their fractions grow.
std::vector<std::vector<CellResult>> evaluatePlans(std::vector<RowPlan> &plans,
                                                   const std::vector<std::vector<Money>> &figures, int columns,
                                                   bool extractionsAtCents, int namedPlaces) {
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

    std::vector<int> readers(plans.size(), 0);
    for (int i : order)
        for (int r : plans[std::size_t(i)].reads)
            ++readers[std::size_t(r) - 1];

    // One column at a time: the exact values of the rows computed so far.
    std::vector<Rational> exact(plans.size());
    std::vector<const FormulaError *> failed(plans.size());
    std::vector<int> unread(plans.size());
    for (int c = 0; c < columns; ++c) {
        std::fill(failed.begin(), failed.end(), nullptr);
        for (int i = 0; i < n; ++i)
            if (plans[std::size_t(i)].error)
                failed[std::size_t(i)] = &*plans[std::size_t(i)].error;
        unread = readers;
        for (int i : order) {
            const RowPlan &plan = plans[std::size_t(i)];
            CellResult &cell = out[std::size_t(i)][std::size_t(c)];
            if (plan.error)
                continue;
            if (plan.kind == RowPlan::Figure) {
                cell.value = figureOf(i, c);
                if (readers[std::size_t(i)] > 0)
                    exact[std::size_t(i)] = rationalOf(cell.value);
                continue;
            }
            auto valueOf = [&](int row) -> std::variant<Rational, FormulaError> {
                if (failed[std::size_t(row) - 1])
                    return faultyReference(row);
                return exact[std::size_t(row) - 1];
            };
            std::variant<Rational, FormulaError> v;
            if (plan.kind == RowPlan::Formula) {
                v = evaluateFormula(plan.formula, valueOf);
            } else if (plan.source == 0) {
                v = Rational(0);
            } else {
                v = valueOf(plan.source);
                if (auto *d = std::get_if<Rational>(&v)) {
                    if (extractionsAtCents)
                        v = atCents(*d);
                    if ((d = std::get_if<Rational>(&v)))
                        v = shareOf(*d, plan.share);
                }
            }
            for (int r : plan.reads)
                if (--unread[std::size_t(r) - 1] == 0)
                    exact[std::size_t(r) - 1] = Rational();
            if (auto *d = std::get_if<Rational>(&v)) {
                if (const std::optional<Money> rounded = roundedToCents(*d)) {
                    const bool shown = extractionsAtCents && plan.kind == RowPlan::Extraction;
                    if (readers[std::size_t(i)] > 0)
                        exact[std::size_t(i)] = shown ? rationalOf(*rounded) : std::move(*d);
                    cell.value = *rounded;
                    continue;
                }
                v = overflowError();
            }
            cell.error = toldByRow(std::get<FormulaError>(v), i, namedPlaces);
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
    return evaluatePlans(plans, figures, columns, false, int(plans.size()));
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
    auto placed = evaluatePlans(plans, figures, columns, rules.extractionsAtCents, highest);
    std::vector<std::vector<CellResult>> out(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        out[i] = std::move(placed[placeOf[i]]);
    return out;
}

}  // namespace script
