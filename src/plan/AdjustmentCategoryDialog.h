// frm预算调整科目类别设置: opened modally by "调整科目类别设置" of the budget system window's adjustment paths.
#pragma once
#include "core/FormKit.h"
#include "plan/AdjustmentPathData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

// The subject categories that budget-adjustment paths apply to: listed,
// added, renamed and deleted. Paths keep the text of the category they
// chose, so a renamed or deleted category leaves them as they are. The boxes
// hold the category they were filled from, as read: 确定 changes that one,
// whatever row is current and however often the list was read since.
class frm预算调整科目类别设置 : public Form {
public:
    frm预算调整科目类别设置();

    FlexGrid *MSFlexGrid1;
    QLabel *Label1[2] = {};
    QLineEdit *Text1[2] = {};  // 科目类型, 说明
    QPushButton *Command1, *Command2, *Command3, *Command4;  // 新增/取消, 确定, 退出, 删除

    // Shows a fresh dialog modally over `caller`.
    static void showModal(Form *caller);

    void FillGrid();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command4_Click();

protected:
    void Form_Load() override;

private:
    // The grid painted from `rows`, as read or as the dialog's own write left them.
    void showRows(std::vector<plan::budgetsystem::AdjustmentCategory> rows);
    void setAddMode(bool on);
    void selectRowOf(qint64 id);
    void showEdited();
    // After a refusal: the boxes show their category as stored (empty when
    // it is gone), and it is the current row.
    void showEditedAsStored();
    std::vector<plan::budgetsystem::AdjustmentCategory> rows_;
    kit::EditedRow<plan::budgetsystem::AdjustmentCategory> edited_;
};
