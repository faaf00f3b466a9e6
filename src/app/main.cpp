// The desktop program: the log-in window comes first; it opens the main
// window, and closing that ends the program.
#include "core/Program.h"
#include "app/AllWindows.h"
#include "core/LoginWindow.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/ui/ChineseDesktop.h"
#include "platform/util/Memory.h"

#include <QApplication>

int main(int argc, char **argv) {
    ui::nameChineseWhereTheEnvironmentNamesNoLanguage();  // before anything reads the locale
    memory::keepFreedMemory();
    memory::backHeapWithLargePages();  // while the program has one thread
    QApplication app(argc, argv);
    memory::adviseHeapGrowthWhenIdle();
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setQuitOnLastWindowClosed(false);
    ui::setUpChineseDesktop(app);
    app::registerAllWindows();
    // A save that would change a row its write never compared with what the
    // window showed is refused and rolled back, here as in the tests: the
    // check costs a save a few per cent at most, and it is the last line
    // against a write that overwrites another workstation's change unseen.
    db::setHeldRowsGuard(db::WriteGuard::Refuse);

    QStringList args = QApplication::arguments().mid(1);
    core::setCommandLine(args.join(QLatin1Char(' ')));

    frmLogin *login = form<frmLogin>();
    if (core::programEnded())
        return 0;
    if (!login->loggedOn())
        login->Show();
    return app.exec();
}
