// frm报销单附件: opened from a line of the entry window (the "…" of a saved
// line), read-only from the approval window and the reimbursement queries.
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/AttachmentData.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The receipts of one reimbursement line, one at a time under a counter:
// 上一张 / 下一张 step through them and on past the last to an empty slot
// where a new receipt is typed; 保存 adds or overwrites the shown receipt,
// 删除 deletes it. From a receipt the contract viewer (浏览合同信息) and the
// purchase details of the form (查看, on a receipt of a purchase order) open.
// The cost-sharing panel Frame2 is filled by a caller and then covers the
// receipts.
//
// Opening it. The window is registered as "frm报销单附件". Its parameters
// are set before it is shown and read at every activation:
// - Tag: empty to edit the receipts, any text ("审核", "审批") to show them
//   read-only (fields locked, 保存 and 删除 hidden, the type list off);
// - the dynamic properties "lineId" (报销单明细.ID, required) and "formId"
//   (报销单表.报销单ID, for 查看; 0 or absent gives an empty purchase list).
// A caller in this area takes the window from reimbursement::attachmentsFor
// below and shows it; one in a later area does the same through the registry:
//     Form *f = windows::open("frm报销单附件");
//     f->Tag = "审批"; f->setProperty("lineId", line); f->setProperty("formId", form);
//     f->Show(vbModal);
// To show the cost-sharing panel instead of the receipts, call
// showCostSharing before showing the window (in a later area: fill Text2 and
// MSFlexGrid2, found by their object names, and show Frame2).
class frm报销单附件 : public Form {
public:
    frm报销单附件();

    QLabel *Label1[15] = {};   // field labels; [13] "附件份数："
    QLabel *labCount;          // the counter
    QGroupBox *Frame1;         // the receipt
    ComboBox *Combo1;          // 附件类型
    QLineEdit *Text1[13] = {}; // the fields; [11] is unused: 备注 is Text1Notes
    QPlainTextEdit *Text1Notes;  // Text1(11), 备注
    PictureBox *Picture1;      // the purchase row over the contract row
    QPushButton *Command6;     // 浏览合同信息
    QPushButton *Command8;     // 查看 (purchase details)
    QPushButton *Command1;     // &<上一张
    QPushButton *Command2;     // 下一张&>
    QPushButton *Command3;     // 保存
    QPushButton *Command5;     // 删除
    QPushButton *Command4;     // 退出

    QGroupBox *Frame2;         // the cost-sharing panel
    QPlainTextEdit *Text2;     // 分摊说明
    FlexGrid *MSFlexGrid2;     // 序, 部门, (caller's heading), 金额
    QPushButton *Command7;     // 退出

    // One row of the cost-sharing panel.
    struct Share {
        QString department;
        QString value;   // under the caller's heading
        QString amount;
    };
    void showCostSharing(const QString &note, const QString &valueHeading, const std::vector<Share> &shares);

    // Window state, readable by tests.
    int position() const { return position_; }  // 1 … n + 1
    const std::vector<reimbursement::Receipt> &receipts() const { return receipts_; }
    bool isReadOnly() const { return !Tag.isEmpty(); }

    void 读取附件清单();
    void 显示附件内容(int position);
    void 清空附件内容();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command5_Click();
    void Command6_Click();
    void Command8_Click();

protected:
    void Form_Activate() override;

private:
    void buildFields();
    void buildButtons();
    void buildCostSharing();
    void declareShownReceipt();
    void showStoredReceipt();
    void connectEvents();
    void installKeyRules(int index);
    QLineEdit *fieldBox(int index) const;

    void activate();
    void showCounter();
    void showNewEntrySlot();
    reimbursement::Receipt typed() const;
    bool isChanged() const;
    void remember();
    bool saveShown();  // false when refused or failed
    bool askToSaveChanges();  // false when the move is to be abandoned
    qint64 lineId() const;
    qint64 formId() const;

    std::vector<reimbursement::Receipt> receipts_;
    std::optional<db::ListHandle<reimbursement::LineRecord>> line_;  // the line they were read under
    int position_ = 1;
    // The receipt the fields were filled from, as read: what a save of the
    // fields or a delete compares; none on the entry of a new receipt.
    // Every box of it declared once, so that a receipt shown, or the empty
    // slot, sets all of them.
    kit::ShownRecord<reimbursement::Receipt> shown_;
    reimbursement::Receipt remembered_;  // what the fields showed or saved last
};

namespace reimbursement {
// The window, loaded, with its parameters set for the receipts of a line
// (read-only unless `tag` is empty), ready to be shown: Show(vbModal) from
// the entry and approval windows, Show() from the queries.
frm报销单附件 *attachmentsFor(qint64 lineId, qint64 formId, const QString &tag);
}  // namespace reimbursement
