// frm合同收款: menu item 合同收款 under 合同管理.
#pragma once
#include "contracts/BillData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

// A receipt of a register receipt contract on one screen: pick the contract,
// tick its open plan rows into the total, pick bill type, book, free bill,
// date and receipt method, and save. With 预开 the bill is issued ahead of
// the money and no receipt is recorded.
class frm合同收款 : public Form {
public:
    frm合同收款();

    ComboBox *Combo1;  // receipt contracts
    FlexGrid *MSFlexGrid1;
    QLineEdit *Text2;  // 付款人
    QGroupBox *Frame4;  // 收费处理
    QLineEdit *Text1[1];  // 合计金额
    ComboBox *Combo3;  // 票据类型
    ComboBox *Combo5;  // 票据簿
    ListBox *List1;  // free bills
    DTPicker *DTPicker1;
    ComboBox *Combo2;  // 收款方式
    CheckBox *Check2;  // 预开
    QPushButton *Command7;  // 合同收款数据保存
    QPushButton *Command3;  // 已开票据查询 (no action)
    QPushButton *Command4;  // 关闭
    StatusBar *StatusBar1;

    void Combo1_Click();
    void Combo3_Click();
    void Combo5_Click();
    void MSFlexGrid1_Click();
    void Command7_Click();

    const std::vector<contracts::OpenPlanRow> &openRows() const { return rows_; }

protected:
    void Form_Load() override;

private:
    void fillContracts();
    const contracts::ReceiptContract *chosenContract() const;

    std::vector<contracts::ReceiptContract> contracts_;
    std::vector<contracts::OpenPlanRow> rows_;
    std::vector<bool> ticked_;
    std::vector<contracts::BillBook> books_;
    std::vector<contracts::FreeBill> bills_;
};
