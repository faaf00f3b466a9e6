// Date pickers, status bar, tabs, buttons and the event hooks of plain widgets.
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/SSTab.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Drives each control from code and by simulated user input, then checks the values read back and
// the signals that came with them. Each QSignalSpy counts from the moment it is made and is not
// reset, so an expected count includes the steps before it, and a step added or moved shifts the
// counts that follow. Widgets clicked through QTest are shown first. The last test attaches
// handlers to plain Qt widgets instead of using control classes.
TEST(DTPicker, ShowsIsoDatesAndCanHoldNoDate) {
    DTPicker p;
    QSignalSpy changes(&p, &DTPicker::Change);
    p.setValue(QDate(2024, 3, 5));
    EXPECT_EQ(p.Value(), QDate(2024, 3, 5));
    EXPECT_EQ(p.Text(), "2024-03-05");
    EXPECT_EQ(p.Year(), 2024);
    EXPECT_EQ(p.Month(), 3);
    EXPECT_EQ(changes.count(), 1);
    p.setValue(QDate(2024, 3, 5));  // no change, no event
    EXPECT_EQ(changes.count(), 1);

    // Without the tick box a date is always there.
    p.setValue(QDate());
    EXPECT_EQ(p.Value(), QDate(2024, 3, 5));

    p.setCheckBox(true);
    p.setValue(QDate());
    EXPECT_TRUE(p.Value().isNull());
    EXPECT_EQ(p.Text(), "");
    EXPECT_FALSE(p.editor()->isEnabled());
    // The count stood at 1 after the repeated date, so the refused empty date and the clearing
    // together raised one Change.
    EXPECT_EQ(changes.count(), 2);
    p.tick()->click();  // the user ticks it again: the shown date comes back
    EXPECT_EQ(p.Value(), QDate(2024, 3, 5));
    EXPECT_EQ(changes.count(), 3);
    p.setValue(QDate());
    // A date set from code ends the empty state too, with no click on the tick box.
    p.setValue(QDate(2025, 1, 31));
    EXPECT_EQ(p.Value(), QDate(2025, 1, 31));
    // 31 January has no counterpart in February 2025, which has 28 days, so the date lands on the
    // 28th instead of becoming invalid or running into March.
    p.setMonth(2);  // day kept within the month
    EXPECT_EQ(p.Value(), QDate(2025, 2, 28));
}

TEST(MonthView, TellsTheClickedDay) {
    MonthView m;
    m.setValue(QDate(2024, 6, 1));
    QSignalSpy clicks(&m, &MonthView::DateClick);
    // Emitting the calendar's own signal stands for the user's click and needs no pixel position
    // of a day cell.
    emit m.clicked(QDate(2024, 6, 12));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toDate(), QDate(2024, 6, 12));
    EXPECT_EQ(m.Year(), 2024);
}

TEST(StatusBar, PanelsCountFromOneAndDateAndTimeKeepCurrent) {
    StatusBar s;
    s.AddPanel("部门", sbrText, 600);
    s.AddPanel();
    s.AddPanel("", sbrDate);
    s.AddPanel("", sbrTime);
    s.Panels(2)->setText(" 财务处");
    EXPECT_EQ(s.Panels(1)->Text(), "部门");
    EXPECT_EQ(s.Panels(2)->Text(), " 财务处");
    EXPECT_EQ(s.Panels(3)->Text(), QDate::currentDate().toString("yyyy-MM-dd"));
    // The time differs from run to run, so only its length is checked.
    EXPECT_EQ(s.Panels(4)->Text().size(), 5);
    // Asking for panel 0 gives null and makes nothing, unlike an index past the end.
    EXPECT_EQ(s.Panels(0), nullptr);
    s.Panels(6)->setText("x");  // panels up to 6 are made
    EXPECT_EQ(s.PanelCount(), 6);
}

