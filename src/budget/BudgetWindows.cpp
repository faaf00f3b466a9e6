/*
 * Pairs four window classes with strings spelled exactly like the class names, the case of the
 * first letter included, since both frm and Frm occur.
 */
#include "budget/BudgetWindows.h"

#include "budget/BudgetStatusWindow.h"
#include "budget/BudgetReportWindow.h"
#include "budget/ExecutionTableWindow.h"
#include "platform/ui/forms/Form.h"

namespace budget {
void registerBudgetWindows() {
    registerWindow<frm预算收支执行表>(QStringLiteral("frm预算收支执行表"));
    registerWindow<Frm预算执行情况>(QStringLiteral("Frm预算执行情况"));
    registerWindow<Frm预算实际执行情况>(QStringLiteral("Frm预算实际执行情况"));
    registerWindow<frm预算执行报表>(QStringLiteral("frm预算执行报表"));
}
}  // namespace budget
