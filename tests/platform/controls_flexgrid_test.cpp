// The result grid as windows use it: shape, texts, headings, merging,
// formats, scrolling, repainting and user input.
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"
#include "support/CellEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Counts the paints of a widget and remembers the area of the last one.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            last = static_cast<QPaintEvent *>(e)->region().boundingRect();
        }
        return false;
    }
    int paints = 0;
    QRect last;
};

// Middle of a cell in viewport pixels, computed from the grid's own
// positions (twips).
QPoint cellCentre(const FlexGrid &g, int r, int c) {
    return QPoint(tw(g.ColPos(c)) + tw(g.ColWidth(c)) / 2, tw(g.RowPos(r)) + tw(g.RowHeight(r)) / 2);
}

// The pixel on the rule under cell (r, c), halfway across.
QColor ruleBelow(FlexGrid &g, int r, int c) {
    const QImage img = g.viewport()->grab().toImage();
    const int x = tw(g.ColPos(c)) + tw(g.ColWidth(c)) / 2;
    const int y = tw(g.RowPos(r)) + tw(g.RowHeight(r)) - 1;
    return img.pixelColor(x, y);
}

struct Shown {
    FlexGrid g;
    Shown(int rows, int cols, QSize size = {600, 400}) {
        g.setRows(rows);
        g.setCols(cols);
        g.resize(size);
        g.show();
        QApplication::processEvents();
    }
};

}  // namespace

TEST(FlexGrid, StartsAsTwoByTwoWithOneFixedRowAndColumn) {
    FlexGrid g;
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
}

struct FormatCase {
    const char *format;
    int cols, minRows;
    std::vector<std::pair<std::pair<int, int>, QString>> texts;  // (row, col) -> text
    std::vector<int> colAlignment, fixedAlignment;
};

TEST(FlexGrid, FormatStringSetsHeadingsAlignmentsAndWidths) {
    const std::vector<FormatCase> cases = {
        {"序 |<编号    |>金额  |^用于报销|颜色|", 6, 1,
         {{{0, 0}, "序 "}, {{0, 1}, "编号    "}, {{0, 2}, "金额  "}, {{0, 3}, "用于报销"}, {{0, 4}, "颜色"}},
         {9, 1, 7, 4, 9, 9}, {9, 1, 7, 4, 9, 9}},
        {"^序|<合同编号|<部门|", 4, 1, {{{0, 0}, "序"}, {{0, 2}, "部门"}, {{0, 3}, ""}}, {4, 1, 1, 9}, {4, 1, 1, 9}},
        {"|甲|乙;|一|二|三", 3, 4, {{{0, 1}, "甲"}, {{1, 0}, "一"}, {{3, 0}, "三"}}, {9, 9, 9}, {9, 9, 9}},
        {";|r1|r2", 2, 3, {{{1, 0}, "r1"}, {{2, 0}, "r2"}}, {}, {}},
    };
    for (const FormatCase &fc : cases) {
        SCOPED_TRACE(fc.format);
        FlexGrid g;
        g.setFormatString(QString::fromUtf8(fc.format));
        EXPECT_EQ(g.Cols(), fc.cols);
        EXPECT_GE(g.Rows(), fc.minRows);
        for (const auto &[cell, text] : fc.texts)
            EXPECT_EQ(g.TextMatrix(cell.first, cell.second), text) << cell.first << "," << cell.second;
        for (size_t c = 0; c < fc.colAlignment.size(); ++c) {
            EXPECT_EQ(g.ColAlignment(int(c)), fc.colAlignment[c]) << "column " << c;
            EXPECT_EQ(g.FixedAlignment(int(c)), fc.fixedAlignment[c]) << "column " << c;
        }
    }
}

