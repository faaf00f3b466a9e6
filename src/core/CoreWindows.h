#pragma once
namespace core {
// Registers the windows of this area by name.
void registerCoreWindows();
}  // namespace core
