#include "funds/FundsWindows.h"

#include "funds/ManagedFundWindow.h"
#include "funds/QuotaPlanWindow.h"
#include "funds/SpecialFundWindow.h"
#include "platform/ui/forms/Form.h"

namespace funds {
void registerFundsWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<frm专项计划信息>(QStringLiteral("frm专项计划信息"));
    registerWindow<frm代管经费信息>(QStringLiteral("frm代管经费信息"));
    registerWindow<frm额度计划信息>(QStringLiteral("frm额度计划信息"));
}
}  // namespace funds
