#pragma once
namespace plan {
// Registers the windows of the annual plan and the funds running report by name.
void registerPlanWindows();
}  // namespace plan
