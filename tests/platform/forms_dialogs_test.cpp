/*
 * Checks scripted message boxes, a real modal box's width, and the life of forms from load to
 * deletion. Dialogs are answered either by a DialogScript alive in the test or by a zero-delay
 * timer that fires inside the blocking call's own event loop. Form tests work on one default
 * instance per form type and sometimes on a document area held by Form itself. That state outlasts
 * a test, so those tests unload what they opened, flush deferred deletions and detach the area
 * before they end.
 */
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/dialogs/TitleRoom.h"
#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts its hook calls, so a test can tell a hook that ran twice from one that ran once or was
// skipped.
class frmProbe : public Form {
public:
    int loads = 0;
    int activations = 0;
    int unloads = 0;
    bool refuseClose = false;

protected:
    void Form_Load() override { ++loads; }
    void Form_Activate() override { ++activations; }
    // A nonzero cancel keeps the form loaded: Unload() then returns false.
    void Form_QueryUnload(int &cancel, int) override { cancel = refuseClose ? 1 : 0; }
    void Form_Unload(int &) override { ++unloads; }
};

// Default instances are kept per type, so a second type is needed to have two forms open at once.
class frmOther : public Form {};

// A window of 400 × 300 whose button reaches past its right and bottom edges.
class frmDesigned : public Form {
public:
    frmDesigned() {
        resize(400, 300);
        button = new QPushButton(QStringLiteral("确定"), this);
        // Right edge 380 + 60 = 440 and bottom edge 280 + 30 = 310, so the button sticks out by 40
        // and 10 pixels.
        button->setGeometry(380, 280, 60, 30);
    }
    QPushButton *button;
};

TEST(Dialogs, ScriptAnswersInOrderAndRecords) {
    dlg::DialogScript script;
    // Box answers and text answers are queued here before the calls that consume them.
    script.answer(dlg::vbNo).answerText(QStringLiteral("typed"));
    EXPECT_EQ(dlg::MsgBox(QStringLiteral("删除吗？"), dlg::vbYesNo | dlg::vbQuestion, QStringLiteral("提示")), dlg::vbNo);
    EXPECT_EQ(dlg::InputBox(QStringLiteral("名称")), QStringLiteral("typed"));
    // Unscripted: the first button, and cancel for texts.
    EXPECT_EQ(dlg::MsgBox(QStringLiteral("继续？"), dlg::vbYesNo), dlg::vbYes);
    EXPECT_EQ(dlg::GetSaveFileName(QStringLiteral("保存")), QString());
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(script.asked()[0].buttons, dlg::vbYesNo | dlg::vbQuestion);
    EXPECT_EQ(script.asked()[2].title, QStringLiteral("Tessaly"));  // the default title
    EXPECT_EQ(script.texts().first(), QStringLiteral("删除吗？"));
}

TEST(Dialogs, ScriptsNestAndRestore) {
    dlg::DialogScript outer;
    {
        // The inner script takes over while it lives; its destructor hands the dialogs back to the
        // outer one.
        dlg::DialogScript inner;
        dlg::MsgBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.asked().size(), 1u);
    }
    dlg::MsgBox(QStringLiteral("outer"));
    // Comparing the whole list also proves that the inner box was not recorded here.
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("outer")});
}

// A real box over a short message is still wide enough for the window
// manager to show its whole title ("系统提示", not "系…示").
TEST(Dialogs, ABoxIsNeverNarrowerThanItsTitleNeeds) {
    const struct {
        const char *prompt, *title;
        bool input;
    } cases[] = {{"提交成功", "", false}, {"OK", "系统提示", false}, {"年", "请输入要查询的年度", true}};
    for (const auto &c : cases) {
        // Stays 0 if the timer finds no modal dialog, which makes the width check fail.
        int width = 0;
        QString title;
        // Must be queued before the box opens, because the call below blocks until the box is
        // closed.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                width = box->width();
                title = box->windowTitle();
                // Ends the modal loop, so size and title have to be read first.
                box->reject();
            }
        });
        if (c.input)
            dlg::InputBox(QString::fromUtf8(c.prompt), QString::fromUtf8(c.title));
        else
            dlg::MsgBox(QString::fromUtf8(c.prompt), dlg::vbOKOnly, QString::fromUtf8(c.title));
        const QString expected = *c.title ? QString::fromUtf8(c.title) : dlg::kDefaultTitle;
        EXPECT_EQ(title, expected) << c.prompt;
        EXPECT_GE(width, dlg::titleRoomPx(expected)) << c.prompt;
        // The room must exceed the bare text width, or the check above would ignore what else the
        // title bar holds.
        EXPECT_GT(dlg::titleRoomPx(expected), QFontMetrics(QApplication::font()).horizontalAdvance(expected));
    }
}

