// frm合同附件处理: the files attached to one contract.
#pragma once
#include "contracts/ContractAttachments.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Opened for a contract by contracts::contractAttachments, which names it by
// the property "合同编号" and shows it in "Label1" (number, a blank, name);
// "ReadOnly" true hides 上传 and 删除. Lists the contract's attachments, uploads a file, opens one with
// its program, deletes one.
class frm合同附件处理 : public Form {
public:
    frm合同附件处理();

    QLabel *Label1;
    FlexGrid *MSFlexGrid1;
    QGroupBox *Frame1;
    QLineEdit *Text1, *Text2;
    ComboBox *Combo1;
    ProgressBar *ProgressBar1;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5;

    QString number() const;
    // Whether the upload boxes hold anything the user typed or chose.
    bool holdsTypedUpload() const;

    void MSFlexGrid1_Click();
    void Command5_Click();
    void Command2_Click();
    void Command1_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void FillAttachmentGrid();
    void addRow(const contracts::attachments::Attachment &a);
    qint64 currentId() const;
    std::vector<contracts::attachments::Attachment> shown_;  // the grid's rows, in order
    QStringList uploadBoxes() const;

    QStringList uploaded_;  // the boxes as the last upload left them
};

namespace contracts {
// A fresh attachments window for one contract (a loaded one is unloaded
// first, once the user lets its typed upload go; nullptr when he keeps it),
// not yet shown; read-only hides 上传 and 删除.
frm合同附件处理 *contractAttachments(const QString &number, const QString &name, bool readOnly);
}  // namespace contracts