TEST(FlexGrid, FormatStringWidthFollowsTheBlanksOfTheHeading) {
    FlexGrid g;
    g.setFormatString(QStringLiteral("<名称|<名称          |"));
    const QFontMetrics fm(g.font());
    EXPECT_EQ(g.ColWidth(0), toTwips(fm.horizontalAdvance(QStringLiteral("名称"))) + 90);
    EXPECT_EQ(g.ColWidth(1), toTwips(fm.horizontalAdvance(QStringLiteral("名称          "))) + 90);
    EXPECT_GT(g.ColWidth(1), g.ColWidth(0));
    EXPECT_EQ(g.ColWidth(2), 90);  // an empty heading
}

TEST(FlexGrid, TextMatrixRoundTripsCountingTheFixedRowsAndColumns) {
    FlexGrid g;
    g.setRows(6);
    g.setCols(4);
    g.setFixedRows(2);
    g.setFixedCols(1);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            g.setTextMatrix(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(g.TextMatrix(r, c), QStringLiteral("%1-%2").arg(r).arg(c));
    // Growing and shrinking keep what is left; outside the grid nothing breaks.
    g.setCols(6);
    g.setRows(4);
    EXPECT_EQ(g.TextMatrix(3, 3), "3-3");
    EXPECT_EQ(g.TextMatrix(3, 5), "");
    EXPECT_EQ(g.TextMatrix(4, 0), "");
    g.setTextMatrix(10, 10, "x");
    EXPECT_EQ(g.Rows(), 4);
    // Rows down to the fixed ones is allowed ("heading only").
    g.setRows(2);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.TextMatrix(1, 2), "1-2");
    g.setRows(1);
    EXPECT_EQ(g.FixedRows(), 1);
}

TEST(FlexGrid, TextFillsTheSelectionOnlyWithFillRepeat) {
    FlexGrid g;
    g.setRows(4);
    g.setCols(4);
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(2);
    g.setColSel(2);
    g.setText("a");
    EXPECT_EQ(g.TextMatrix(1, 1), "a");
    EXPECT_EQ(g.TextMatrix(2, 2), "");
    g.setFillStyle(flexFillRepeat);
    g.setText("b");
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(g.TextMatrix(r, c), "b");
    EXPECT_EQ(g.TextMatrix(3, 3), "");
}

TEST(FlexGrid, AddItemAndRemoveItem) {
    FlexGrid g;
    g.setCols(3);
    g.setRows(1);
    g.AddItem("1\tA\tx");
    g.AddItem("2\tB\ty\tdropped");
    g.AddItem("0\tZ", 1);  // inserted before the first body row
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 1), "Z");
    EXPECT_EQ(g.TextMatrix(1, 2), "");
    EXPECT_EQ(g.TextMatrix(2, 1), "A");
    EXPECT_EQ(g.TextMatrix(3, 2), "y");
    g.AddItem("bad", 9);  // beyond the end: refused
    EXPECT_EQ(g.Rows(), 4);

    g.RemoveItem(2);
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, 1), "B");
    g.RemoveItem(0);  // a fixed row is never removed
    EXPECT_EQ(g.Rows(), 3);
    g.setRow(2);
    g.RemoveItem(2);
    g.RemoveItem(1);  // the last body row too
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_LT(g.Row(), g.Rows());
}

TEST(FlexGrid, ClearEmptiesCellsAndFormatsButKeepsTheShape) {
    FlexGrid g;
    g.setRows(3);
    g.setTextMatrix(2, 1, "x");
    g.setRow(2);
    g.setCellBackColor(vbRed);
    g.Clear();
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, 1), "");
    EXPECT_EQ(g.CellBackColor(), 0u);
}

