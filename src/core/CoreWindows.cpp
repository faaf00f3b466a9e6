#include "core/CoreWindows.h"

#include "core/MDIForm1.h"
#include "core/frmAbout.h"
#include "core/frmLogin.h"
#include "core/frm会计科目浏览.h"

namespace core {
void registerCoreWindows() {
    registerWindow<frmLogin>(QStringLiteral("frmLogin"));
    registerWindow<MDIForm1>(QStringLiteral("MDIForm1"));
    registerWindow<frmAbout>(QStringLiteral("frmAbout"));
    registerWindow<frm会计科目浏览>(QStringLiteral("frm会计科目浏览"));
}
}  // namespace core
