#include "masterdata/MasterdataWindows.h"

#include "masterdata/frm经费类别设置.h"
#include "platform/ui/forms/Form.h"

namespace masterdata {
void registerMasterdataWindows() {
    registerWindow<frm经费类别设置>(QStringLiteral("frm经费类别设置"));
}
}  // namespace masterdata
