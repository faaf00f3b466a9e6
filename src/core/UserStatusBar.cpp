/*
 * Builds the status bar and writes the logged-on user's department and post into it. The two
 * functions depend on the same panel order: counted from 1, panels 2 and 4 are the blank ones
 * behind the captions.
 */
#include "core/UserStatusBar.h"

#include "core/LogonContext.h"
#include "platform/ui/controls/StatusBar.h"

#include <QWidget>

namespace core {

StatusBar *addUserStatusBar(QWidget *window) {
    auto *bar = new StatusBar(window);
    bar->AddPanel(QStringLiteral("部门"), sbrText, 600);
    bar->AddPanel(QString(), sbrText, 1800);
    bar->AddPanel(QStringLiteral("岗位"), sbrText, 600);
    bar->AddPanel(QString(), sbrText, 1800);
    bar->AddPanel(QString(), sbrText, 600, sbrSpring);
    bar->AddPanel(QString(), sbrDate, 1200);
    bar->AddPanel(QString(), sbrTime, 800);
    // Placed from the window's present size; nothing here follows a later resize.
    bar->setGeometry(0, window->height() - bar->height(), window->width(), bar->height());
    return bar;
}

void showLogonInStatusBar(StatusBar *bar) {
    bar->Panels(2)->setText(QStringLiteral(" ") + logon().LogonDeptName);
    bar->Panels(4)->setText(QStringLiteral(" ") + logon().LogonPostName);
}

}  // namespace core
