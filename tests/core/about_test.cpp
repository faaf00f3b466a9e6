/*
 * Opens the about window from the main window's menu, as the superuser, and checks its texts, its
 * place among the document windows, its answer to the system information button and the ways to
 * close it. The tests share a fixture that owns the main window and returns the about window found
 * after the menu entry is used. Closing is judged by whether the form is still loaded.
 */
#include "core/CoreWindows.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "core/AboutWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/SuperuserMainWindow.h"
#include "support/TestDb.h"

#include <QMdiSubWindow>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

class AboutTest : public test::DbTest {
protected:
    test::SuperuserMainWindow main_;

    frmAbout *openFromMenu() { return main_.openFromMenu<frmAbout>(QStringLiteral("关于软件")); }
};

TEST_F(AboutTest, ShowsNameVersionAndOpensOnce) {
    frmAbout *about = openFromMenu();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Caption(), QStringLiteral("关于Calvett"));
    EXPECT_EQ(about->Label7->text(), QStringLiteral("Tessaly1.0.0"));
    EXPECT_EQ(about->lblTitle->text(), QStringLiteral("Calvett的一部分"));
    ASSERT_NE(about->subWindow(), nullptr);
    EXPECT_EQ(main_->mdiArea->activeSubWindow(), about->subWindow());
    EXPECT_FALSE(about->subWindow()->windowFlags() & Qt::WindowSystemMenuHint);  // no control box

    EXPECT_EQ(openFromMenu(), about);
    EXPECT_EQ(main_->mdiArea->subWindowList().size(), 1);
}

TEST_F(AboutTest, SystemInformationIsNotAvailable) {
    frmAbout *about = openFromMenu();
    ASSERT_NE(about, nullptr);
    // Has to exist before the click, so that the message is recorded and answered instead of
    // waiting for a user.
    dlg::DialogScript script;
    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QStringLiteral("此时系统信息不可用"));
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
    EXPECT_TRUE(isFormLoaded<frmAbout>());
}

TEST_F(AboutTest, OkEnterAndEscapeClose) {
    // The Return key is sent to a label, not to the button, so it must reach the window's default
    // action from there.
    const std::function<void(frmAbout *)> closers[] = {
        [](frmAbout *a) { QTest::mouseClick(a->cmdOK, Qt::LeftButton); },
        [](frmAbout *a) { QTest::keyClick(a, Qt::Key_Escape); },
        [](frmAbout *a) { QTest::keyClick(a->Label7, Qt::Key_Return); },
    };
    for (const auto &close : closers) {
        frmAbout *about = openFromMenu();
        ASSERT_NE(about, nullptr);
        close(about);
        EXPECT_FALSE(isFormLoaded<frmAbout>());
        // Carries out the pending deletion, so that the next closer works on a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
