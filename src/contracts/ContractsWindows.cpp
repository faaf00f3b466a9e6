#include "contracts/ContractsWindows.h"

#include "contracts/ContractFilingWindow.h"
#include "contracts/ContractPlanWindow.h"
#include "contracts/ContractReceiptScreenWindow.h"
#include "contracts/ContractReceiptWindow.h"
#include "contracts/ContractStatisticsWindow.h"
#include "contracts/PerformancePlanWindow.h"
#include "contracts/SubjectBrowserWindow.h"
#include "platform/ui/forms/Form.h"

namespace contracts {
void registerContractsWindows() {
    // Each window adds its line here, in menu order; windows opened only
    // from other windows follow.
    registerWindow<frm合同建档处理>(QStringLiteral("frm合同建档处理"));
    registerWindow<frm合同收款>(QStringLiteral("frm合同收款"));
    registerWindow<frm合同收付款统计>(QStringLiteral("frm合同收付款统计"));
    registerWindow<frm财务科目浏览>(QStringLiteral("frm财务科目浏览"));
    registerWindow<frm合同收付款计划设置>(QStringLiteral("frm合同收付款计划设置"));
    registerWindow<frm合同履行计划>(QStringLiteral("frm合同履行计划"));
    registerWindow<frm合同收款处理>(QStringLiteral("frm合同收款处理"));
}
}  // namespace contracts
