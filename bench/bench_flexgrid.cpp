// Filling a large result grid: 20,000 body rows of 16 columns through
// setTextMatrix with Redraw off, then one repaint, and reading it back; its
// widest texts measured; and a report list of 5,000 keyed items shown.
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBodyRows = 20000;
constexpr int kCols = 16;

// The column picks the kind of text by c % 4: number, Chinese label, date or amount. Row 1 gives
// "1", "项目17", "2024-02-03" and "40.50" in columns 0 to 3. Months stay within 1 to 12 and days
// reach 15 at most, so each date is valid.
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
    // The extra row is row 0, which stays empty here; body rows are numbered from 1 to kBodyRows.
    g.setRows(kBodyRows + 1);
    for (int r = 1; r <= kBodyRows; ++r)
        for (int c = 0; c < kCols; ++c)
            g.setTextMatrix(r, c, cellText(r, c));
    g.setRedraw(true);
}

void BM_FillGrid(benchmark::State &state) {
    for (auto _ : state) {
        // A new grid for each iteration keeps every fill starting from nothing, so construction
        // and destruction are timed too.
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
    // Filled before the timed loop, so only the reads count.
    fill(g);
    for (auto _ : state) {
        // Summing the lengths gives the reads a result that the compiler cannot drop.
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
        // Only row 0 exists beforehand; the loop adds the body rows one at a time.
        g.setRows(1);
        for (int r = 1; r <= kBodyRows; ++r) {
            QStringList cells;
            for (int c = 0; c < kCols; ++c)
                cells << cellText(r, c);
            // One tab-separated string carries the whole row, which works because cellText never
            // yields a tab.
            g.AddItem(cells.join(u'\t'));
        }
        g.setRedraw(true);
        benchmark::DoNotOptimize(g.Rows());
    }
}
BENCHMARK(BM_AddItemRows)->Unit(benchmark::kMillisecond);

void BM_WidenEveryColumn(benchmark::State &state) {
    FlexGrid g;
    fill(g);
    for (auto _ : state) {
        int total = 0;
        for (int c = 0; c < kCols; ++c)
            total += g.widestTextPx(c, g.font());
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_WidenEveryColumn)->Unit(benchmark::kMillisecond);

void BM_ListViewKeyedItems(benchmark::State &state) {
    for (auto _ : state) {
        ListView v;
        v.resize(800, 600);
        for (int c = 0; c < 5; ++c)
            v.ColumnHeaders().Add(-1, {}, QStringLiteral("列%1").arg(c), 1200);
        v.show();
        for (int i = 1; i <= 5000; ++i) {
            // The key differs from the shown text: item 17 has key "17 K" and text "17".
            ListItem *item = v.ListItems().Add(-1, QString::number(i) + QStringLiteral(" K"), QString::number(i));
            // Subitems start at 1 because the first column shows the item's own text.
            for (int c = 1; c < 5; ++c)
                item->setSubItems(c, cellText(i, c));
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(v.ListItems().Count());
    }
}
BENCHMARK(BM_ListViewKeyedItems)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Must precede the QApplication, which chooses its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
