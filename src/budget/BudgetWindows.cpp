#include "budget/BudgetWindows.h"

#include "budget/ExecutionTableWindow.h"
#include "platform/ui/forms/Form.h"

namespace budget {
void registerBudgetWindows() { registerWindow<frm预算收支执行表>(QStringLiteral("frm预算收支执行表")); }
}  // namespace budget
