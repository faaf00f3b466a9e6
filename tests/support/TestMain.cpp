// The main of every test program: an offscreen QApplication with the
// program's Chinese faces and dialog texts, a private settings folder, then
// the tests (or the one task of a child process).
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/ui/ChineseDesktop.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/ChildProcesses.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace test {

namespace {
db::WriteGuard g_heldRowsGuardAtStart = db::WriteGuard::Off;
}

db::WriteGuard heldRowsGuardAtStart() { return g_heldRowsGuardAtStart; }

// Write statements of the program's code run only inside guarded writes:
// one that does not fails the test that ran it. TESSALY_WRITE_GUARD=note
// only tells (to list every such write of a run at once), "off" ignores it.
void guardWrites() {
    const QByteArray mode = qgetenv("TESSALY_WRITE_GUARD");
    db::setWriteGuard(mode == "note" ? db::WriteGuard::Note : mode == "off" ? db::WriteGuard::Off : db::WriteGuard::Refuse);
    // A write of rows its write did not hold fails the test that ran it as
    // well; TESSALY_HELD_GUARD=note only lists them (in the suite's report),
    // "off" ignores them.
    const QByteArray held = qgetenv("TESSALY_HELD_GUARD");
    db::setHeldRowsGuard(held == "note" ? db::WriteGuard::Note : held == "off" ? db::WriteGuard::Off : db::WriteGuard::Refuse);
}

// A write the guard refused inside a window reaches the user as the window's
// error box: in a test it fails the running test with the box's text (the
// statement and its place) and the box is not shown, so that no test waits
// on a modal box until its time runs out.
void failOnRefusedWriteBoxes() {
    dlg::setBoxCheck([](const dlg::Asked &a) {
        if (!a.text.contains(db::kUnguardedWriteMessage))
            return false;
        ADD_FAILURE() << "a write statement outside a guarded write reached a message box: " << a.text.toStdString();
        return true;
    });
}

// Where TESSALY_WRITE_REPORTS names a folder, each test program (and each
// child process it runs) leaves there the guarded writes it opened and the
// unguarded write statements it met, which the suite's coverage check
// gathers once every program has run.
void reportGuardedWrites() {
    const QString folder = qEnvironmentVariable("TESSALY_WRITE_REPORTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    db::writeGuardReport(folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                         QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
                         QStringLiteral(".txt"));
}

}  // namespace test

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
    test::g_heldRowsGuardAtStart = db::heldRowsGuard();
    test::guardWrites();
    test::failOnRefusedWriteBoxes();
    if (const auto childExit = test::runChildTaskIfAsked()) {
        test::reportGuardedWrites();
        return *childExit;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    test::reportGuardedWrites();
    return result;
}
