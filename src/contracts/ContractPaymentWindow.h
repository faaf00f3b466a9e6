// Opened by the contract affairs dashboard and the contract register for one
// payment contract (openContractPayment).
#pragma once
#include "contracts/ContractPaymentData.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <vector>

// Paying a payment contract's plan rows. The plan grid lists the contract's
// payment rows with what is paid on each; due rows come chosen with their
// balance. The user chooses rows and amounts (by hand in the 本次付款金额
// cell, or by spreading 付款金额 over the rows) and 确定 writes one payment
// record and one unsubmitted reimbursement form per paid row. Under the plan
// grid the budget grid shows, for each subject of the chosen rows, the
// department's budget figures of the year with this payment; they inform
// and refuse nothing. 支付情况察看 shows every record of the contract with
// its totals and prints the list.
class frm合同付款处理 : public Form {
public:
    frm合同付款处理();

    QLineEdit *Text3[5] = {};  // 合同编号, 合同名称, 合同总金额, 合同已付金额, 合同应付余额
    FlexGrid *MSFlexGrid1;     // plan grid
    FlexGrid *MSFlexGrid3;     // budget figures per subject of the chosen rows
    QLineEdit *Text2;          // in-cell editor of 本次付款金额
    QLineEdit *Text1;          // 付款金额
    QLabel *Label1[16] = {};   // [5] capitals, [15] history totals
    QPushButton *Command4;     // spread
    ComboBox *Combo1;          // 付款方式
    QLineEdit *Text8;          // 付款日期
    QPushButton *Command8;     // calendar
    MonthView *MonthView1;
    QLineEdit *Text4, *Text5, *Text6, *Text7;  // 发票编号, 对方单位, 对方开户银行, 对方银行帐号
    QPushButton *Command1, *Command2, *Command3;  // 确定, 关闭, 支付情况察看
    StatusBar *StatusBar1;
    // the history panel
    PictureBox *Picture1;
    FlexGrid *MSFlexGrid2;
    QPushButton *Command7, *Command6;  // 打印清单, 关闭

    // Where 打印清单 prints; the desktop's default printer when null.
    print::PrintSurface *Printer = nullptr;

    // The rows as listed and as chosen now.
    const std::vector<contracts::PaymentPlanRow> &planRows() const { return plan_; }
    const std::vector<contracts::PaymentChoice> &choices() const { return choice_; }
    // The payee's boxes filled from the contract as the window reads it.
    void takePayeeFromContract() { payeeOfContract_ = true; }

protected:
    void Form_Activate() override;

private:
    void buildPlanArea();
    void buildPaymentBoxes();
    void buildHistoryPanel();
    void wire();

    void listPlan();
    void paintPlanRow(int index);
    void showChosenTotal();
    void showBudgetFigures();

    void MSFlexGrid1_Click();
    void openEditor(int row);
    bool Text2_Enter();
    void Command4_Click();
    void Command8_Click();
    void Command1_Click();
    bool boxesComplete();
    void Command3_Click();
    void Command6_Click();
    void Command7_Click();

    // The contract as the window read it with its plan; none when it is not
    // there.
    std::optional<contracts::PayableContract> contract_;
    std::vector<contracts::PaymentPlanRow> plan_;
    std::vector<contracts::PaymentChoice> choice_;
    Money contractBalance_;
    QDate today_;
    bool activated_ = false;
    bool payeeOfContract_ = false;
};

namespace contracts {

// What a caller may set beside the contract: the counterparty's boxes and
// the payment date (today's otherwise). Empty values leave a box as loaded.
// A list opening the window for one of its rows asks for the payee as the
// contract holds it now (`payeeOfContract`), read with the contract the
// payment compares — never the account the list read earlier, which another
// workstation may have changed since.
struct ContractPaymentPresets {
    QString payee, payeeBank, payeeAccount, date;
    bool payeeOfContract = false;
};

// Opens the payment window for the contract, modal unless `mode` says
// otherwise (tests drive it modeless). Returns when a modal window closes.
frm合同付款处理 *openContractPayment(const QString &number, const QString &name,
                                      const ContractPaymentPresets &presets = {}, int mode = vbModal);

}  // namespace contracts
