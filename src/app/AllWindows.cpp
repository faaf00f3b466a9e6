#include "app/AllWindows.h"

#include "contracts/ContractReferences.h"
#include "contracts/ContractsWindows.h"
#include "core/CoreWindows.h"
#include "funds/FundsReferences.h"
#include "funds/FundsWindows.h"
#include "masterdata/MasterdataWindows.h"
#include "masterdata/TableReferences.h"
#include "plan/PlanReferences.h"
#include "plan/PlanWindows.h"
#include "reimbursement/ReimbursementReferences.h"
#include "reimbursement/ReimbursementWindows.h"

namespace app {
void registerAllWindows() {
    core::registerCoreWindows();
    masterdata::registerMasterdataWindows();
    plan::registerPlanWindows();
    funds::registerFundsWindows();
    reimbursement::registerReimbursementWindows();
    contracts::registerContractsWindows();
}

void registerAllReferences() {
    masterdata::registerMasterdataReferences();
    plan::registerPlanReferences();
    funds::registerFundsReferences();
    reimbursement::registerReimbursementReferences();
    contracts::registerContractReferences();
}
}  // namespace app
