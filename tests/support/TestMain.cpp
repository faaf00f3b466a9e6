// The main of every test program: an offscreen QApplication with the
// program's Chinese faces and dialog texts, a private settings folder, then
// the tests (or the one task of a child process).
#include "platform/ui/ChineseDesktop.h"
#include "support/ChildProcesses.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ui::nameChineseWhereTheEnvironmentNamesNoLanguage();  // before anything reads the locale
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The workstation's system-wide settings too, never the real /etc/xdg.
    QTemporaryDir systemConfig;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemConfig.path());
    QApplication app(argc, argv);
    ui::setUpChineseDesktop(app);
    if (const auto childExit = test::runChildTaskIfAsked())
        return *childExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
