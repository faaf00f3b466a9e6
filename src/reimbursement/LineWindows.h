#pragma once
#include "reimbursement/QueryData.h"

#include <QString>
#include <optional>

// Opening the windows a shown reimbursement line leads to, by name through
// the window registry, with what each needs to know. A window that is not
// installed yet answers "该功能尚未安装".
namespace reimbursement {

// The attachments window of one line of a form, read-only (Tag "审批") and
// modeless, brought to the front. For a cost-shared form `sharing` holds
// the form's sharing, which the window's cost-sharing panel then shows over
// the receipts.
void showLineAttachments(qint64 lineId, qint64 formId, const std::optional<CostSharing> &sharing);

// The finance-subject browser, modal, on the subjects that fit a line: its
// Tag is the form's department, the properties "Text1(0).Tag" and
// "Text1(1).Tag" the line's 报销类型 and 报销费用类别, "TreeView1.Tag" the
// line row and "Command1.Tag" "审批". Nothing comes back.
void showSubjectBrowser(const QString &departmentCode, const QString &reimbursementType,
                        const QString &expenseCategory, int lineRow);

}  // namespace reimbursement
