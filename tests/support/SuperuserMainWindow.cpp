/*
 * Puts the session in place before the main form is made, and ends it only after the form is gone.
 */
#include "support/SuperuserMainWindow.h"

#include "core/CoreWindows.h"
#include "core/LogonContext.h"
#include "core/Program.h"
#include "support/LogIn.h"

#include <QCoreApplication>

namespace test {

SuperuserMainWindow::SuperuserMainWindow() {
    core::registerCoreWindows();
    core::setEndProgramHandler([] {});
    startSuperuserSession(db::Db::shared());
    main_ = form<MDIForm1>();
    main_->Show();
}

SuperuserMainWindow::~SuperuserMainWindow() {
    // Skipped when the test has already closed the window itself.
    if (isFormLoaded<MDIForm1>())
        main_->Unload();
    // Carries out pending deleteLater calls while the session still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::setEndProgramHandler(nullptr);
    core::resetProgramEnded();
    core::endSession();
}

}  // namespace test
