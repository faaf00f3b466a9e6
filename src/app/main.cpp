// The desktop program: the log-in window comes first; it opens the main
// window, and closing that ends the program.
#include "core/Program.h"
#include "app/AllWindows.h"
#include "core/LoginWindow.h"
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

    QStringList args = QApplication::arguments().mid(1);
    core::setCommandLine(args.join(QLatin1Char(' ')));

    frmLogin *login = form<frmLogin>();
    if (core::programEnded())
        return 0;
    if (!login->loggedOn())
        login->Show();
    return app.exec();
}