TEST(FlexGrid, CellFormatsGoToTheCurrentCellOrTheWholeSelection) {
    Shown s(6, 5);
    FlexGrid &g = s.g;
    g.setBackColor(vbWhite);
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(3);
    g.setColSel(2);
    g.setCellBackColor(vbRed);  // single fill: the current cell only
    g.setFillStyle(flexFillRepeat);
    g.setCellForeColor(vbBlue);
    g.setCellFontBold(true);
    g.setCellAlignment(flexAlignRightCenter);
    g.setFillStyle(flexFillSingle);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) {
            g.setRow(r);
            g.setCol(c);
            const bool inSel = r <= 3 && c <= 2;
            EXPECT_EQ(g.CellBackColor(), (r == 1 && c == 1) ? vbRed : 0u) << r << "," << c;
            EXPECT_EQ(g.CellForeColor(), inSel ? vbBlue : 0u) << r << "," << c;
            EXPECT_EQ(g.CellFontBold(), inSel) << r << "," << c;
            EXPECT_EQ(g.CellAlignment(), inSel ? flexAlignRightCenter : flexAlignGeneral);
        }
    // What is painted: the coloured cell, once it is no longer selected.
    g.setRow(5);
    g.setCol(4);
    QApplication::processEvents();
    const QImage img = g.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(cellCentre(g, 1, 1)), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(cellCentre(g, 2, 2)), QColor(Qt::white));
}

