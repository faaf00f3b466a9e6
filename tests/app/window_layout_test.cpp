// Every window the program registers, opened as the menu would open it on the
// demonstration database: each visible control lies inside its parent, no
// label cuts its caption, and no button covers another button or a status
// bar. Windows added later are
// covered as soon as their area registers them.
#include "admin/Demo.h"
#include "funds/WindowDriving.h"
#include "app/AllWindows.h"
#include "budget/BudgetReportWindow.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/PhrasesWindow.h"
#include "reimbursement/VoucherWindow.h"
#include "support/SuperuserMainWindow.h"
#include "support/DemoDbTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString describe(const QWidget *w) {
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *g = qobject_cast<const QGroupBox *>(w))
        text = g->title();
    QString d = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        d += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        d += QStringLiteral(" “%1”").arg(text.left(20));
    const QRect g = w->geometry();
    return d + QStringLiteral(" at %1,%2 %3×%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// Shapes and lines only paint; cut at their parent's edge they lose nothing
// the user reads or uses.
bool isDecoration(const QWidget *w) {
    const QByteArray name(w->metaObject()->className());
    return name == "Shape" || name == "Line";
}

bool isButton(const QWidget *w) { return qobject_cast<const QAbstractButton *>(w) != nullptr; }
bool isStatusBar(const QWidget *w) {
    return qobject_cast<const StatusBar *>(w) != nullptr || qobject_cast<const QStatusBar *>(w) != nullptr;
}

// The widgets a window places itself: its own children and those of plain
// containers (frames, picture boxes, group boxes, the pages of a tab control).
// The inner parts of composite controls (a grid's scroll bars, a combo box's
// button) are the toolkit's business and are not looked into.
bool placesItsOwnChildren(const QWidget *w) {
    if (qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractButton *>(w) ||
        qobject_cast<const QLineEdit *>(w))
        return false;
    const QMetaObject *m = w->metaObject();
    return qobject_cast<const QGroupBox *>(w) || m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
           QByteArray(m->className()) == "PictureBox";
}

QList<QWidget *> placedChildren(QWidget *parent) {
    QList<QWidget *> out;
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        if (QWidget *page = tabs->currentWidget())
            out << page;
        return out;
    }
    for (QWidget *c : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && c->isVisible())
            out << c;
    return out;
}

// A caption that its label cuts: plain text of one line wider than the room
// the label gives it.
bool cutsItsCaption(const QLabel *l) {
    if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText || l->text().contains(QLatin1Char('\n')) ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return false;
    return l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width();
}

// Where a label's caption is drawn (its glyphs, not the room of its line),
// in its parent's coordinates.
QRect captionRect(const QLabel *l) {
    const QFontMetrics fm = l->fontMetrics();
    const QRect line = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                           fm.size(Qt::TextSingleLine, l->text()), l->contentsRect());
    const QRect ink = fm.tightBoundingRect(l->text());  // from the baseline
    return QRect(line.left() + ink.left(), line.top() + fm.ascent() + ink.top(), ink.width(), ink.height())
        .translated(l->pos());
}

// A line of a drawn frame (a shape with a border) that runs through a
// label's caption.
bool crossesAFrame(const QLabel *l, const QList<QWidget *> &siblings) {
    if (l->text().isEmpty() || l->wordWrap() || l->text().contains(QLatin1Char('\n')))
        return false;
    const QRect caption = captionRect(l);
    for (const QWidget *w : siblings) {
        const auto *shape = dynamic_cast<const Shape *>(w);
        if (!shape || shape->BorderStyle() == 0)
            continue;
        const QRect frame = shape->geometry();
        if (caption.intersects(frame) && !frame.contains(caption) && !caption.contains(frame))
            return true;
    }
    return false;
}

