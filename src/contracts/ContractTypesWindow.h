// frm合同类型设置: contract types and the default countersign path of each.
#pragma once
#include "contracts/ContractTypes.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

class StatusBar;

// The type list with its edit panel on the left; the selected type's path
// with its own edit panel on the right. Every change is written at once by
// the button that confirms it. Each panel holds the row it was filled
// from, as read: its 确定 writes that row, wherever the grid's current row
// has moved since; 删除 and ↑/↓ act on the grid's current row.
class frm合同类型设置 : public Form {
public:
    frm合同类型设置();

    FlexGrid *MSFlexGrid1, *MSFlexGrid2;
    QGroupBox *Frame1, *Frame2;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text13, *Text14;
    ComboBox *Combo1, *Combo5;
    CheckBox *Check1, *Check2;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command8, *Command9, *Command10;
    QPushButton *Command32[2];
    TreeView *TreeView1;
    StatusBar *StatusBar1;

    void MSFlexGrid1_Click();
    void Command2_Click();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();  // "…": the subject picker
    void Command10_Click();
    void TreeView1_DblClick();
    void Text13_Change();
    void MSFlexGrid2_Click();
    void Command6_Click();
    void Command9_Click();
    void Command8_Click();
    void Command32_Click(int index);

protected:
    void Form_Load() override;

private:
    void declareTypeBoxes();
    void ClearTypeFields();
    void FillTypeGrid();
    void paintTypeGrid();
    // After a refusal: the list and the path as stored, the type and the
    // step the panels showed still selected by key (or the panel emptied
    // when it is gone), typing kept only on the type shown.
    void showTypesAsStored();
    void showPathAsStored();
    void clearStepPanel();
    // Selects the path's step of that ID and fills its panel; false when it
    // is not listed.
    bool selectStep(qint64 id);
    void FillTypePathGrid();
    // The path as read, or as the window's own step write left it.
    void showTypePath(contracts::types::TypePath path);
    void showStepFields(int row);
    void writeTypeRow(int row, const contracts::types::TypeRow &t);
    qint64 rowId(FlexGrid *g, int row) const;
    bool enteringType() const;
    bool enteringStep() const;
    // The type and the step as read, of a grid row (nullptr when none): the
    // list actions compare them with what is stored.
    const contracts::types::TypeRow *typeAt(int row) const;
    const contracts::types::TypeRow *shownType() const;
    const contracts::types::TypeStep *stepAt(int row) const;
    // Tells a refused or stale write; a stale one reloads the list or path.
    bool tellTypeWrite(const db::WriteResult &r, const QString &what);
    bool tellStepWrite(const db::WriteResult &r);

    std::vector<contracts::types::TypeRow> types_;  // the list's rows, in grid order
    std::vector<contracts::types::TypeStep> steps_;  // the path grid's rows
    // The type and the step the panels were filled from, as read: what their
    // 确定 writes; the path shown is the edited type's.
    kit::ShownRecord<contracts::types::TypeRow> editedType_;
    kit::EditedRow<contracts::types::TypeStep> editedStep_;
    // The path as read with them: its deletes and moves renumber the others.
    std::optional<db::ListImage<contracts::types::TypePathStep>> path_;
};
