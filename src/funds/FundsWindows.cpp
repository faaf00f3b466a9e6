#include "funds/FundsWindows.h"

#include "funds/QuotaPlanWindow.h"
#include "platform/ui/forms/Form.h"

namespace funds {
void registerFundsWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<frm额度计划信息>(QStringLiteral("frm额度计划信息"));
}
}  // namespace funds
