#include "reimbursement/ReimbursementWindows.h"

#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalWindow.h"
#include "reimbursement/PhrasesWindow.h"

namespace reimbursement {
void registerReimbursementWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<Frm报销审批处理>(QStringLiteral("Frm报销审批处理"));
    registerWindow<frm常用审批用语设置>(QStringLiteral("frm常用审批用语设置"));
}
}  // namespace reimbursement
