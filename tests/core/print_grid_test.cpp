// Grid printing through the recording surface: pages and page texts, the
// heading and footer geometry, merged blocks, text offsets and the refusals.
#include "core/PrintGrid.h"
#include "platform/print/PrinterSurface.h"
#include "platform/print/RecordingSurface.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/PdfTools.h"

#include <QDate>
#include <QFile>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using print::GridContent;
using print::RecordingSurface;

namespace {

// Recording metrics with the grid's 9-point font: hg = 225; 16-point
// lines are 400. With a subtitle the heading ends at y0 = 400 + 200 + 800 =
// 1400, the column headings start at Y = 1850 and the body at T = 2135
// (row pitch 285). On a 6400-twip page, U = 6400 - 1450 - 675 - 900 = 3375,
// so R = 3375 \ 330 = 10: nine body rows per page.
constexpr double kBodyTop = 2135;
constexpr double kPitch = 285;
constexpr double kShortPage = 6400;

GridContent numberedGrid(int bodyRows, int cols = 3) {
    GridContent g = GridContent::sized(bodyRows + 1, cols);
    for (int c = 0; c < cols; ++c)
        g.setCell(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r <= bodyRows; ++r)
        g.setCell(r, 0, QStringLiteral("r%1").arg(r));
    return g;
}

bool hasLine(const RecordingSurface &s, int page, double x1, double y1, double x2, double y2) {
    for (const auto &l : s.lines(page))
        if (qFuzzyCompare(l.x + 1, x1 + 1) && qFuzzyCompare(l.y + 1, y1 + 1) && qFuzzyCompare(l.x2 + 1, x2 + 1) &&
            qFuzzyCompare(l.y2 + 1, y2 + 1))
            return true;
    return false;
}

int countText(const RecordingSurface &s, const QString &text, int page = 0) {
    return static_cast<int>(s.textStrings(page).count(text));
}

QString pageText(int p, int total) { return QStringLiteral("第%1页 共%2页").arg(p).arg(total); }

}  // namespace

TEST(PrintGrid, PagesHoldRMinusOneBodyRows) {
    const struct { int bodyRows, pages; } cases[] = {{1, 1}, {9, 1}, {10, 2}, {18, 2}, {19, 3}, {20, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bodyRows);
        RecordingSurface s(11000, kShortPage);
        ASSERT_TRUE(core::PrintGrid(s, numberedGrid(c.bodyRows), print::vbTwips, QStringLiteral("标题"),
                                    QStringLiteral("副标题")));
        EXPECT_EQ(s.pageCount(), c.pages);
        EXPECT_TRUE(s.ended());
        for (int p = 1; p <= c.pages; ++p) {
            EXPECT_EQ(countText(s, pageText(p, c.pages), p), 1) << "page " << p;
            EXPECT_EQ(countText(s, QStringLiteral("标题"), p), 1);
            EXPECT_EQ(countText(s, QStringLiteral("列1"), p), 1) << "headings repeat";
        }
        for (int r = 1; r <= c.bodyRows; ++r)
            EXPECT_NE(s.findText(QStringLiteral("r%1").arg(r), (r - 1) / 9 + 1), nullptr) << "row " << r;
    }
}

