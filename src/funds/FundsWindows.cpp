#include "funds/FundsWindows.h"

#include "platform/ui/forms/Form.h"

namespace funds {
void registerFundsWindows() {
    // Each window adds its line here, in menu order.
}
}  // namespace funds
