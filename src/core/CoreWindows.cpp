/*
 * Registers four window classes, each under a string that spells its class name; renaming a class
 * does not change its string.
 */
#include "core/CoreWindows.h"

#include "core/MainWindow.h"
#include "core/AboutWindow.h"
#include "core/LoginWindow.h"
#include "core/SubjectPickerWindow.h"

namespace core {
void registerCoreWindows() {
    registerWindow<frmLogin>(QStringLiteral("frmLogin"));
    registerWindow<MDIForm1>(QStringLiteral("MDIForm1"));
    registerWindow<frmAbout>(QStringLiteral("frmAbout"));
    registerWindow<frm会计科目浏览>(QStringLiteral("frm会计科目浏览"));
}
}  // namespace core
