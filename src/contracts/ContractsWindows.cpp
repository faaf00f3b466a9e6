/*
 * Makes the contract windows reachable by name and opens windows for callers that know only a
 * name. registerContractsWindows pairs each window class with a text equal to its class name, and
 * openInstalledWindow looks a name up among the registered windows before opening it. Registration
 * therefore has to run first, or the contract windows are reported as not installed.
 */
#include "contracts/ContractsWindows.h"

#include "contracts/CirculationPathEditWindow.h"
#include "contracts/ContractAffairsWindow.h"
#include "contracts/ContractAttachmentsWindow.h"
#include "contracts/ContractEditorWindow.h"
#include "contracts/ContractNumberWindows.h"
#include "contracts/ContractFilingWindow.h"
#include "contracts/ContractPaymentWindow.h"
#include "contracts/ContractPlanWindow.h"
#include "contracts/ContractRegisterWindow.h"
#include "contracts/ContractReceiptScreenWindow.h"
#include "contracts/ContractReceiptWindow.h"
#include "contracts/ContractStatisticsWindow.h"
#include "contracts/ContractTypesWindow.h"
#include "contracts/ContractViewerWindow.h"
#include "contracts/CountersignInTrayWindow.h"
#include "contracts/CountersignSubmissionWindow.h"
#include "contracts/PerformancePlanWindow.h"
#include "contracts/SubjectBrowserWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"

namespace contracts {
// The text is what callers pass to find the window, so renaming a class means changing its text
// here and at each place that opens it by name.
void registerContractsWindows() {
    // Each window adds its line here, in menu order; windows opened only
    // from other windows follow.
    registerWindow<frm合同建档处理>(QStringLiteral("frm合同建档处理"));
    registerWindow<frm合同管理>(QStringLiteral("frm合同管理"));
    registerWindow<frm合同事务处理>(QStringLiteral("frm合同事务处理"));
    registerWindow<frm合同收款>(QStringLiteral("frm合同收款"));
    registerWindow<frm合同收付款统计>(QStringLiteral("frm合同收付款统计"));
    registerWindow<frm财务科目浏览>(QStringLiteral("frm财务科目浏览"));
    registerWindow<frm合同收付款计划设置>(QStringLiteral("frm合同收付款计划设置"));
    registerWindow<frm合同履行计划>(QStringLiteral("frm合同履行计划"));
    registerWindow<Frm合同信息>(QStringLiteral("Frm合同信息"));
    registerWindow<frm合同信息浏览>(QStringLiteral("frm合同信息浏览"));
    registerWindow<frm合同付款处理>(QStringLiteral("frm合同付款处理"));
    registerWindow<frm合同收款处理>(QStringLiteral("frm合同收款处理"));
    registerWindow<frm合同类型设置>(QStringLiteral("frm合同类型设置"));
    registerWindow<frm合同流转信息>(QStringLiteral("frm合同流转信息"));
    registerWindow<frm合同附件处理>(QStringLiteral("frm合同附件处理"));
    registerWindow<frm合同会签提交处理>(QStringLiteral("frm合同会签提交处理"));
    registerWindow<frm合同流转路径修改>(QStringLiteral("frm合同流转路径修改"));
    registerContractNumberItems();
}

Form *openInstalledWindow(const QString &name) {
    // Asked first so that an unknown name ends in a message and nullptr instead of reaching
    // windows::open; a caller has to test the result before using it.
    if (!windows::isRegistered(name)) {
        dlg::MsgBox(QStringLiteral("该功能尚未安装"), dlg::vbInformation);
        return nullptr;
    }
    return windows::open(name);
}
}  // namespace contracts
