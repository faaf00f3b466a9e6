#include "app/AllWindows.h"

#include "core/CoreWindows.h"
#include "funds/FundsWindows.h"
#include "masterdata/MasterdataWindows.h"
#include "plan/PlanWindows.h"

namespace app {
void registerAllWindows() {
    core::registerCoreWindows();
    masterdata::registerMasterdataWindows();
    plan::registerPlanWindows();
    funds::registerFundsWindows();
}
}  // namespace app
