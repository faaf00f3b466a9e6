#pragma once
namespace funds {
// Registers the windows of the research, special, managed and quota funds,
// their receipts, allocations and usage reports by name.
void registerFundsWindows();
}  // namespace funds
