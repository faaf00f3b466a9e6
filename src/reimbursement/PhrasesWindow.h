// Opened by the label "编 辑" of the approval window (modal), and by the menu
// item 报销管理 → 常用审批用语设置.
#pragma once
#include "core/FormKit.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalPhrases.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

// The user's own common approval phrases: a list with the phrase of the
// chosen row in the box below it, 新增 / 取消 switching between adding and
// changing, 确定 storing the box's text, 删除 (of the current row, after a
// question that names the phrase) and 退出. A phrase is changed only when its
// row was chosen: right after opening, 确定 adds what was typed as a new
// phrase instead of overwriting the last one without a word. The box holds
// the phrase it was filled from, as read: 确定 changes that phrase, compared
// as read then, whatever the list has been read again since.
class frm常用审批用语设置 : public Form {
public:
    frm常用审批用语设置();

    enum : int { colNo = 0, colPhrase = 1, colId = 2 };

    FlexGrid *MSFlexGrid1;
    QPlainTextEdit *Text1;
    QPushButton *Command1, *Command2, *Command3, *Command4;  // 新增/取消 确定 删除 退出

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void MSFlexGrid1_Click();

    bool isAdding() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void fill();
    void paintPhrases();
    void showEditedPhrase();
    void selectEditedPhrase();
    void setAdding(bool on);
    void showPhrase(int row, qint64 id, const QString &text);
    void fitRowHeight(int row);
    void tellRefused(const db::WriteResult &result, const QString &phrase);
    int phraseCount() const { return MSFlexGrid1->Rows() - 1; }
    // The phrases as read, one for each row below the heading: what a delete
    // of a row is checked against.
    std::vector<reimbursement::Phrase> phrases_;
    // The phrase the box was filled from (clicked, added or changed), as
    // read: what 确定 changes. None while the box holds a new phrase.
    kit::EditedRow<reimbursement::Phrase> editedPhrase_;
};
