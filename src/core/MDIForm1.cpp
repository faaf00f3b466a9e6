/*
 * Builds a frame window with a menu bar above an MDI area; on load it names the logged-on person
 * in the caption, hands the area to Form and unloads the log-in window, so the logon context must
 * be filled before.
 */
#include "core/MDIForm1.h"

#include "core/LogonContext.h"
#include "core/Program.h"
#include "core/frmLogin.h"

#include <QVBoxLayout>

MDIForm1::MDIForm1() {
    setMdiChild(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    mdiArea = new QMdiArea(this);
    mdiArea->setBackground(QColor(0xAB, 0xAB, 0xAB));
    layout->addWidget(mdiArea);
    resize(1024, 720);
}

void MDIForm1::Form_Load() {
    const core::LogonContext &c = core::logon();
    const QString who = c.isSuperuser() ? c.LogonUserId
                                        : c.LogonUserName + QLatin1Char(' ') + c.LogonDeptName + QLatin1Char(' ') +
                                              c.LogonPostName;
    setCaption(QStringLiteral("Tessaly - ") + who);
    Form::setMdiArea(mdiArea);
    if (Form *login = Form::instanceOf(typeid(frmLogin)))
        login->Unload();
}

// Form gives up the area before the program ends, since closing this window ends the run.
void MDIForm1::Form_Unload(int &cancel) {
    (void)cancel;
    Form::setMdiArea(nullptr);
    core::EndProgram();
}
