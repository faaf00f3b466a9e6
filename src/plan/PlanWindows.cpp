#include "plan/PlanWindows.h"

#include "plan/frm经费运行情况.h"
#include "platform/ui/forms/Form.h"

namespace plan {
void registerPlanWindows() {
    registerWindow<frm经费运行情况>(QStringLiteral("frm经费运行情况"));
}
}  // namespace plan
