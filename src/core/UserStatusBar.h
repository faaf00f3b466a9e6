#pragma once

class StatusBar;
class QWidget;

namespace core {

// The status bar of the working windows along the bottom of `window`:
// "部门", the user's department, "岗位", the user's post, an empty panel,
// the date and the time. The department and post panels are empty until
// showLogonInStatusBar fills them.
StatusBar *addUserStatusBar(QWidget *window);

// Sets panels 2 and 4 to one blank followed by LogonDeptName and
// LogonPostName.
void showLogonInStatusBar(StatusBar *bar);

}  // namespace core
