#pragma once
namespace masterdata {
// Registers the windows of the funds master data by name.
void registerMasterdataWindows();
}  // namespace masterdata
