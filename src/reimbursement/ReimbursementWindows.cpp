/*
 * Ties each reimbursement window class to a text name, so that other code can ask for a window by
 * name without including its header. The type and the string on a line are separate: the compiler
 * checks the class but not the spelling of the name.
 */
#include "reimbursement/ReimbursementWindows.h"

#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalWindow.h"
#include "reimbursement/PaidFormsWindow.h"
#include "reimbursement/PaymentSheetsWindow.h"
#include "reimbursement/PaymentWindow.h"
#include "reimbursement/AttachmentsWindow.h"
#include "reimbursement/PhrasesWindow.h"
#include "reimbursement/PurchaseDetailsWindow.h"
#include "reimbursement/ReimbursementEntryWindow.h"
#include "reimbursement/StatusQueryWindow.h"
#include "reimbursement/VoucherWindow.h"
#include "reimbursement/RouteSettingsWindow.h"

namespace reimbursement {
// Has to run before a window listed here is asked for by name, since a name means nothing until
// its line has run.
void registerReimbursementWindows() {
    // Each window adds its line here, in menu order; windows opened only
    // from other windows follow.
    registerWindow<frm报销单处理>(QStringLiteral("frm报销单处理"));
    registerWindow<Frm报销审批处理>(QStringLiteral("Frm报销审批处理"));
    registerWindow<frm常用审批用语设置>(QStringLiteral("frm常用审批用语设置"));
    registerWindow<frm报销支付确认>(QStringLiteral("frm报销支付确认"));
    registerWindow<frm报销支付确认单>(QStringLiteral("frm报销支付确认单"));
    registerWindow<frm财务凭证打印>(QStringLiteral("frm财务凭证打印"));
    registerWindow<frm报销审批路径设置>(QStringLiteral("frm报销审批路径设置"));
    registerWindow<frm报销单附件>(QStringLiteral("frm报销单附件"));
    registerWindow<Frm物资采购报销详细信息>(QStringLiteral("Frm物资采购报销详细信息"));
    registerWindow<frm报销清单>(QStringLiteral("frm报销清单"));
    registerWindow<Frm报销审批查询>(QStringLiteral("Frm报销审批查询"));
}
}  // namespace reimbursement
