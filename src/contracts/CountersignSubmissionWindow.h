// frm合同会签提交处理: opened modally by the contract editor to put together a
// contract's countersign path and submit it.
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

// The opener sets the properties "Text1(0)" (number), "Text1(1)" (name),
// "Text1(2)" (the type's name) and "TreeView1" (the department tree, one
// "key\tparent key\ttext" line per node), and hands over the contract as it
// read and shows it (takeContract), before showing it. The path starts as the
// type's default path; steps are added, changed, deleted and moved, and
// 提交确定 stores the path and the first pending records at once, for the
// contract as its opener showed it: one changed since is refused, and the
// window closes for the opener to show what is stored.
class frm合同会签提交处理 : public Form {
public:
    frm合同会签提交处理();

    QLabel *Label1[6];
    QLineEdit *Text1[3];
    TreeView *TreeView1;
    ComboBox *Combo1;
    CheckBox *Check1, *Check2;
    FlexGrid *MSFlexGrid1;
    QPushButton *Command5[2];
    QPushButton *Command1, *Command2, *Command3, *Command4;

    void TreeView1_NodeClick(Node *node);
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click(int index);
    void Check2_Click();
    void Command3_Click();
    void Command4_Click();

    // The steps in grid order, as they would be submitted.
    std::vector<contracts::circulation::Step> steps() const;

    // The contract as the opener read it with the values it shows; the
    // window reads no image of its own, since it shows nothing of the
    // contract to compare (its amount, its counterpart).
    void takeContract(const db::Image<contracts::circulation::CirculatedContract> &asShown) { contract_ = asShown; }

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // The contract as its opener showed it; none when none was handed over.
    std::optional<db::Image<contracts::circulation::CirculatedContract>> contract_;
    void takeParameters();
    void loadDefaultPath();
    void 岗位列表(const QString &department);
    int stepCount() const { return MSFlexGrid1->Rows() - 1; }
    void numberSteps();
    void highlightRow(int row);
    void setMoveButtons(bool on);

    bool activated_ = false;
};
