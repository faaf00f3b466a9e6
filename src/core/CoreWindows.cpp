#include "core/CoreWindows.h"

#include "core/MDIForm1.h"
#include "core/frmLogin.h"

namespace core {
void registerCoreWindows() {
    registerWindow<frmLogin>(QStringLiteral("frmLogin"));
    registerWindow<MDIForm1>(QStringLiteral("MDIForm1"));
}
}  // namespace core
