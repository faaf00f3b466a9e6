#include "plan/PlanWindows.h"

#include "platform/ui/forms/Form.h"

namespace plan {
void registerPlanWindows() {
}
}  // namespace plan
