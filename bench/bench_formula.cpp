// Row formulas at the size of a large plan: a 300-row list with 100 formula
// rows five deep, 13 columns (aim: under 5 ms); one save check (under 1 ms);
// the expansion of a 300-row chain (under 20 ms) and the refusal of a
// doubling chain (under 0.1 s); a 2,000-row list whose formulas form one
// loop, and one whose formulas form a chain without loop, 13 columns (both
// under 0.1 s: loops are found once, in time linear in the rows); chains as
// long as a full system (32,767 rows, one column) whose every row applies
// ×1.05, ÷12 or ×1.0001 + R1E/3 to the row before it, exact to the last row
// (each under 2 s).
#include "platform/script/Formula.h"
#include "platform/script/FormulaRows.h"
#include "platform/script/RowReferences.h"

#include <benchmark/benchmark.h>

namespace {

// Rows 1..200 hold figures; rows 201..300 are formulas in five layers of
// twenty, each row reading three rows of the layer below.
std::vector<script::ListRow> planRows() {
    std::vector<script::ListRow> rows(300);
    for (int i = 200; i < 300; ++i) {
        const int layer = (i - 200) / 20;
        const int below = layer == 0 ? 1 + (i * 7) % 200 : 201 + (layer - 1) * 20 + i % 20;
        const int other = layer == 0 ? 1 + (i * 13) % 200 : 201 + (layer - 1) * 20 + (i + 7) % 20;
        rows[std::size_t(i)].formula = QStringLiteral("(R%1E+R%2E)*0.25-R%3E/4").arg(below).arg(other).arg(1 + i % 200);
    }
    return rows;
}

std::vector<std::vector<Money>> planFigures() {
    std::vector<std::vector<Money>> figures(300, std::vector<Money>(13));
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 13; ++c)
            figures[std::size_t(r)][std::size_t(c)] = Money::fromUnits(int64_t(r + 1) * 12345 + c * 100);
    return figures;
}

void ListOf300Rows(benchmark::State &state) {
    const auto rows = planRows();
    const auto figures = planFigures();
    for (auto _ : state)
        benchmark::DoNotOptimize(script::evaluateRows(rows, figures, 13));
}
BENCHMARK(ListOf300Rows)->Unit(benchmark::kMillisecond);

void SaveCheck(benchmark::State &state) {
    const auto rows = planRows();
    std::vector<QString> formulas, extractions(rows.size());
    for (const auto &r : rows)
        formulas.push_back(r.formula);
    for (auto _ : state)
        benchmark::DoNotOptimize(script::checkRowFormula(QStringLiteral("(R281E+R282E)/R3E*2"), 300, formulas, extractions));
}
BENCHMARK(SaveCheck)->Unit(benchmark::kMicrosecond);

std::vector<QString> chain(const char *pattern) {
    std::vector<QString> formulas{QString()};
    for (int k = 2; k <= 300; ++k)
        formulas.push_back(QString::fromLatin1(pattern).arg(k - 1));
    return formulas;
}

void ExpansionOfAChain(benchmark::State &state) {
    const auto formulas = chain("R%1E+1");
    for (auto _ : state)
        benchmark::DoNotOptimize(script::计算公式解析(formulas.back(), formulas));
}
BENCHMARK(ExpansionOfAChain)->Unit(benchmark::kMillisecond);

void DoublingChainRefused(benchmark::State &state) {
    const auto formulas = chain("R%1E+R%1E");
    for (auto _ : state)
        benchmark::DoNotOptimize(script::计算公式解析(formulas.back(), formulas));
}
BENCHMARK(DoublingChainRefused)->Unit(benchmark::kMillisecond);

// Row k reads row k + 1 (the last reads row 1, closing the loop, unless
// `loop` is false) and adds a constant with a decimal fraction.
std::vector<script::ListRow> ringOf2000(bool loop) {
    std::vector<script::ListRow> rows(2000);
    for (int k = 1; k < 2000; ++k)
        rows[std::size_t(k) - 1].formula = QStringLiteral("R%1E+0.35").arg(k + 1);
    if (loop)
        rows.back().formula = QStringLiteral("R1E+0.35");
    return rows;
}

void LoopOf2000Rows(benchmark::State &state) {
    const auto rows = ringOf2000(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(script::evaluateRows(rows, {}, 13));
}
BENCHMARK(LoopOf2000Rows)->Unit(benchmark::kMillisecond);

void ChainOf2000Rows(benchmark::State &state) {
    const auto rows = ringOf2000(false);
    const std::vector<std::vector<Money>> figures(2000, std::vector<Money>(13, Money::fromUnits(12345600)));
    for (auto _ : state)
        benchmark::DoNotOptimize(script::evaluateRows(rows, figures, 13));
}
BENCHMARK(ChainOf2000Rows)->Unit(benchmark::kMillisecond);

// Row 1 is `first` (a formula, or empty for its figure 1,234.56), every
// later row `step` over the row before it.
std::vector<script::ListRow> fullSystemChain(const QString &first, const char *step) {
    std::vector<script::ListRow> rows(std::size_t(script::kMaxRowNumber));
    rows[0].formula = first;
    for (int k = 2; k <= script::kMaxRowNumber; ++k)
        rows[std::size_t(k) - 1].formula = QString::fromLatin1(step).arg(k - 1);
    return rows;
}

void runFullSystemChain(benchmark::State &state, const QString &first, const char *step) {
    const auto rows = fullSystemChain(first, step);
    const std::vector<std::vector<Money>> figures{{Money::fromUnits(12345600)}};
    for (auto _ : state)
        benchmark::DoNotOptimize(script::evaluateRows(rows, figures, 1));
}

// From 10^-680, so that the last row still holds an amount.
void FullSystemTimes105(benchmark::State &state) {
    runFullSystemChain(state, QStringLiteral("0.") + QString(679, QLatin1Char('0')) + QStringLiteral("1"), "R%1E*1.05");
}
BENCHMARK(FullSystemTimes105)->Unit(benchmark::kMillisecond);

void FullSystemDividedBy12(benchmark::State &state) { runFullSystemChain(state, QString(), "R%1E/12"); }
BENCHMARK(FullSystemDividedBy12)->Unit(benchmark::kMillisecond);

void FullSystemTimes10001PlusAThirdOfRow1(benchmark::State &state) {
    runFullSystemChain(state, QString(), "R%1E*1.0001+R1E/3");
}
BENCHMARK(FullSystemTimes10001PlusAThirdOfRow1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