TEST(PrintGrid, HeadingAndFooterSitWhereTheLayoutPutsThem) {
    RecordingSurface s(11000, kShortPage);
    GridContent g = numberedGrid(20);
    g.rowHeight[5] = 900;  // body rows print at the heading row's height
    ASSERT_TRUE(core::PrintGrid(s, g, print::vbTwips, QStringLiteral("收支表"), QStringLiteral("2024年")));
    const double M = (11000 - 3600) / 2.0, Wt = 3600;

    const auto *org = s.findText(core::PrintHeadingLine(), 1);
    ASSERT_NE(org, nullptr);
    EXPECT_TRUE(org->font.bold);
    EXPECT_DOUBLE_EQ(org->font.size, 16);
    EXPECT_DOUBLE_EQ(org->y, 0);
    const auto *title = s.findText(QStringLiteral("收支表"), 1);
    EXPECT_DOUBLE_EQ(title->y, 600);
    EXPECT_FALSE(title->font.bold);
    EXPECT_DOUBLE_EQ(title->x, (11000 - 3 * 320) / 2.0);
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("2024年"), 1)->y, 1400);
    // Column headings centred in their cells, with the heading row's rules.
    const auto *h = s.findText(QStringLiteral("列1"), 1);
    EXPECT_DOUBLE_EQ(h->x, M + 1200 + (1200 - 270) / 2.0);  // "列1" is 180 + 90 wide
    EXPECT_DOUBLE_EQ(h->y, 1850 + (285 - 225) / 2.0);
    EXPECT_TRUE(hasLine(s, 1, M, 1850, M + 1200, 1850));
    EXPECT_TRUE(hasLine(s, 1, M + Wt, 1850, M + Wt, kBodyTop));

    // Page 3 holds rows 19 and 20; its closing rule lies under the second.
    const double rule = kBodyTop + 2 * kPitch;
    EXPECT_TRUE(hasLine(s, 3, M, rule, M + Wt, rule));
    const QString date = QStringLiteral("打印日期 ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const auto *d = s.findText(date, 3);
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->y, rule + 225);
    EXPECT_DOUBLE_EQ(d->x + s.TextWidth(date), M + Wt) << "date ends at the table's right edge";
    const QString sign = QStringLiteral("审核") + QString(16, ' ') + QStringLiteral("制单") + QString(14, ' ');
    const auto *sg = s.findText(sign, 3);
    ASSERT_NE(sg, nullptr);
    EXPECT_DOUBLE_EQ(sg->x, (11000 - s.TextWidth(sign)) / 2.5);
    const auto *pg = s.findText(pageText(3, 3), 3);
    EXPECT_DOUBLE_EQ(pg->y, kShortPage - 225);
    // Row 20 at the heading row's pitch, whatever its own height.
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("r20"), 3)->y, kBodyTop + kPitch + 30);
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("r6"), 1)->y, kBodyTop + 5 * kPitch + 30);
}

TEST(PrintGrid, SubtitleAndSignLineTakeRoomOnlyWhenPresent) {
    RecordingSurface s;
    EXPECT_FLOAT_EQ(core::PrintTitleHeight(s, true, QStringLiteral("宋体"), 9), 1450);
    EXPECT_FLOAT_EQ(core::PrintTitleHeight(s, false, QStringLiteral("宋体"), 9), 1000);
    EXPECT_DOUBLE_EQ(core::PrintFooterHeight(s, true, QStringLiteral("宋体"), 9), 675);
    EXPECT_DOUBLE_EQ(core::PrintFooterHeight(s, false, QStringLiteral("宋体"), 9), 450);

    ASSERT_TRUE(core::PrintGrid(s, numberedGrid(2), print::vbTwips, QString(), QString(), false));
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("列0"))->y, 1625 + 30) << "headings move up one line";
    for (const QString &t : s.textStrings())
        EXPECT_FALSE(t.startsWith(QStringLiteral("审核")));
    EXPECT_EQ(countText(s, pageText(1, 1)), 1);
}

TEST(PrintGrid, MergingColumnsPrintRunsAsBlocksThatNeverCrossAPage) {
    GridContent g = numberedGrid(20, 4);
    g.mergeCol = {false, true, true, false};
    g.mergeCells = GridContent::MergeFree;
    const auto fill = [&](int col, int from, int to, const QString &t) {
        for (int r = from; r <= to; ++r)
            g.setCell(r, col, t);
    };
    fill(1, 1, 3, QStringLiteral("A"));   // a block over three rows
    g.setCell(4, 1, QStringLiteral("B")); // then a single cell
    // rows 5 and 6 of column 1 stay empty: two single cells
    fill(1, 8, 11, QStringLiteral("X"));  // crosses the end of page 1
    fill(2, 9, 10, QStringLiteral("Y"));  // starts on page 1's last row
    fill(1, 19, 20, QStringLiteral("Z")); // closed by the last body row
    fill(3, 1, 2, QStringLiteral("same")); // equal texts, column not merging

    RecordingSurface s(11000, kShortPage);
    ASSERT_TRUE(core::PrintGrid(s, g, print::vbTwips, QStringLiteral("T"), QStringLiteral("S")));
    const double M = (11000 - 4800) / 2.0, X1 = M + 1200, X2 = M + 2400;
    const auto band = [](int first, int last) { return kBodyTop + kPitch * (first - 1) + (kPitch * (last - first + 1) - 225) / 2; };

    EXPECT_EQ(countText(s, QStringLiteral("A")), 1);
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("A"))->y, band(1, 3));
    EXPECT_TRUE(hasLine(s, 1, X1, kBodyTop, X1, kBodyTop + 3 * kPitch)) << "one left rule over the block";
    EXPECT_FALSE(hasLine(s, 1, X1, kBodyTop + kPitch, X1 + 1200, kBodyTop + kPitch)) << "no rule inside the block";
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("B"))->y, band(4, 4));
    EXPECT_TRUE(hasLine(s, 1, X1, kBodyTop + 4 * kPitch, X1 + 1200, kBodyTop + 4 * kPitch));
    EXPECT_TRUE(hasLine(s, 1, X1, kBodyTop + 5 * kPitch, X1 + 1200, kBodyTop + 5 * kPitch));

    EXPECT_EQ(countText(s, QStringLiteral("X"), 1), 1);
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("X"), 1)->y, band(8, 9));
    EXPECT_EQ(countText(s, QStringLiteral("X"), 2), 1) << "the text repeats on the next page";
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("X"), 2)->y, band(1, 2));

    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("Y"), 1)->y, band(9, 9));
    EXPECT_TRUE(hasLine(s, 1, X2, kBodyTop + 8 * kPitch, X2, kBodyTop + 9 * kPitch));
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("Y"), 2)->y, band(1, 1));

    EXPECT_EQ(countText(s, QStringLiteral("Z"), 3), 1);
    EXPECT_DOUBLE_EQ(s.findText(QStringLiteral("Z"), 3)->y, band(1, 2));
    EXPECT_EQ(countText(s, QStringLiteral("same")), 2);
}

