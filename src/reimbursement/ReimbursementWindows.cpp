#include "reimbursement/ReimbursementWindows.h"

#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalWindow.h"
#include "reimbursement/PaymentSheetsWindow.h"
#include "reimbursement/PaymentWindow.h"
#include "reimbursement/PhrasesWindow.h"
#include "reimbursement/ReimbursementEntryWindow.h"
#include "reimbursement/VoucherWindow.h"

namespace reimbursement {
void registerReimbursementWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<frm报销单处理>(QStringLiteral("frm报销单处理"));
    registerWindow<Frm报销审批处理>(QStringLiteral("Frm报销审批处理"));
    registerWindow<frm常用审批用语设置>(QStringLiteral("frm常用审批用语设置"));
    registerWindow<frm报销支付确认>(QStringLiteral("frm报销支付确认"));
    registerWindow<frm报销支付确认单>(QStringLiteral("frm报销支付确认单"));
    registerWindow<frm财务凭证打印>(QStringLiteral("frm财务凭证打印"));
}
}  // namespace reimbursement
