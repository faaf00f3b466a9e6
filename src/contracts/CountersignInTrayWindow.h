// frm合同流转信息: the countersign in-tray of the logged-on user.
#pragma once
#include "contracts/ContractCirculation.h"
#include "contracts/ContractRegisterData.h"
#include "core/ShownRecord.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class StatusBar;

// The contract the details show, with the names beside its codes.
struct InTrayContract {
    QString number;
    std::optional<contracts::reg::Contract> contract;  // none when it is not there
    contracts::circulation::ContractNames names;
};

// Lists the contracts waiting for an answer of a post the user holds, shows
// the chosen one with every answer so far, and records the user's agreement
// or disagreement, which moves the circulation on. The contract's
// attachments, receipt plan and performance plan open for reading.
class frm合同流转信息 : public Form {
public:
    frm合同流转信息();

    QLabel *Label1, *Label21;
    ListBox *List1;
    QGroupBox *Frame1, *Frame2;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text12, *Text14,
        *Text15, *Text16, *Text17, *Text18, *Text19, *Text20;
    QPlainTextEdit *Text11, *Text13;
    CheckBox *Check1;
    QPushButton *Command6, *Command7, *Command8, *Command3, *Command4;
    FlexGrid *MSFlexGrid1;
    StatusBar *StatusBar1;

    const std::vector<contracts::circulation::InTrayEntry> &entries() const { return entries_; }

    void List1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();

protected:
    void Form_Load() override;

private:
    void FillInTrayList();
    void FillOpinionGrid();
    void ClearContractDetails();
    // No entry chosen: nothing of the last one shown, nothing to answer.
    void showNoEntry();
    void answer(contracts::circulation::Answer a);
    const contracts::circulation::InTrayEntry *chosen() const;

    std::vector<contracts::circulation::InTrayEntry> entries_;
    // Every detail box of the chosen contract, declared once.
    kit::ShownRecord<InTrayContract> shown_;
};