// The first column of a grid whose heading is wider than the column, or -1.
int columnCuttingItsHeading(const FlexGrid *g) {
    if (g->FixedRows() < 1)
        return -1;
    for (int c = 0; c < g->Cols(); ++c) {
        const int width = tw(g->ColWidth(c));
        const QString heading = g->TextMatrix(0, c).trimmed();
        if (width > 0 && !heading.isEmpty() && g->fontMetrics().horizontalAdvance(heading) + 2 > width)
            return c;
    }
    return -1;
}

// What is wrong with the placement of the controls under `parent`, each line
// naming the window and the controls.
void collectFaults(const QString &window, QWidget *parent, QStringList &faults) {
    const QList<QWidget *> kids = placedChildren(parent);
    const bool tabPage = qobject_cast<QTabWidget *>(parent) != nullptr;
    for (QWidget *c : kids) {
        if (!tabPage && !isDecoration(c) && !parent->rect().contains(c->geometry()))
            faults << QStringLiteral("%1: %2 sticks out of its parent %3 (%4×%5)")
                          .arg(window, describe(c), QString::fromLatin1(parent->metaObject()->className()))
                          .arg(parent->width())
                          .arg(parent->height());
        if (auto *l = qobject_cast<QLabel *>(c); l && cutsItsCaption(l))
            faults << QStringLiteral("%1: %2 cuts its caption").arg(window, describe(c));
        if (auto *l = qobject_cast<QLabel *>(c); l && crossesAFrame(l, kids))
            faults << QStringLiteral("%1: a frame's line runs through %2").arg(window, describe(c));
        if (auto *g = dynamic_cast<FlexGrid *>(c); g && g->isVisible())
            if (const int col = columnCuttingItsHeading(g); col >= 0)
                faults << QStringLiteral("%1: %2 cuts the heading “%3”").arg(window, describe(c), g->TextMatrix(0, col).trimmed());
        if (placesItsOwnChildren(c) || qobject_cast<QTabWidget *>(c))
            collectFaults(window, c, faults);
    }
    for (int i = 0; i < kids.size(); ++i)
        for (int j = i + 1; j < kids.size(); ++j) {
            QWidget *a = kids[i], *b = kids[j];
            const bool clash = (isButton(a) && (isButton(b) || isStatusBar(b))) || (isButton(b) && isStatusBar(a));
            if (clash && a->geometry().intersects(b->geometry()))
                faults << QStringLiteral("%1: %2 overlaps %3").arg(window, describe(a), describe(b));
        }
}

class WindowLayout : public test::DemoDbTest {
protected:
    static void SetUpTestSuite() {
        DemoDbTest::SetUpTestSuite();
        app::registerAllWindows();
    }
};

