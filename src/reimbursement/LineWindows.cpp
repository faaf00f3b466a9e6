/*
 * Opens the windows that a reimbursement line leads to. The attachments window is obtained through
 * its own typed function and takes the cost sharing as a list of structs, while the subject
 * browser is found by registered name and fed through its Tag and named properties.
 */
#include "reimbursement/LineWindows.h"

#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/AttachmentsWindow.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/QueryFilters.h"


namespace reimbursement {

namespace {

// The registered window of that name, or nullptr after telling the user
// that it is not installed.
Form *installed(const QString &name) {
    if (!windows::isRegistered(name)) {
        dlg::MsgBox(QStringLiteral("该功能尚未安装"), dlg::vbInformation);
        return nullptr;
    }
    return windows::open(name);
}

}  // namespace

void showLineAttachments(qint64 lineId, qint64 formId, const std::optional<CostSharing> &sharing) {
    frm报销单附件 *f = attachmentsFor(lineId, formId, QStringLiteral("审批"));
    if (sharing) {
        std::vector<frm报销单附件::Share> shares;
        // Only cells 1 to 3 are passed on and cell 0 is dropped, so each row from costSharingCells
        // must hold at least four cells.
        for (const QStringList &cells : costSharingCells(*sharing))
            shares.push_back({cells[1], cells[2], cells[3]});
        f->showCostSharing(sharing->description, costSharingShareHeading(*sharing), shares);
    }
    f->Show(vbModeless);
    f->ZOrder();
}

void showSubjectBrowser(const QString &departmentCode, const QString &reimbursementType,
                        const QString &expenseCategory, int lineRow) {
    Form *f = installed(QStringLiteral("frm财务科目浏览"));
    // The user has already been told by installed, so nothing more is said here.
    if (!f)
        return;
    f->Tag = departmentCode;
    f->setProperty("Text1(0).Tag", reimbursementType);
    f->setProperty("Text1(1).Tag", expenseCategory);
    f->setProperty("TreeView1.Tag", QString::number(lineRow));
    f->setProperty("Command1.Tag", QStringLiteral("审批"));
    f->Show(vbModal);
}

}  // namespace reimbursement
