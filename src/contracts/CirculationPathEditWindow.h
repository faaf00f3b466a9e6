// frm合同流转路径修改: menu item 合同管理 / 合同流转路径修改, which asks for the
// contract number first; edits the actual path of a contract in circulation.
#pragma once
#include "contracts/ContractCirculation.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The opener calls setContract (the Tag is the contract number) and shows
// it. Every button writes at once through the circulation service, and the
// grid is read again after each write. Steps that have circulated are
// coloured: they are neither moved nor (sequential) deleted.
class frm合同流转路径修改 : public Form {
public:
    frm合同流转路径修改();

    QLabel *Label21, *Label22, *Label23;
    QLineEdit *Text13, *Text14;
    QPushButton *Command3;
    TreeView *TreeView1;
    ComboBox *Combo5;
    CheckBox *Check1, *Check2;
    FlexGrid *MSFlexGrid1;
    QPushButton *Command32[2];
    QPushButton *Command6, *Command8;

    // The window belongs to this contract from now on.
    void setContract(const QString &number);
    QString contractNumber() const { return Tag; }

    void Command3_Click();
    void TreeView1_DblClick();
    void Text13_Change();
    void MSFlexGrid1_Click();
    void Command6_Click();
    void Command8_Click();
    void Command32_Click(int index);

    // The steps as the grid shows them, row 1 first.
    const std::vector<contracts::circulation::EditedStep> &shownSteps() const { return path_.steps; }

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void DataToTreeView();
    void clearStepBoxes();
    // Reads the path and paints it; `selectId` is the row to select after.
    void FillPathGrid(qint64 selectId = 0);
    // The contract and path as read, or as the window's own step write left
    // them, with the step of `selectId` selected.
    void showPath(contracts::circulation::PathAsSaved shown, qint64 selectId);
    // A step write told, and the path shown as it left it.
    void afterStepWrite(const db::WriteResult &r, contracts::circulation::PathAsSaved saved, qint64 selectId);
    int selectedRow() const;
    void selectRow(int row);
    // Shows a refusal or conflict; true when the write was done.
    bool tell(const db::WriteResult &r);

    contracts::circulation::EditedPath path_;
    // The contract as the grid was read with it; none when it is not there.
    std::optional<db::Image<contracts::circulation::CirculatedContract>> contract_;
};
