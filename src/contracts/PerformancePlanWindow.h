// frm合同履行计划: opened modally through openPerformancePlan by the contract editor (edit mode), the register list and the countersign in-tray (check mode).
#pragma once
#include "contracts/PerformancePlanData.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The performance plan of one contract. With Tag "编辑" its milestones
// (stage, requirement, deadline) are listed, added, changed and deleted,
// each at once; with any other Tag the milestones are listed with their
// completion checks, and a check is recorded for the milestone clicked.
// The caller fills Text4(0) (number) and Text4(1) (name), the Tag and, for
// checking, the caption "合同履行情况及检查记录".
class frm合同履行计划 : public Form {
public:
    frm合同履行计划();

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5;
    QLabel *Label1[3];
    QLabel *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Text4[2];
    FlexGrid *MSFlexGrid1;
    QLineEdit *Text1;
    QPlainTextEdit *Text2;
    QLineEdit *Text3;
    QPushButton *Command3, *Command1, *Command4, *Command2;
    PictureBox *Picture1;
    FlexGrid *MSFlexGrid2;
    QPlainTextEdit *Text5;
    QLineEdit *Text6;
    DTPicker *DTPicker1;
    QPushButton *Command5, *Command6;

    bool editMode() const { return editMode_; }
    bool inAddMode() const;
    const std::vector<contracts::PerformanceNode> &nodes() const { return nodes_; }

    void MSFlexGrid1_Click();
    void Command3_Click();
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void MSFlexGrid2_Click();
    void Command5_Click();
    void Command6_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void buildEditLayout();
    void buildCheckLayout();
    void load();
    void paintEditRow(int index);
    void paintCheckRow(int index);
    void enterAddMode();
    void leaveAddMode();
    int currentIndex(FlexGrid *grid) const;
    // After a refusal: the list as stored, and each panel its milestone as
    // stored (emptied when it is gone).
    void reloadAfterRefusal();
    bool mayTakeAnother(kit::ShownRecord<contracts::PerformanceNode> &panel, FlexGrid *grid, int index);

    bool editMode_ = true;
    std::vector<contracts::PerformanceNode> nodes_;
    // The contract as read with its plan: every write holds it so.
    std::optional<db::Image<contracts::reg::RegisteredContract>> contract_;
    // The milestones taken into the edit panel and into the check panel by a
    // click, as read, with every box of each panel: what their 确定 writes,
    // compared as read then. Nothing of one milestone stays for the next.
    kit::ShownRecord<contracts::PerformanceNode> panelNode_;
    kit::ShownRecord<contracts::PerformanceNode> checkedNode_;
};

namespace contracts {
// Shows the performance plan of a contract modally: for editing (the
// contract editor) or for entering completion checks.
void openPerformancePlan(const QString &number, const QString &name, bool forEditing);
}  // namespace contracts
