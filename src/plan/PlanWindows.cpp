#include "plan/PlanWindows.h"

#include "plan/frm经费运行情况.h"
#include "plan/frm预算计划.h"
#include "platform/ui/forms/Form.h"

namespace plan {
void registerPlanWindows() {
    registerWindow<frm预算计划>(QStringLiteral("frm预算计划"));
    registerWindow<frm经费运行情况>(QStringLiteral("frm经费运行情况"));
}
}  // namespace plan
