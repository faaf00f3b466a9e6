/*
 * Opens the attachments window and the subject browser by registered name. What each window needs
 * is passed as its Tag and as named properties, so this code depends on no concrete window class.
 * When a window is not registered, the user has been told already and the caller simply returns.
 */
#include "reimbursement/LineAttachments.h"

#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/QueryFilters.h"

#include <QVariantList>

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

void showLineAttachments(qint64 lineId, const std::optional<CostSharing> &sharing) {
    Form *f = installed(QStringLiteral("frm报销单附件"));
    if (!f)
        return;
    f->Tag = QStringLiteral("审批");
    if (sharing) {
        // Each sharing row is added as one entry holding its list of cells, so three rows give
        // three entries, not one flat run of cells.
        QVariantList rows;
        for (const QStringList &cells : costSharingCells(*sharing))
            rows << cells;
        f->setProperty("Text2.Text", sharing->description);
        f->setProperty("MSFlexGrid2.Heading2", costSharingShareHeading(*sharing));
        f->setProperty("MSFlexGrid2.Rows", rows);
    }
    // Set with or without a sharing, so the panel's visibility does not depend on the window's
    // earlier state.
    f->setProperty("Frame2.Visible", sharing.has_value());
    f->setProperty("Command1.Tag", QString::number(lineId));
    f->Show(vbModeless);
    f->ZOrder();
}

void showSubjectBrowser(const QString &departmentCode, const QString &reimbursementType,
                        const QString &expenseCategory, int lineRow) {
    Form *f = installed(QStringLiteral("frm财务科目浏览"));
    if (!f)
        return;
    f->Tag = departmentCode;
    f->setProperty("Text1(0).Tag", reimbursementType);
    f->setProperty("Text1(1).Tag", expenseCategory);
    f->setProperty("TreeView1.Tag", QString::number(lineRow));
    f->setProperty("Command1.Tag", QStringLiteral("审批"));
    // Modal, so everything the window reads must be set before this call.
    f->Show(vbModal);
}

}  // namespace reimbursement
