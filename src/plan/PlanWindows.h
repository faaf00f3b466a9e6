#pragma once
namespace plan {
// Registers the windows of the annual plan, the funds running report and the
// department plans' approval and query by name.
void registerPlanWindows();
}  // namespace plan
