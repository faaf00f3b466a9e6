#include "core/CoreWindows.h"

#include "core/MDIForm1.h"
#include "core/frmAbout.h"
#include "core/frmLogin.h"

namespace core {
void registerCoreWindows() {
    registerWindow<frmLogin>(QStringLiteral("frmLogin"));
    registerWindow<MDIForm1>(QStringLiteral("MDIForm1"));
    registerWindow<frmAbout>(QStringLiteral("frmAbout"));
}
}  // namespace core