TEST(FlexGrid, ColoursAreBgrValuesAndSystemReferences) {
    EXPECT_EQ(OleColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(OleColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(OleColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(OleColor(0x00C0E0FF), QColor(255, 224, 192));
    EXPECT_EQ(OleColor(vbHighlight), QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(OleColor(vbButtonFace), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(toOleColor(QColor(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(QBColor(12), RGB(255, 0, 0));
}

TEST(FlexGrid, EqualAdjacentTextsMergeIntoOneDrawnCell) {
    Shown s(5, 4);
    FlexGrid &g = s.g;
    g.setGridColor(RGB(255, 0, 0));
    g.setBackColor(vbWhite);
    g.setRow(4);  // keep the current cell away from the checked ones
    g.setCol(3);
    const char *col1[] = {"", "A", "A", "B", "B"};
    const char *col2[] = {"", "X", "X", "X", ""};
    for (int r = 1; r < 5; ++r) {
        g.setTextMatrix(r, 1, col1[r]);
        g.setTextMatrix(r, 2, col2[r]);
    }
    g.setMergeCol(1, true);
    g.setMergeCol(2, true);
    QApplication::processEvents();
    const QColor rule(Qt::red), blank(Qt::white);

    g.setMergeCells(flexMergeNever);
    EXPECT_EQ(ruleBelow(g, 1, 1), rule);

    g.setMergeCells(flexMergeFree);
    EXPECT_EQ(ruleBelow(g, 1, 1), blank);  // A over A
    EXPECT_EQ(ruleBelow(g, 2, 1), rule);   // A over B
    EXPECT_EQ(ruleBelow(g, 3, 1), blank);  // B over B
    EXPECT_EQ(ruleBelow(g, 2, 2), blank);  // X over X, whatever is to the left
    EXPECT_EQ(ruleBelow(g, 3, 2), rule);   // X over an empty cell: never merged

    // Restricted: a cell merges only where the merging column to its left does.
    g.setMergeCells(flexMergeRestrictColumns);
    EXPECT_EQ(ruleBelow(g, 1, 2), blank);
    EXPECT_EQ(ruleBelow(g, 2, 2), rule);

    // Columns that do not merge keep their rules.
    g.setMergeCol(1, false);
    g.setMergeCells(flexMergeFree);
    EXPECT_EQ(ruleBelow(g, 1, 1), rule);
}

TEST(FlexGrid, HeadingsMergeAcrossARowThatMerges) {
    Shown s(3, 4);
    FlexGrid &g = s.g;
    g.setGridColorFixed(RGB(255, 0, 0));
    g.setGridLinesFixed(flexGridFlat);
    g.setBackColorFixed(vbWhite);
    g.setTextMatrix(0, 1, "合计");
    g.setTextMatrix(0, 2, "合计");
    g.setMergeCells(flexMergeFree);
    g.setMergeRow(0, true);
    QApplication::processEvents();
    const QImage img = g.viewport()->grab().toImage();
    const int y = tw(g.RowHeight(0)) / 2;
    const int ruleX = tw(g.ColPos(1)) + tw(g.ColWidth(1)) - 1;
    EXPECT_EQ(img.pixelColor(ruleX, y), QColor(Qt::white));
    const int nextRuleX = tw(g.ColPos(2)) + tw(g.ColWidth(2)) - 1;
    EXPECT_EQ(img.pixelColor(nextRuleX, y), QColor(Qt::red));
}

TEST(FlexGrid, FixedRowsStayInViewWhenTheBodyScrolls) {
    Shown s(200, 3, {400, 300});
    FlexGrid &g = s.g;
    g.setFixedRows(2);
    for (int r = 0; r < 200; ++r)
        g.setTextMatrix(r, 1, QString::number(r));
    g.setTopRow(50);
    QApplication::processEvents();
    EXPECT_EQ(g.TopRow(), 50);
    EXPECT_TRUE(g.RowIsVisible(0));
    EXPECT_TRUE(g.RowIsVisible(1));
    EXPECT_FALSE(g.RowIsVisible(2));
    EXPECT_FALSE(g.RowIsVisible(49));
    EXPECT_TRUE(g.RowIsVisible(50));
    EXPECT_FALSE(g.RowIsVisible(199));
    EXPECT_EQ(g.RowPos(50), g.RowHeight(0) + g.RowHeight(1));

    // What the user clicks: the top line is still the heading, the third is row 50.
    const int h = tw(g.RowHeight(0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(tw(g.ColPos(1)) + 5, h / 2));
    EXPECT_EQ(g.MouseRow(), 0);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(tw(g.ColPos(1)) + 5, 2 * h + h / 2));
    EXPECT_EQ(g.MouseRow(), 50);
    EXPECT_EQ(g.Row(), 50);

    // TopRow never goes below the fixed rows nor past the last page.
    g.setTopRow(0);
    EXPECT_EQ(g.TopRow(), 2);
    g.setTopRow(10000);
    EXPECT_LT(g.TopRow(), 199);
    EXPECT_TRUE(g.RowIsVisible(199));
    EXPECT_FALSE(g.RowIsVisible(g.TopRow() - 1));
}

TEST(FlexGrid, ZeroWidthHidesAColumn) {
    Shown s(3, 4);
    FlexGrid &g = s.g;
    g.setColWidth(2, 0);
    EXPECT_EQ(g.ColWidth(2), 0);
    EXPECT_EQ(g.ColPos(3), g.ColPos(2));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 1, 3));
    EXPECT_EQ(g.Col(), 3);
    g.setColWidth(2, -1);  // back to the default
    EXPECT_GT(g.ColWidth(2), 0);
}

TEST(FlexGrid, CellPositionLaysAnEditorOverTheCurrentCell) {
    Shown s(10, 4);
    FlexGrid &g = s.g;
    g.setRow(3);
    g.setCol(2);
    const int frame = toTwips(g.viewport()->x());
    EXPECT_EQ(g.CellLeft(), frame + g.ColWidth(0) + g.ColWidth(1));
    EXPECT_EQ(g.CellTop(), toTwips(g.viewport()->y()) + g.RowHeight(0) + 2 * g.RowHeight(1));
    EXPECT_EQ(g.CellWidth(), g.ColWidth(2));
    EXPECT_EQ(g.CellHeight(), g.RowHeight(3));
}

TEST(FlexGrid, SettingCellsWithRedrawOffNeverRepaints) {
    Shown s(50, 6);
    FlexGrid &g = s.g;
    PaintCounter counter(g.viewport());
    const int fullBefore = g.fullRepaintCount();

    g.setRedraw(false);
    for (int r = 1; r < 50; ++r)
        for (int c = 0; c < 6; ++c)
            g.setTextMatrix(r, c, QString::number(r * c));
    g.AddItem("a\tb");
    g.setRows(500);
    g.setRow(3);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(g.fullRepaintCount(), fullBefore);

    g.setRedraw(true);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(g.fullRepaintCount(), fullBefore + 1);

    // With Redraw on, one changed cell repaints that cell only.
    counter.paints = 0;
    const int fullNow = g.fullRepaintCount();
    g.setTextMatrix(2, 2, "changed");
    QApplication::processEvents();
    EXPECT_EQ(g.fullRepaintCount(), fullNow);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.last.size(), QSize(tw(g.ColWidth(2)), tw(g.RowHeight(2))));
    // A cell scrolled out of view repaints nothing.
    counter.paints = 0;
    g.setTextMatrix(400, 2, "far away");
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
}

TEST(FlexGrid, ClickAndDragSelectAndTellTheWindow) {
    Shown s(10, 5);
    FlexGrid &g = s.g;
    QSignalSpy clicks(&g, &FlexGrid::Click), moves(&g, &FlexGrid::RowColChange), sels(&g, &FlexGrid::SelChange);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 4, 2));
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_GE(sels.count(), 1);

    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 1));
    QMouseEvent move(QEvent::MouseMove, cellCentre(g, 5, 3), g.viewport()->mapToGlobal(cellCentre(g, 5, 3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 5, 3));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.RowSel(), 5);
    EXPECT_EQ(g.ColSel(), 3);

    QSignalSpy dbl(&g, &FlexGrid::DblClick);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 6, 1));
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(g.MouseRow(), 6);
}