TEST_F(WindowLayout, EveryRegisteredWindowHoldsItsControlsAtItsDesignSize) {
    dlg::DialogScript script;  // whatever a window asks on opening gets its first button
    test::SuperuserMainWindow main;
    // A document area larger than the offscreen screen, so that every window
    // opens at its design size.
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    Form::setMdiArea(&area);
    QStringList faults;
    // TESSALY_WINDOW_SHOTS names a folder that gets a picture of every window.
    const QString shots = qEnvironmentVariable("TESSALY_WINDOW_SHOTS");
    const QStringList names = windows::registeredNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        if (name == QStringLiteral("frmLogin") || name == QStringLiteral("MDIForm1"))
            continue;  // the program's start and the frame every other window opens in
        if (name.endsWith(QStringLiteral("(合同编号)")))
            continue;  // a menu item that asks for a contract first; its window is registered by its own name
        Form *f = windows::open(name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        f->Show();
        QApplication::processEvents();
        if (f->width() < f->designSize().width() || f->height() < f->designSize().height())
            faults << QStringLiteral("%1: opened at %2×%3, smaller than its design size %4×%5")
                          .arg(name)
                          .arg(f->width())
                          .arg(f->height())
                          .arg(f->designSize().width())
                          .arg(f->designSize().height());
        if (QMdiSubWindow *frame = f->subWindow(); frame && !frame->contentsRect().contains(f->geometry()))
            faults << QStringLiteral("%1: its frame (%2×%3) cuts it off").arg(name).arg(frame->width()).arg(frame->height());
        if (qEnvironmentVariableIsSet("TESSALY_LAYOUT_DEBUG"))
            qInfo() << name << f->size() << f->designSize();
        collectFaults(name, f, faults);
        if (!shots.isEmpty())
            (f->subWindow() ? area.grab() : f->grab()).save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Form::setMdiArea(main->mdiArea);
    collectFaults(QStringLiteral("MDIForm1"), main.get(), faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// The invoice-subject mapping opens from 基础设置 like the other master-data
// windows, and the finance office's posts are granted it.
TEST_F(WindowLayout, TheSubjectMappingOpensFromTheMenu) {
    test::SuperuserMainWindow main;
    QAction *item = main->menuControl(QStringLiteral("frm会计科目转换"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("会计科目转换"));
    item->trigger();
    const QList<Form *> loaded = Form::loadedForms();
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(),
                            [](Form *f) { return f->Caption() == QStringLiteral("会计科目转换"); }));
    EXPECT_TRUE(postEnables(QStringLiteral("002001"), {QStringLiteral("基础设置"), QStringLiteral("frm会计科目转换")}));
    drive::unloadAll();
}

// The frame a menu item opens, active in the document area.
QMdiSubWindow *openedFrame(test::SuperuserMainWindow &main, const char *item) {
    main->menuControl(QString::fromUtf8(item))->trigger();
    QApplication::processEvents();
    return main->mdiArea->activeSubWindow();
}

// The dashboard and the register fill the document area, without a control
// box. A fixed window opened over them (合同流转信息) stands in front; behind
// it they keep filling the area, never larger than it nor shrunk to a size
// no control box could undo, and activated again they are maximised.
TEST_F(WindowLayout, MaximisedWindowsKeepFillingTheAreaBehindAFixedOne) {
    dlg::DialogScript script;
    test::SuperuserMainWindow main;
    main->resize(1280, 800);
    main->show();
    QApplication::processEvents();
    QMdiArea *area = main->mdiArea;
    const auto frameOf = [&](const char *item) { return openedFrame(main, item); };
    QMdiSubWindow *affairs = frameOf("合同事务处理");
    QMdiSubWindow *contracts = frameOf("frm合同管理");
    ASSERT_TRUE(affairs && contracts && affairs != contracts);
    EXPECT_TRUE(contracts->isMaximized());
    QMdiSubWindow *inTray = frameOf("frm合同流转信息");
    ASSERT_TRUE(inTray && inTray != contracts);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), inTray);
    for (QMdiSubWindow *big : {affairs, contracts}) {
        EXPECT_TRUE(big->isMaximized() || big->geometry() == area->viewport()->rect())
            << big->windowTitle().toStdString() << " at " << big->geometry().width() << "x" << big->geometry().height();
        EXPECT_FALSE(big->windowFlags() & Qt::WindowCloseButtonHint);
    }
    area->setActiveSubWindow(affairs);
    QApplication::processEvents();
    EXPECT_TRUE(affairs->isMaximized());
    drive::unloadAll();
}

