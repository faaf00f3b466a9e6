#include "reimbursement/ReimbursementWindows.h"

#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalWindow.h"
#include "reimbursement/PhrasesWindow.h"
#include "reimbursement/ReimbursementEntryWindow.h"

namespace reimbursement {
void registerReimbursementWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<frm报销单处理>(QStringLiteral("frm报销单处理"));
    registerWindow<Frm报销审批处理>(QStringLiteral("Frm报销审批处理"));
    registerWindow<frm常用审批用语设置>(QStringLiteral("frm常用审批用语设置"));
}
}  // namespace reimbursement