TEST(FlexGrid, SelectionByRowTakesTheWholeRow) {
    Shown s(10, 5);
    FlexGrid &g = s.g;
    g.setSelectionMode(flexSelectionByRow);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 3));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.ColSel(), 4);
    EXPECT_EQ(g.MouseCol(), 3);
}

TEST(FlexGrid, KeysMoveTheCurrentCellAndReachTheWindow) {
    Shown s(30, 5, {400, 200});
    FlexGrid &g = s.g;
    g.setFocus();
    g.setRow(1);
    g.setCol(1);
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 2);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.RowSel(), 3);
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 29);
    EXPECT_TRUE(g.RowIsVisible(29));  // scrolled into view

    std::vector<int> seen;
    QObject::connect(&g, &FlexGrid::KeyPress, [&](int &k) {
        seen.push_back(k);
        k = 0;
    });
    QTest::keyClick(&g, Qt::Key_A);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(seen, (std::vector<int>{'a', 13}));

    g.setRow(1);
    g.setCol(1);
    g.setTextMatrix(1, 1, "x");
    g.setTextMatrix(1, 2, "y");
    g.setTextMatrix(2, 1, "z");
    g.setRowSel(2);
    g.setColSel(2);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "x\ty\nz\t");
}

TEST(FlexGrid, ColumnsResizeByDraggingTheHeadingRule) {
    Shown s(5, 4);
    FlexGrid &g = s.g;
    g.setAllowUserResizing(flexResizeColumns);
    const int before = g.ColWidth(1);
    const QPoint rule(tw(g.ColPos(1)) + tw(before) - 1, tw(g.RowHeight(0)) / 2);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, rule);
    QMouseEvent move(QEvent::MouseMove, rule + QPoint(30, 0), g.viewport()->mapToGlobal(rule + QPoint(30, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, rule + QPoint(30, 0));
    EXPECT_EQ(g.ColWidth(1), before + toTwips(30));
}

// A number wider than its cell never loses digits: the cell shows the
// overflow mark across its width and the tooltip holds the number whole.
// Texts that are not numbers are cut as before; headings show their text.
TEST(FlexGrid, NumbersTooWideForTheirCellShowTheOverflowMark) {
    Shown s(3, 3);
    FlexGrid &g = s.g;
    g.setColWidth(1, 1200);
    const QString wide = QStringLiteral("99,999,999,999,999.00");
    const struct { const char *name; int row; QString text; bool marked; } cases[] = {
        {"number that fits", 1, QStringLiteral("1,234.50"), false},
        {"number too wide", 1, wide, true},
        {"negative number too wide", 1, QStringLiteral("-5,408,764,000.44"), true},
        {"text too wide is cut", 1, QStringLiteral("这是一段很长很长很长的说明文字"), false},
        {"heading too wide", 0, wide, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g.setTextMatrix(c.row, 1, c.text);
        const QString shown = g.ShownText(c.row, 1);
        if (c.marked) {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown, QString(shown.size(), QLatin1Char('#')));
            EXPECT_LE(g.fontMetrics().horizontalAdvance(shown), tw(1200));
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
    g.setTextMatrix(2, 1, wide);
    g.setColWidth(1, 4000);  // widened by the user: the number comes back whole
    EXPECT_EQ(g.ShownText(2, 1), wide);
    g.setColWidth(1, 1200);
    QHelpEvent tip(QEvent::ToolTip, cellCentre(g, 2, 1), g.viewport()->mapToGlobal(cellCentre(g, 2, 1)));
    QApplication::sendEvent(g.viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), wide);
}

namespace {

// The widest text of a column as measuring every cell gives it.
int widestCellByCell(const FlexGrid &g, int c, const QFont &font) {
    const QFontMetrics fm(font);
    int widest = 0;
    for (int r = 0; r < g.Rows(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(g.TextMatrix(r, c)));
    return widest;
}

}  // namespace

// Measuring each distinct width once gives what measuring every cell gives:
// in the sans face, whose digits are all equally wide, texts that differ
// only in their digits are measured once; in the serif face, where "1" is
// narrower than "8", every such text counts on its own.
TEST(FlexGrid, WidestTextIsTheWidestCellInEveryFace) {
    // In the serif face "1" is narrower than "8": the first text of each
    // column below is not its widest.
    const std::vector<QStringList> columns = {
        {"", "1111", "8888"},
        {"金额", "1,111.11", "8,888.88", "-7.5"},
        {"凭证编号", "BX2024-000111", "BX2024-888888", "BX-1", "X8/7:6"},
        {"<摘要                   ", "差旅费", "欧阳小明的差旅费（2024年7月）"},
        {"", "iiiiiiiiii", "WWW", "年月日"},
        {"", "", ""},
    };
    FlexGrid g;
    g.setCols(int(columns.size()) + 2);
    g.setRows(2000);
    for (int c = 0; c < int(columns.size()); ++c)
        for (int r = 0; r < int(columns[size_t(c)].size()); ++r)
            g.setTextMatrix(r, c, columns[size_t(c)][r]);
    // Many rows of the kinds a pending list holds: amounts, card numbers.
    for (int r = 0; r < g.Rows(); ++r) {
        g.setTextMatrix(r, 6, QLocale(QLocale::English).toString((r * 7919 % 12000000) / 100.0, 'f', 2));
        g.setTextMatrix(r, 7, QStringLiteral("6222%1").arg(qint64(r) * 7919 % 1000000007, 13, 10, QLatin1Char('0')));
    }
    for (const QFont &font : {QFont(QStringLiteral("微软雅黑"), 9), QFont(QStringLiteral("宋体"), 10),
                              QFont(QStringLiteral("DejaVu Sans"), 11)}) {
        for (int c = 0; c < g.Cols(); ++c)
            EXPECT_EQ(g.widestTextPx(c, font), widestCellByCell(g, c, font)) << font.family().toStdString() << " " << c;
    }
    EXPECT_EQ(g.widestTextPx(5, g.font()), 0);
    EXPECT_EQ(g.widestTextPx(9, g.font()), 0);  // no such column
}

// Formats set by cell indices are those the current-cell properties give,
// and neither the current cell nor the selection moves: no cell event.
TEST(FlexGrid, RangeFormatsLeaveTheSelectionAndTellNoCellEvent) {
    FlexGrid viaSelection, direct;
    for (FlexGrid *g : {&viaSelection, &direct}) {
        g->setRows(6);
        g->setCols(5);
    }
    viaSelection.setRow(2);
    viaSelection.setCol(1);
    viaSelection.setRowSel(4);
    viaSelection.setColSel(3);
    viaSelection.setFillStyle(flexFillRepeat);
    viaSelection.setCellBackColor(vbRed);
    viaSelection.setCellForeColor(vbBlue);
    viaSelection.setFillStyle(flexFillSingle);
    const QPixmap mark(8, 8);
    viaSelection.setRow(5);
    viaSelection.setCol(4);
    viaSelection.setCellAlignment(flexAlignCenterCenter);
    viaSelection.setCellPicture(mark);

    direct.setRow(1);
    direct.setCol(2);
    direct.setColSel(4);
    const test::CellEventCount events(direct);
    direct.setRangeBackColor(4, 3, 2, 1, vbRed);  // corners in any order
    direct.setRangeForeColor(2, 1, 4, 3, vbBlue);
    direct.setCellPictureAt(5, 4, mark, flexAlignCenterCenter);
    direct.setRangeBackColor(5, 0, 9, 9, vbGreen);  // reaches past the grid: the part inside
    direct.setCellPictureAt(9, 9, mark);            // outside: ignored
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(std::make_tuple(direct.Row(), direct.Col(), direct.RowSel(), direct.ColSel()), std::make_tuple(1, 2, 1, 4));

    viaSelection.setFillStyle(flexFillRepeat);
    viaSelection.setRow(5);
    viaSelection.setCol(0);
    viaSelection.setColSel(4);
    viaSelection.setCellBackColor(vbGreen);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            for (FlexGrid *g : {&viaSelection, &direct}) {
                g->setRow(r);
                g->setCol(c);
            }
            EXPECT_EQ(direct.CellBackColor(), viaSelection.CellBackColor()) << r << "," << c;
            EXPECT_EQ(direct.CellForeColor(), viaSelection.CellForeColor()) << r << "," << c;
            EXPECT_EQ(direct.CellAlignment(), viaSelection.CellAlignment()) << r << "," << c;
            EXPECT_EQ(direct.CellPicture().cacheKey(), viaSelection.CellPicture().cacheKey()) << r << "," << c;
        }
    // Without an alignment the picture leaves the cell's alignment alone.
    direct.setCellPictureAt(1, 1, mark);
    direct.setRow(1);
    direct.setCol(1);
    EXPECT_EQ(direct.CellAlignment(), flexAlignGeneral);
    EXPECT_FALSE(direct.CellPicture().isNull());
}

TEST(FlexGrid, RedrawOffHoldsRepaintsUntilTheFillEnds) {
    Shown s(50, 4);
    FlexGrid &g = s.g;
    const int before = g.fullRepaintCount();
    {
        FlexGrid::RedrawOff filling(&g);
        g.setRows(3000);
        g.setRangeBackColor(1, 0, 2999, 3, vbRed);
        EXPECT_FALSE(g.Redraw());
        EXPECT_EQ(g.fullRepaintCount(), before);
    }
    EXPECT_TRUE(g.Redraw());
    EXPECT_EQ(g.fullRepaintCount(), before + 1);
    g.setRedraw(false);
    { FlexGrid::RedrawOff nested(&g); }
    EXPECT_FALSE(g.Redraw());  // gives back what it found
}

// A list of thousands of rows whose rows are made when first needed: the
// grid asks its filler for the rows it paints, for a row read alone and the
// few after it, and for every row only when everything is read (printing,
// export); each row once, with its index at that time, and what a setter
// wrote into a waiting row stays.
TEST(FlexGrid, RowsFilledOnDemandAreMadeOnlyWhenPaintedOrRead) {
    Shown s(1, 4);
    FlexGrid &g = s.g;
    std::vector<int> data;  // what each row shows, in the grid's order
    for (int i = 1; i <= 10000; ++i)
        data.push_back(i);
    std::vector<int> calls(10001, 0);
    g.setRows(10001);
    g.fillRowsOnDemand(1, 10000, [&](int first, int last) {
        for (int r = first; r <= last; ++r) {
            ++calls[size_t(data[size_t(r - 1)])];
            g.setTextMatrix(r, 1, QString::number(data[size_t(r - 1)]));
            g.setTextMatrix(r, 2, QStringLiteral("x").repeated(r % 7 + 1));
        }
    });
    g.viewport()->repaint();
    int inView = 0;
    for (int r = 1; r < g.Rows(); ++r)
        inView += g.RowIsVisible(r) ? 1 : 0;
    ASSERT_GT(inView, 5);
    EXPECT_LE(g.rowsFilledOnDemand(), inView + 1) << "only the rows painted";
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("2"));

    // A row read alone: it and a few after it.
    const int before = g.rowsFilledOnDemand();
    EXPECT_EQ(g.TextMatrix(5000, 1), QStringLiteral("5000"));
    EXPECT_LE(g.rowsFilledOnDemand() - before, 64);

    // A setter on a waiting row writes over the filled row, and the filler
    // is never asked for that row again.
    g.setTextMatrix(7000, 1, QStringLiteral("typed"));
    EXPECT_EQ(g.TextMatrix(7000, 1), QStringLiteral("typed"));

    // A row removed before it was filled: the rows after it are filled with
    // their new indices, from data kept in the grid's order.
    g.RemoveItem(8000);
    data.erase(data.begin() + 7999);
    EXPECT_EQ(g.TextMatrix(8000, 1), QStringLiteral("8001"));

    // Scrolling makes the rows that come into view.
    const int beforeScroll = g.rowsFilledOnDemand();
    g.setTopRow(9500);
    g.viewport()->repaint();
    EXPECT_GE(g.rowsFilledOnDemand() - beforeScroll, inView - 1);
    EXPECT_LE(g.rowsFilledOnDemand() - beforeScroll, inView + 1);
    EXPECT_EQ(g.TextMatrix(9500, 1), QString::number(9501));

    // Reading every cell (as an export does) fills the rest, each row once.
    for (int r = 1; r < g.Rows(); ++r)
        (void)g.TextMatrix(r, 1);
    EXPECT_EQ(g.rowsFilledOnDemand(), 9999);
    EXPECT_EQ(*std::max_element(calls.begin(), calls.end()), 1);
    EXPECT_EQ(calls[8000], 0) << "the removed row was never made";
    EXPECT_EQ(g.TextMatrix(7000, 1), QStringLiteral("typed"));
}

// The widest text of a column counts every row, those not made yet too; a
// new filler first has the last one fill what it left; Clear leaves no row
// waiting.
TEST(FlexGrid, RowsFilledOnDemandCountInEveryWholeGridAnswer) {
    FlexGrid g;
    g.setCols(3);
    g.setRows(301);
    g.fillRowsOnDemand(1, 300, [&g](int first, int last) {
        for (int r = first; r <= last; ++r)
            g.setTextMatrix(r, 1, r == 250 ? QStringLiteral("a much wider text than the others") : QStringLiteral("a"));
    });
    EXPECT_EQ(g.widestTextPx(1, g.font()), QFontMetrics(g.font()).horizontalAdvance(QStringLiteral("a much wider text than the others")));
    EXPECT_EQ(g.rowsFilledOnDemand(), 300);

    g.setRows(1);
    g.setRows(201);
    int firstCalls = 0;
    g.fillRowsOnDemand(1, 200, [&](int first, int last) {
        firstCalls += last - first + 1;
        for (int r = first; r <= last; ++r)
            g.setTextMatrix(r, 1, QStringLiteral("first"));
    });
    (void)g.TextMatrix(1, 1);
    g.fillRowsOnDemand(100, 200, [&g](int first, int last) {
        for (int r = first; r <= last; ++r)
            g.setTextMatrix(r, 1, QStringLiteral("second"));
    });
    EXPECT_EQ(firstCalls, 200);
    EXPECT_EQ(g.TextMatrix(150, 1), QStringLiteral("second"));
    EXPECT_EQ(g.TextMatrix(99, 1), QStringLiteral("first"));

    g.setRows(1);
    g.setRows(11);
    g.fillRowsOnDemand(1, 10, [&g](int, int) { g.setTextMatrix(1, 1, QStringLiteral("filled")); });
    g.Clear();
    EXPECT_EQ(g.TextMatrix(1, 1), QString());
}