TEST(TabStrip, ChoosingATabFiresClickAddingDoesNot) {
    TabStrip t;
    QSignalSpy clicks(&t, &TabStrip::Click);
    t.AddTab("现金报销");
    t.AddTab("非现金报销");
    EXPECT_EQ(t.TabCount(), 2);
    // The first tab added becomes the selected one, yet without a Click.
    EXPECT_EQ(t.SelectedIndex(), 1);
    EXPECT_EQ(clicks.count(), 0);
    t.setSelectedIndex(2);
    EXPECT_EQ(t.SelectedIndex(), 2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(t.TabCaption(2), "非现金报销");
    t.resize(400, 300);
    EXPECT_GT(t.ClientTop(), 0);
    // Client sizes are in twips, so the 300 pixels are converted before the comparison; the client
    // area is lower than the control.
    EXPECT_LT(t.ClientHeight(), toTwips(300));
}

TEST(SSTab, PagesHoldControlsAndClickTellsThePreviousTab) {
    SSTab t;
    t.setTabs(3);
    t.setTabCaption(0, "基本信息");
    t.setTabCaption(1, "付款计划及支付情况");
    auto *box = new QLineEdit(t.page(1));
    EXPECT_EQ(box->parentWidget(), t.page(1));
    QSignalSpy clicks(&t, &SSTab::Click);
    t.setTab(1);
    ASSERT_EQ(clicks.count(), 1);
    // Tabs count from 0 here, from 1 in TabStrip. The signal's argument is the tab being left, 0,
    // while Tab() already gives 1.
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);
    EXPECT_EQ(t.Tab(), 1);
    EXPECT_EQ(t.TabCaption(1), "付款计划及支付情况");
}

TEST(Buttons, OptionButtonsAreExclusiveAndTellWhenTheyComeOn) {
    // Declared before the buttons so that it is destroyed after them; otherwise it would delete
    // children that live on the stack.
    QWidget parent;
    OptionButton a("甲", &parent), b("乙", &parent);
    QSignalSpy aClicks(&a, &OptionButton::Click), bClicks(&b, &OptionButton::Click);
    a.setValue(true);
    EXPECT_TRUE(a.Value());
    EXPECT_EQ(aClicks.count(), 1);
    b.setStyle(vbButtonGraphical);
    parent.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Value());
    EXPECT_FALSE(a.Value());
    EXPECT_EQ(bClicks.count(), 1);
    b.setValue(false);  // code may switch all of them off
    EXPECT_FALSE(b.Value());
    EXPECT_FALSE(a.Value());
}

TEST(Buttons, CheckBoxValuesAndClicks) {
    CheckBox c("启动");
    QSignalSpy clicks(&c, &CheckBox::Click);
    c.setValue(vbChecked);
    EXPECT_EQ(c.Value(), vbChecked);
    c.setValue(vbGrayed);
    EXPECT_EQ(c.Value(), vbGrayed);
    // Setting the value from code fires Click as well, once for each of the two changes.
    EXPECT_EQ(clicks.count(), 2);
    c.show();
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, c.height() / 2));
    EXPECT_EQ(c.Value(), vbChecked);  // a click never makes it grey
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, c.height() / 2));
    EXPECT_EQ(c.Value(), vbUnchecked);
    // Two changes from code and two mouse clicks, which led from grey to checked to unchecked.
    EXPECT_EQ(clicks.count(), 4);
}

TEST(PictureBox, HoldsChildrenAndTellsClicksInTwips) {
    PictureBox p;
    p.resize(200, 100);
    auto *child = new QLabel("x", &p);
    EXPECT_EQ(child->parentWidget(), &p);
    p.show();
    QSignalSpy clicks(&p, &PictureBox::Click), downs(&p, &PictureBox::MouseDown), resized(&p, &PictureBox::Resize);
    // The label sits in the top left corner, so this point hits the picture box itself.
    QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 1);
    // Argument 2 is the x position: 150 pixels at 15 twips each give 2250.
    EXPECT_EQ(downs.at(0).at(2).toInt(), 150 * 15);
    p.resize(300, 100);
    EXPECT_GE(resized.count(), 1);
}

TEST(ProgressBar, KeepsValueInRange) {
    ProgressBar b;
    b.setMax(10);
    b.setValue(12);
    EXPECT_EQ(b.Value(), 10);
    b.setValue(-1);
    EXPECT_EQ(b.Value(), 0);
}

TEST(ControlEvents, KeyPressHandlersDropOrChangeKeysOfPlainWidgets) {
    QLineEdit box;
    box.show();
    // The handler gets the key by reference: left alone it is typed, changed it is replaced, set
    // to 0 it is dropped. Of "1a-2b" the digits pass, "a" turns into "A", and "-" and "b" vanish,
    // which leaves "1A2".
    events::onKeyPress(&box, [](int &k) {
        if (k >= '0' && k <= '9')
            return;
        if (k == 'a')
            k = 'A';
        else
            k = 0;
    });
    int lost = 0;
    events::onLostFocus(&box, [&] { ++lost; });
    QTest::keyClicks(&box, "1a-2b");
    EXPECT_EQ(box.text(), "1A2");

    QLabel label("点我");
    label.show();
    int clicks = 0;
    events::onClick(&label, [&] { ++clicks; });
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Sent by hand, so the result does not depend on which window the platform makes active.
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&box, &out);
    EXPECT_EQ(lost, 1);
}
