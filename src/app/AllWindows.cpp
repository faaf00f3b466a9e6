/*
 * Runs the window registration of core and then of the six other areas; a new area's windows join
 * this shared list only once its call is added here.
 */
#include "app/AllWindows.h"

#include "budget/BudgetWindows.h"
#include "contracts/ContractsWindows.h"
#include "core/CoreWindows.h"
#include "funds/FundsWindows.h"
#include "masterdata/MasterdataWindows.h"
#include "plan/PlanWindows.h"
#include "reimbursement/ReimbursementWindows.h"

namespace app {
void registerAllWindows() {
    core::registerCoreWindows();
    masterdata::registerMasterdataWindows();
    plan::registerPlanWindows();
    funds::registerFundsWindows();
    reimbursement::registerReimbursementWindows();
    contracts::registerContractsWindows();
    budget::registerBudgetWindows();
}
}  // namespace app