TEST(Forms, DefaultInstanceIsLoadedOnceAndForgottenOnUnload) {
    frmProbe *a = form<frmProbe>();
    EXPECT_EQ(a->loads, 1);
    EXPECT_EQ(form<frmProbe>(), a);
    EXPECT_TRUE(isFormLoaded<frmProbe>());
    // Asking whether a form is loaded must not create it, unlike form<>().
    EXPECT_FALSE(isFormLoaded<frmOther>());
    a->refuseClose = true;
    EXPECT_FALSE(a->Unload());
    EXPECT_TRUE(isFormLoaded<frmProbe>());
    a->refuseClose = false;
    EXPECT_TRUE(a->Unload());
    EXPECT_EQ(a->unloads, 1);  // a refused query-unload never reaches the unload hook
    EXPECT_FALSE(isFormLoaded<frmProbe>());
    // No event loop runs here to carry out the deferred deletion, so it is forced; `a` must not be
    // used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmProbe *b = form<frmProbe>();
    // A reused object would have counted 2 loads by now.
    EXPECT_EQ(b->loads, 1);
    b->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Forms, ModelessChildrenLiveInTheDocumentAreaAndComeToTheFront) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    Form::setMdiArea(&area);
    frmProbe *p = form<frmProbe>();
    p->Show();
    form<frmOther>()->Show();
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(area.activeSubWindow()->widget(), form<frmOther>());
    form<frmProbe>()->Show();  // shown again: same window, brought forward
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(area.activeSubWindow()->widget(), p);
    EXPECT_EQ(p->activations, 2);  // first show, then the switch back to it
    // Closing the surrounding subwindow has to unload the form just as Unload() does.
    p->subWindow()->close();
    EXPECT_FALSE(isFormLoaded<frmProbe>());
    form<frmOther>()->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The area is a local about to be destroyed, so Form must let go of it first.
    Form::setMdiArea(nullptr);
}

// A document child's normal size is its design size grown to hold its
// controls, however it was first shown: opened beside a maximised child (so
// opened maximised) and then restored, it comes back whole, not as a strip.
TEST(Forms, ChildrenRestoreToTheirDesignSizeGrownToHoldTheirControls) {
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    Form::setMdiArea(&area);
    // The button reaches to 440 and 310; 4 more pixels are kept beyond it on each axis.
    const QSize design(440 + 4, 310 + 4);
    for (bool besideAMaximisedOne : {false, true}) {
        SCOPED_TRACE(besideAMaximisedOne ? "opened beside a maximised child" : "maximised, then restored");
        if (besideAMaximisedOne) {
            form<frmOther>()->Show();
            form<frmOther>()->subWindow()->showMaximized();
        }
        frmDesigned *d = form<frmDesigned>();
        d->Show();
        d->subWindow()->showMaximized();
        // Lets the maximised geometry settle before restoring, so that the restore starts from a
        // real maximised state.
        QApplication::processEvents();
        d->subWindow()->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(d->designSize(), design);
        EXPECT_EQ(d->size(), design);
        EXPECT_TRUE(d->rect().contains(d->button->geometry()));
        d->Unload();
        // Without this check form<>() would create and load the other form in the first pass.
        if (isFormLoaded<frmOther>())
            form<frmOther>()->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Form::setMdiArea(nullptr);
}

TEST(Forms, ModalShowReturnsWhenTheWindowCloses) {
    frmProbe *p = form<frmProbe>();
    // Queued before the blocking Show; naming p as context drops the call should p be destroyed
    // first.
    QTimer::singleShot(0, p, [p] { p->Unload(); });
    p->Show(vbModal);
    EXPECT_FALSE(isFormLoaded<frmProbe>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Forms, WindowsOpenByRegisteredName) {
    registerWindow<frmOther>(QStringLiteral("frmOther"));
    EXPECT_TRUE(windows::isRegistered(QStringLiteral("frmOther")));
    EXPECT_EQ(windows::open(QStringLiteral("frmOther")), form<frmOther>());
    // An unknown name yields null rather than a new form.
    EXPECT_EQ(windows::open(QStringLiteral("frm不存在")), nullptr);
    form<frmOther>()->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Forms, TwipsConvertAtFifteenToThePixel) {
    EXPECT_EQ(tw(5115), 341);
    EXPECT_EQ(tw(15), 1);
    EXPECT_EQ(tw(0), 0);
    QWidget w;
    // At 15 twips to the pixel: 150 → 10, 300 → 20, 1500 → 100 and 450 → 30.
    placeTw(&w, 150, 300, 1500, 450);
    EXPECT_EQ(w.geometry(), QRect(10, 20, 100, 30));
}

}  // namespace
