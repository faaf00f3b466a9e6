// frm合同提交流转: menu item 合同管理 / 合同提交流转, which asks for the contract
// number first; sends a contract not yet submitted into circulation along
// its type's default path, changed as the user wishes.
#pragma once
#include "contracts/ContractCirculation.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The opener calls setContract (Tag: number, a blank, type code) and shows
// it. The grid holds the path, one line per step; the first line's 流转方式
// is the mode of the whole path, and 确定 submits the lines in grid order.
class frm合同提交流转 : public Form {
public:
    frm合同提交流转();

    FlexGrid *MSFlexGrid1;
    TreeView *TreeView1;
    QLabel *Label1[3];
    QLineEdit *Text13, *Text1, *Text14;
    QPushButton *Command10;
    CheckBox *Check1, *Check2;
    QPushButton *Command1, *Command2, *Command6, *Command8, *Command9;

    // A new request: the window belongs to this contract from now on and
    // shows its type's default path.
    void setContract(const QString &number, const QString &typeCode);
    QString contractNumber() const { return number_; }
    QString typeCode() const { return typeCode_; }
    // Whether the user changed the lines since the default path was shown.
    bool hasEditedPath() const { return edited_; }

    void Command1_Click();
    void Command2_Click();
    void Command10_Click();
    void TreeView1_NodeClick(Node *node);
    void TreeView1_DblClick();
    void Command6_Click();
    void MSFlexGrid1_Click();
    void Command8_Click();
    void Command9_Click();

    // The lines in grid order as they would be submitted, and the mode.
    std::vector<contracts::circulation::Step> steps() const;
    bool parallel() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    int lineCount() const { return MSFlexGrid1->Rows() - 1; }
    void DataToTreeView();
    void LoadDefaultPath();
    void clearBoxes();
    void fillLine(int row, const QString &department, const QString &post, bool decisionRight);
    void numberLines();
    bool postOnPath(const QString &postCode, int exceptRow) const;
    void endMultiSelection();
    void highlightRow(int row);
    void showTree(bool on);

    // Reads the contract for this request, its type as stored now; true
    // when the type is not the one the window had.
    bool readContract();

    bool pathLoaded_ = false;
    bool edited_ = false;
    // Kept apart: a contract number may hold a blank, which Tag's
    // "number type" cannot tell from the separator.
    QString number_, typeCode_;
    // The contract as the window read it for this request; none when it is
    // not there.
    std::optional<db::Image<contracts::circulation::CirculatedContract>> contract_;
};