// Windows of fixed size opened from the menu (会计科目转换, 关于软件) over
// maximised ones stand in front of them at their own size, and every
// maximised window behind them stays maximised: 预算执行报表 keeps its grid
// as wide as it was. Restored to their normal size (as the document area
// did when a window that cannot be maximised became active), they shrank
// and the report's grid was cut. A window that can be maximised still
// takes over maximised from a maximised one.
TEST_F(WindowLayout, AFixedWindowOpenedOverMaximisedOnesLeavesThemMaximised) {
    dlg::DialogScript script;
    test::SuperuserMainWindow main;
    main->show();
    QApplication::processEvents();
    QMdiArea *area = main->mdiArea;
    const auto frameOf = [&](const char *item) { return openedFrame(main, item); };
    QMdiSubWindow *report = frameOf("frm预算执行报表");
    QMdiSubWindow *plan = frameOf("年度预算计划编制");
    ASSERT_TRUE(report && plan && report != plan);
    auto *reportWindow = dynamic_cast<frm预算执行报表 *>(report->widget());
    ASSERT_NE(reportWindow, nullptr);
    const QRect grid = reportWindow->MSFlexGrid1->geometry();
    for (const char *fixed : {"frm会计科目转换", "关于软件"}) {
        QMdiSubWindow *dialog = frameOf(fixed);
        ASSERT_TRUE(dialog && dialog != report && dialog != plan) << fixed;
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isMaximized()) << fixed;
        EXPECT_EQ(dialog->widget()->size(), dialog->widget()->minimumSize()) << fixed;
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), dialog) << fixed;
        for (QMdiSubWindow *big : {report, plan}) {
            EXPECT_TRUE(big->isMaximized()) << fixed << " over " << big->windowTitle().toStdString();
            EXPECT_EQ(big->geometry(), area->viewport()->rect()) << fixed << " over " << big->windowTitle().toStdString();
        }
        EXPECT_EQ(reportWindow->MSFlexGrid1->geometry(), grid) << fixed;
    }
    area->setActiveSubWindow(report);
    QApplication::processEvents();
    EXPECT_TRUE(report->isMaximized());
    EXPECT_EQ(reportWindow->MSFlexGrid1->geometry(), grid);

    // A window the user may size, opened after a maximised one, opens maximised.
    auto *sizable = new Form;
    sizable->resize(300, 200);
    sizable->Show();
    QApplication::processEvents();
    ASSERT_NE(sizable->subWindow(), nullptr);
    EXPECT_TRUE(sizable->subWindow()->isMaximized());
    sizable->Unload();
    drive::unloadAll();
}

}  // namespace

namespace {

// A fixed dialog's frame: a dialog of its own in front of the main window,
// a title bar with a close button, no minimise or maximise button, a size
// the user cannot change.
void expectFixedDialogInFrontOf(QWidget *w, QWidget *main) {
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), main);
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(f & Qt::CustomizeWindowHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
}

// 常用审批用语设置 from the menu opens as the approval window opens it: a
// fixed dialog, modal, in front of the main window, closed by Esc whether
// the list (which has the focus when it opens) or the text box has it. The
// voucher window has the same frame.
TEST_F(WindowLayout, FixedDialogsStandInFrontOfTheMainWindowWithoutMinimiseOrMaximise) {
    dlg::DialogScript script;
    test::SuperuserMainWindow main;
    main->show();
    struct Focused {
        const char *name;
        QWidget *(*control)(frm常用审批用语设置 *);
    };
    const Focused focusedControls[] = {
        {"MSFlexGrid1", [](frm常用审批用语设置 *w) -> QWidget * { return w->MSFlexGrid1; }},
        {"Text1", [](frm常用审批用语设置 *w) -> QWidget * { return w->Text1; }},
    };
    for (const Focused &focused : focusedControls) {
        bool seen = false;
        bool closedByEsc = false;
        QTimer::singleShot(0, [&] {
            auto *w = dynamic_cast<frm常用审批用语设置 *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            seen = true;
            EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
            expectFixedDialogInFrontOf(w, main.get());
            QWidget *control = focused.control(w);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
            closedByEsc = !isFormLoaded<frm常用审批用语设置>();
            if (!closedByEsc)
                w->Unload();  // ends the modal loop, so that the test goes on
        });
        main->menuControl(QStringLiteral("frm常用审批用语设置"))->trigger();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(closedByEsc) << "Esc in " << focused.name;
    }
    expectFixedDialogInFrontOf(form<frm财务凭证打印>(), main.get());
    drive::unloadAll();
}

}  // namespace

