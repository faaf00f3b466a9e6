#pragma once
namespace budget {
// Registers the windows of the budget analyses by name.
void registerBudgetWindows();
}  // namespace budget
