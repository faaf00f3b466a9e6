#pragma once
namespace contracts {
// Registers the windows of contracts by name.
void registerContractsWindows();
}  // namespace contracts
