// Filling a large result grid: 20,000 body rows of 16 columns through
// setTextMatrix with Redraw off, then one repaint, and reading it back.
#include "platform/ui/controls/FlexGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBodyRows = 20000;
constexpr int kCols = 16;

QString cellText(int r, int c) {
    switch (c % 4) {
    case 0: return QString::number(r);
    case 1: return QStringLiteral("项目%1").arg(r * kCols + c);
    case 2: return QStringLiteral("2024-%1-%2").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + c, 2, 10, QLatin1Char('0'));
    default: return QString::number((r * 37 + c) % 100000) + QStringLiteral(".50");
    }
}

void fill(FlexGrid &g) {
    g.setRedraw(false);
    g.setCols(kCols);
    g.setRows(kBodyRows + 1);
    for (int r = 1; r <= kBodyRows; ++r)
        for (int c = 0; c < kCols; ++c)
            g.setTextMatrix(r, c, cellText(r, c));
    g.setRedraw(true);
}

void BM_FillGrid(benchmark::State &state) {
    for (auto _ : state) {
        FlexGrid g;
        g.resize(1000, 700);
        g.show();
        fill(g);
        QApplication::processEvents();  // the one repaint
        benchmark::DoNotOptimize(g.Rows());
    }
}
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);

void BM_ReadGrid(benchmark::State &state) {
    FlexGrid g;
    fill(g);
    for (auto _ : state) {
        qsizetype total = 0;
        for (int r = 1; r <= kBodyRows; ++r)
            for (int c = 0; c < kCols; ++c)
                total += g.TextMatrix(r, c).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadGrid)->Unit(benchmark::kMillisecond);

void BM_AddItemRows(benchmark::State &state) {
    for (auto _ : state) {
        FlexGrid g;
        g.setRedraw(false);
        g.setCols(kCols);
        g.setRows(1);
        for (int r = 1; r <= kBodyRows; ++r) {
            QStringList cells;
            for (int c = 0; c < kCols; ++c)
                cells << cellText(r, c);
            g.AddItem(cells.join(u'\t'));
        }
        g.setRedraw(true);
        benchmark::DoNotOptimize(g.Rows());
    }
}
BENCHMARK(BM_AddItemRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
