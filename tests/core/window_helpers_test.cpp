// Centring windows, fitting grid columns and wheel scrolling of grids.
#include "core/WindowHelpers.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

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
