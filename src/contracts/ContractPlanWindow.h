// frm合同收付款计划设置: opened modally by the contract editor's 收付款计划 through openContractPlan.
#pragma once
#include "contracts/ContractPlanData.h"
#include "contracts/ContractPlanGeneration.h"
#include "core/ShownRecord.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The receipt or payment plan of one contract: the stored instalments in a
// grid, an edit panel that puts one instalment into the grid (add mode
// appends, edit mode overwrites the current row), 计划保存 that stores the
// grid, deletion of one instalment or the whole plan (both at once, and
// never of an instalment that has records booked against it), and the
// generation panel that fills the grid by one of five rules.
//
// The caption chooses the side: "合同收款计划设置" the receipt plan, any
// other the payment plan. The caller names the contract by its number
// (setContract: Label1 shows the number, a blank and the name; Label13(1)
// the contract amount as typed), sets DTPicker2 and DTPicker3 (the contract
// period) and the caption before showing it. Generation takes the stored
// contract amount, and refuses while the typed one differs from it.
// The instalment the edit panel shows, named by its stored ID (none for a
// row not stored yet): a refusal finds it again by that key.
struct PanelInstalment {
    struct Key {
        QVariant id;
        const QVariant &key() const { return id; }
    };
    contracts::PlanInstalment values;
    std::optional<Key> image;
};

class frm合同收付款计划设置 : public Form {
public:
    frm合同收付款计划设置();

    QLabel *Label1;
    QLabel *Label13[2];
    FlexGrid *MSFlexGrid1;
    QGroupBox *Frame1;
    QLabel *Label2, *Label3, *Label4, *Label5;
    DTPicker *DTPicker1;
    QLineEdit *Text1, *Text2;
    QPlainTextEdit *Text3;
    QPushButton *Command2, *Command1, *Command3, *Command8, *Command9, *Command4, *Command5;

    // ---- generation panel
    PictureBox *Picture1;
    QLabel *Label12;
    QLineEdit *Text8;
    QLabel *Label7[2];
    DTPicker *DTPicker2, *DTPicker3;
    QGroupBox *Frame3;
    OptionButton *Option4[4];
    QLabel *Label6[5];
    QLineEdit *Text4, *Text10;
    CheckBox *Check1, *Check2;
    ComboBox *Combo1;
    QGroupBox *frame4;
    QPlainTextEdit *Text7;
    QLabel *Label11[5];
    QGroupBox *Frame2;
    OptionButton *Option1[8] = {};  // 0..3 in Frame2, 5..7 in Frame5
    QLineEdit *Text9;
    ListBox *List1;
    QGroupBox *Frame5;
    DTPicker *DTPicker4;
    QLineEdit *Text6, *Text5;
    QPushButton *Command6, *Command7;

    contracts::PlanSide side() const { return side_; }
    void setContract(const QString &number, const QString &name, const QString &amountText);
    QString contractNumber() const;
    const std::vector<contracts::PlanInstalment> &instalments() const { return rows_; }
    bool inAddMode() const;

    void MSFlexGrid1_Click();
    void Command2_Click();
    void Command1_Click();
    void Command3_Click();
    void Command8_Click();
    void Command9_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Option4_Click(int index);
    void Option1_Click(int index);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void buildPlanArea();
    void buildGenerationPanel();
    void decideSide();
    void loadPlan();
    // The plan as stored, into the grid; the panel is left as it is.
    void readPlan();
    // After a refusal: the plan as stored, and the panel on its own
    // instalment (by key) refilled from what is stored, keeping only what
    // the user typed on it, or emptied when the instalment is gone.
    void reloadAfterRefusal();
    // Puts the panel into the grid (计划确定); false when its boxes are
    // refused. `selectRow`: the grid's current row becomes the row written.
    bool putPanelIntoGrid(bool selectRow);
    // The grid's current row moved while the panel holds typing for its own
    // row: the typing goes into that row, as 计划确定 puts it.
    void gridRowMoved();
    PanelInstalment panelRowOf(const contracts::PlanInstalment &p) const;
    void loadNodes();
    void paintRow(int index);
    void repaintGrid();
    void clearPanel();
    void showRowInPanel(int index);
    int currentIndex() const;  // index into rows_ of the grid's current row, -1 for none
    void takeGenerated(const contracts::plangen::Result &r);
    contracts::plangen::Period chosenPeriod(bool longTerm) const;

    contracts::PlanSide side_ = contracts::PlanSide::Payment;
    QString number_;
    int panelRow_ = -1;  // the row the edit panel was filled from
    Money total_;        // the amount the generation panel plans
    std::vector<contracts::PlanInstalment> rows_;
    // The stored plan as listed with rows_ (or left by the last save).
    std::optional<contracts::InstalmentList> listed_;
    // The edit panel's boxes, declared once.
    kit::ShownRecord<PanelInstalment> panel_;
    // The picker cannot show "no date": for a row without one it shows
    // today, and 计划确定 keeps the row without a date unless it was changed.
    bool panelDateNone_ = false;
    QDate panelDateShown_;
    // The contract as read with its plan: every write holds it so.
    std::optional<db::Image<contracts::reg::RegisteredContract>> contract_;
    std::vector<contracts::PlanNode> nodes_;
};

namespace contracts {
// Shows the plan window of a contract modally: the receipt plan when its
// type's category is "收款合同", else the payment plan. Empty period texts
// leave the panel's period dates as they are.
void openContractPlan(const QString &number, const QString &name, const QString &amountText, const QString &startText,
                      const QString &endText, bool receiptCategory);
}  // namespace contracts