TEST(PrintGrid, TextOffsetsFollowColumnAlignment) {
    GridContent g = numberedGrid(1, 4);
    g.colAlignment = {7, 6, 4, 9};
    const QStringList texts = {"12.50", "right6", "centre", "general"};
    for (int c = 0; c < 4; ++c)
        g.setCell(1, c, texts[c]);
    RecordingSurface s;
    ASSERT_TRUE(core::PrintGrid(s, g, print::vbTwips, QStringLiteral("T"), QString()));
    const double M = (11000 - 4800) / 2.0;
    const auto *right = s.findText(QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(right->x + s.TextWidth(QStringLiteral("12.50")), M + 1200 - 45);
    for (int c = 1; c < 4; ++c)
        EXPECT_DOUBLE_EQ(s.findText(texts[c])->x, M + 1200 * c + 45) << texts[c].toStdString();
}

TEST(PrintGrid, WidthQuestionAndColumnsLeftOut) {
    // Exactly as wide as the paper: no question.
    {
        dlg::DialogScript script;
        RecordingSurface s(3600);
        EXPECT_TRUE(core::PrintGrid(s, numberedGrid(2), print::vbTwips, QStringLiteral("T"), QString()));
        EXPECT_TRUE(script.asked().empty());
        EXPECT_TRUE(hasLine(s, 1, 0, 1625, 1200, 1625));
    }
    // Wider: Yes opens the page set-up and prints on the paper chosen there,
    // cancelling it prints nothing; No prints centred beyond both edges.
    const QString question = QStringLiteral("纸张宽度不够，请设置更宽的纸张或把纸张改成横向打印\n是否要修改打印设置？");
    const QPageLayout widerPaper(QPageSize(QSizeF(600, 800), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF());
    const struct { const char *name; int answer; QVariant setup; bool prints; double tableLeft; } cases[] = {
        {"yes, wider paper chosen", dlg::vbYes, QVariant::fromValue(widerPaper), true, (12000 - 3600) / 2.0},
        {"yes, page set-up cancelled", dlg::vbYes, QVariant(false), false, 0},
        {"no", dlg::vbNo, QVariant(), true, -300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dlg::DialogScript script;
        script.answer(c.answer).answerWith([&c](const dlg::Asked &) { return c.setup; });
        RecordingSurface s(3000);
        EXPECT_EQ(core::PrintGrid(s, numberedGrid(2), print::vbTwips, QStringLiteral("T"), QString()), c.prints);
        ASSERT_GE(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, question);
        EXPECT_EQ(script.asked()[0].buttons, dlg::vbYesNo);
        EXPECT_EQ(script.asked().size() == 2 && script.asked()[1].kind == QStringLiteral("PageSetup"),
                  c.answer == dlg::vbYes);
        if (c.prints)
            EXPECT_TRUE(hasLine(s, 1, c.tableLeft, 1625, c.tableLeft + 1200, 1625));
        else
            EXPECT_TRUE(s.ops().empty());
    }
    // Two columns left out: neither printed nor counted.
    RecordingSurface s;
    ASSERT_TRUE(core::PrintGrid(s, numberedGrid(2, 5), print::vbTwips, QStringLiteral("T"), QString(), true, 2));
    EXPECT_EQ(countText(s, QStringLiteral("列2")), 1);
    EXPECT_EQ(countText(s, QStringLiteral("列3")), 0);
    const double M = (11000 - 3600) / 2.0;
    EXPECT_TRUE(hasLine(s, 1, M + 3600, 1625, M + 3600, 1910)) << "right rule after the third column";
}

TEST(PrintGrid, GridsThatCannotBePrintedAreRefusedWithAMessage) {
    const struct { const char *name; GridContent grid; double height; const char *message; } cases[] = {
        {"no body rows", numberedGrid(0), 15800, "表格中没有可打印的内容"},
        {"every column left out", numberedGrid(3, 0), 15800, "表格中没有可打印的内容"},
        // U = 3300 - 3025 = 275 < one row pitch: R = 0
        {"page too short for one row", numberedGrid(3), 3300, "纸张高度不够"},
        // U = 3680 - 3025 = 655: R = 1, a page without room for a body row
        {"page holding only the heading row", numberedGrid(3), 3680, "纸张高度不够"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dlg::DialogScript script;
        RecordingSurface s(11000, c.height);
        EXPECT_FALSE(core::PrintGrid(s, c.grid, print::vbTwips, QStringLiteral("T"), QStringLiteral("S")));
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.lastText().startsWith(QString::fromUtf8(c.message))) << script.lastText().toStdString();
        EXPECT_TRUE(s.ops().empty());
    }
}

// The real surface: a table through QPainter into a PDF, one page per
// printed page, read back with the desktop's PDF tools: the text comes back
// as printed (a Japanese face would turn 示 into the radical ⽰), in the
// Simplified Chinese faces. TESSALY_PRINT_PDF keeps the file for a look.
TEST(PrintGrid, PrintsToPdfInChineseFacesThatReadBackWhole) {
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("TESSALY_PRINT_PDF");
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("grid.pdf")) : keep;
    GridContent g = GridContent::fromRows({{"序号", "经费类别", "项目", "金额"}});
    g.colWidth = {800, 2000, 3000, 1600};
    g.colAlignment = {4, 1, 1, 7};
    g.mergeCol = {false, true, false, false};
    const QStringList kinds = {"办公经费", "办公经费", "办公经费", "差旅经费", "差旅经费", "设备购置"};
    for (int i = 0; i < 60; ++i) {
        g.text.push_back({QString::number(i + 1), kinds[(i / 2) % kinds.size()],
                          QStringLiteral("示范学院项目%1").arg(i + 1) + (i == 0 ? QStringLiteral("部门处长意见") : QString()), QStringLiteral("%1.00").arg(1000 + i * 37)});
        g.rowHeight.push_back(285);
        ++g.rows;
    }
    print::PrinterSurface pdf(files::admit(path).value());
    ASSERT_TRUE(core::PrintGrid(pdf, g, print::vbTwips, QStringLiteral("经费支出明细"), QStringLiteral("2024年第一季度")));
    // A4 less margins holds about 40 rows at a 330-twip allowance: two pages.
    EXPECT_NE(test::runTool(QStringLiteral("pdfinfo"), {path}).indexOf(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), -1);
    const QString text = test::pdfText(path, {QStringLiteral("-layout")});
    for (const QString &printed : {QStringLiteral("经费支出明细"), QStringLiteral("2024年第一季度"),
                                   QStringLiteral("示范学院项目1部门处长意见"), QStringLiteral("示范学院项目60"),
                                   QStringLiteral("办公经费"), QStringLiteral("第2页 共2页"), QStringLiteral("3183.00")})
        EXPECT_TRUE(text.contains(printed)) << printed.toStdString() << " not in:\n" << text.toStdString();
    const QString fonts = test::runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("SerifCJKsc"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("CJKjp"))) << fonts.toStdString();
}

// A table wider than A4 portrait: Yes, then landscape in the page set-up,
// prints it on landscape pages.
TEST(PrintGrid, PageSetupChoiceReachesThePrinter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    GridContent g = numberedGrid(3, 10);  // 12000 twips, A4 portrait prints about 11000
    print::PrinterSurface pdf(files::admit(path).value());
    dlg::DialogScript script;
    script.answer(dlg::vbYes).answerWith([](const dlg::Asked &a) {
        QPageLayout landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
        return a.kind == QStringLiteral("PageSetup") ? QVariant::fromValue(landscape) : QVariant();
    });
    ASSERT_TRUE(core::PrintGrid(pdf, g, print::vbTwips, QStringLiteral("宽表"), QString()));
    const QString info = test::runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size: +84[12][.0-9]* x 595[.0-9]* pts")))) << info.toStdString();
    EXPECT_TRUE(test::pdfText(path).contains(QStringLiteral("列9")));
}
