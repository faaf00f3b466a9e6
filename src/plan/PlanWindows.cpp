/*
 * Ties each window class of the planning area to the name it can be opened by; each string repeats
 * its class's name, so the two have to be changed together.
 */
#include "plan/PlanWindows.h"

#include "plan/FundsRunningReportWindow.h"
#include "plan/AnnualPlanWindow.h"
#include "plan/BudgetSystemWindow.h"
#include "plan/PlanApprovalWindow.h"
#include "plan/PlanQueryWindow.h"
#include "platform/ui/forms/Form.h"

namespace plan {
void registerPlanWindows() {
    registerWindow<frm预算计划>(QStringLiteral("frm预算计划"));
    registerWindow<frm经费运行情况>(QStringLiteral("frm经费运行情况"));
    registerWindow<Frm预算计划体系设置>(QStringLiteral("Frm预算计划体系设置"));
    registerWindow<frm预算计划审批>(QStringLiteral("frm预算计划审批"));
    registerWindow<frm预算计划查询>(QStringLiteral("frm预算计划查询"));
}
}  // namespace plan
