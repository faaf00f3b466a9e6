// Centring windows, fitting grid columns and wheel scrolling of grids.
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"
#include "support/CellEvents.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QLocale>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class CentredForm : public Form {
protected:
    void Form_Load() override { CenterInMdi(this); }
};

class MdiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        area.resize(1200, 800);
        area.show();
        Form::setMdiArea(&area);
        QApplication::processEvents();
    }
    void TearDown() override { Form::setMdiArea(nullptr); }
    QMdiArea area;
};

void wheel(QWidget *w, int delta) {
    QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A grid showing exactly `visible` full body rows under its heading, plus
// half a row.
struct WheelGridFixture {
    FlexGrid g;
    explicit WheelGridFixture(int rows, int visible) {
        g.setRows(rows);
        g.setCols(3);
        g.setScrollBars(flexScrollBarNone);
        g.setFrameShape(QFrame::NoFrame);
        const int h = tw(g.RowHeight(0));
        g.resize(300, h * (visible + 1) + h / 2);
        g.show();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(MdiFixture, CenterInMdiCentresAChildWhenItIsShown) {
    auto *f = new CentredForm;
    f->resize(400, 300);
    f->Load();
    f->Show();
    QApplication::processEvents();
    ASSERT_NE(f->subWindow(), nullptr);
    const QRect frame = f->subWindow()->geometry();
    EXPECT_NEAR(frame.x(), (area.viewport()->width() - frame.width()) / 2, 1);
    EXPECT_NEAR(frame.y(), (area.viewport()->height() - frame.height()) / 2, 1);
    f->Unload();
}

TEST_F(MdiFixture, AWindowLargerThanTheAreaGetsNegativeLeftAndTop) {
    auto *f = new Form;
    f->Show();
    f->MoveTw(0, 0, toTwips(1500), toTwips(1000));
    QApplication::processEvents();
    CenterInMdi(f);
    EXPECT_LT(f->subWindow()->x(), 0);
    EXPECT_LT(f->subWindow()->y(), 0);
    EXPECT_NEAR(f->subWindow()->x(), (area.viewport()->width() - f->subWindow()->width()) / 2, 1);
    f->Unload();
}

TEST(AutoFitGridColumns, WidestTextPlus90TwipsExceptGeneralHeadings) {
    QWidget fontSource;
    QFont font = fontSource.font();
    font.setPointSize(14);
    fontSource.setFont(font);
    const QFontMetrics fm(font);
    const auto widthOf = [&](const char *t) { return toTwips(fm.horizontalAdvance(QString::fromUtf8(t))) + 90; };

    FlexGrid g;
    g.setFormatString(QStringLiteral("<序|<合同编号|>金额|颜色|<"));
    g.setRows(3);
    g.setTextMatrix(1, 1, "HT-2024-0001");
    g.setTextMatrix(2, 1, "HT-1");
    g.setTextMatrix(1, 2, "1,234,567.00");
    g.setColWidth(3, 777);
    g.setColWidth(1, 99999);  // a wide column is narrowed to its text too
    AutoFitGridColumns(&g, &fontSource);

    EXPECT_EQ(g.ColWidth(0), widthOf("序"));
    EXPECT_EQ(g.ColWidth(1), widthOf("HT-2024-0001"));
    EXPECT_EQ(g.ColWidth(2), widthOf("1,234,567.00"));
    EXPECT_EQ(g.ColWidth(3), 777);  // general fixed alignment: kept
    EXPECT_EQ(g.ColWidth(4), 90);   // nothing in it
}

// The widths a pending list gets from its data are those that measuring
// every cell gave: in the lists' face and in a face whose digits differ in
// width, widened after the fill or from the texts handed over while filling.
// A column made wider than its texts keeps its width.
TEST(WidenGridColumnsToText, SameWidthsAsMeasuringEveryCell) {
    const QStringList names{"王五", "欧阳小明", "李四", "司马相如"};
    const auto text = [&names](int r, int c) {
        switch (c) {
        case 1: return QStringLiteral("BX2024-%1").arg(r * 7919 % 1000000, 6, 10, QLatin1Char('0'));
        case 2: return names[r % names.size()] + (r % 7 == 0 ? QString::number(r) : QString());
        case 3: return QLocale(QLocale::English).toString((r * 7919 % 120000000) / 100.0, 'f', 2);
        case 4: return r % 5 == 0 ? QString() : QStringLiteral("6222%1").arg(qint64(r) * 104729 % 9999999, 13, 10, QLatin1Char('0'));
        default: return QString();
        }
    };
    for (const QFont &font : {QFont(QStringLiteral("微软雅黑"), 9), QFont(QStringLiteral("宋体"), 10)}) {
        FlexGrid after, during;
        for (FlexGrid *g : {&after, &during}) {
            g->setFont(font);
            g->setFormatString(QStringLiteral("序  |<凭证编号  |<报销人|>金额   |<银行卡帐号  |<摘要"));
            g->setRows(3001);
            g->setColWidth(5, 9000);
        }
        GridTextWidths widths(&during, {1, 2, 3, 4, 5, 17});
        for (int r = 1; r < after.Rows(); ++r)
            for (int c = 1; c <= 4; ++c) {
                after.setTextMatrix(r, c, text(r, c));
                during.setTextMatrix(r, c, text(r, c));
                widths.add(c, text(r, c));
            }
        const QFontMetrics fm(font);
        std::vector<int> expected;
        for (int c = 0; c < after.Cols(); ++c) {
            int widest = after.ColWidth(c);
            for (int r = 0; r < after.Rows(); ++r)
                widest = std::max(widest, toTwips(fm.horizontalAdvance(after.TextMatrix(r, c)) + 1) + 90);
            expected.push_back(widest);
        }
        EXPECT_TRUE(WidenGridColumnsToText(&after, {1, 2, 3, 4, 5, 17}));
        EXPECT_TRUE(widths.widen());
        for (const FlexGrid *g : {&after, &during}) {
            EXPECT_EQ(g->ColWidth(5), 9000);  // never narrowed
            for (int c = 1; c <= 5; ++c)
                EXPECT_EQ(g->ColWidth(c), expected[size_t(c)])
                    << font.family().toStdString() << " column " << c << (g == &during ? " while filling" : "");
        }
    }
}

// Painting a range, as windows do for thousands of rows, leaves the current
// cell and the selection where they were and tells the window nothing.
TEST(PaintRange, KeepsTheSelectionAndFiresNoCellEvent) {
    FlexGrid g;
    g.setRows(10);
    g.setCols(6);
    g.setRow(3);
    g.setCol(2);
    g.setColSel(4);
    const test::CellEventCount events(g);
    kit::paintRange(&g, 5, 1, 7, 4, vbRed, vbBlue);
    kit::paintRow(&g, 8, 2, vbGreen, vbWhite);
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(std::make_tuple(g.Row(), g.Col(), g.RowSel(), g.ColSel()), std::make_tuple(3, 2, 3, 4));
    const auto look = [&g](int r, int c) {
        g.setRow(r);
        g.setCol(c);
        return std::make_pair(g.CellBackColor(), g.CellForeColor());
    };
    EXPECT_EQ(look(5, 1), std::make_pair(OleColorValue(vbRed), OleColorValue(vbBlue)));
    EXPECT_EQ(look(7, 4), std::make_pair(OleColorValue(vbRed), OleColorValue(vbBlue)));
    EXPECT_EQ(look(7, 5), std::make_pair(OleColorValue(0), OleColorValue(0)));
    EXPECT_EQ(look(8, 5), std::make_pair(OleColorValue(vbGreen), OleColorValue(vbWhite)));
    EXPECT_EQ(look(8, 1), std::make_pair(OleColorValue(0), OleColorValue(0)));
}

TEST(WheelScrolling, OneRowPerWheelStepWhileHooked) {
    WheelGridFixture f(100, 8);
    FlexGrid &g = f.g;
    HookMouseWheel(&g);
    setWheelGrid(&g);
    EXPECT_EQ(HookedGrid(), &g);
    EXPECT_EQ(g.TopRow(), 1);

    wheel(g.viewport(), -120);
    EXPECT_EQ(g.TopRow(), 2);
    wheel(g.viewport(), -1);  // a fine-grained wheel: still one row per message
    wheel(g.viewport(), -1);
    EXPECT_EQ(g.TopRow(), 4);
    wheel(g.viewport(), 120);
    EXPECT_EQ(g.TopRow(), 3);

    // Unhooked, the grid scrolls by itself again (several rows per step).
    UnhookMouseWheel();
    EXPECT_EQ(HookedGrid(), nullptr);
    wheel(g.viewport(), -120);
    EXPECT_GT(g.TopRow(), 4);
    EXPECT_EQ(WheelGrid(), &g);  // the wheel grid stays set
}

TEST(WheelScrolling, StopsAtBothEnds) {
    WheelGridFixture f(20, 8);
    FlexGrid &g = f.g;
    g.setFixedRows(0);
    HookMouseWheel(&g);
    setWheelGrid(&g);
    wheel(g.viewport(), 120);  // at the top: nothing happens
    EXPECT_EQ(g.TopRow(), 0);
    for (int i = 0; i < 40; ++i)
        wheel(g.viewport(), -120);
    EXPECT_TRUE(g.RowIsVisible(19));
    EXPECT_FALSE(g.RowIsVisible(g.TopRow() - 1));
    // The step that reaches the last row scrolls it fully into view.
    g.setTopRow(g.TopRow() - 1);
    EXPECT_FALSE(g.RowIsVisible(19));
    wheel(g.viewport(), -120);
    EXPECT_TRUE(g.RowIsVisible(19));
    UnhookMouseWheel();
}

TEST(WheelScrolling, WheelMessagesMoveTheWheelGridAndHookingAnotherGridUnhooksTheFirst) {
    WheelGridFixture a(50, 5), b(50, 5);
    HookMouseWheel(&a.g);
    setWheelGrid(&b.g);  // the wheel grid is whatever the window set last
    wheel(a.g.viewport(), -120);
    EXPECT_EQ(a.g.TopRow(), 1);
    EXPECT_EQ(b.g.TopRow(), 2);

    HookMouseWheel(&b.g);
    EXPECT_EQ(HookedGrid(), &b.g);
    setWheelGrid(&b.g);
    wheel(a.g.viewport(), -120);  // a has its own wheel back
    EXPECT_GT(a.g.TopRow(), 1);
    EXPECT_EQ(b.g.TopRow(), 2);
    UnhookMouseWheel();
}
