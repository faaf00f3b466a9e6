// frm报销支付确认单: opened by the small buttons beside 支付确认 of frm报销支付确认.
#pragma once
#include "core/ShownRecord.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/PaymentData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

// Writes the bank list file of a sheet into the user's folder for them
// (asking before an existing file is replaced) and opens it with the
// desktop's program; tells the user when it cannot.
void writeAndOpenBankList(const QString &sheetNumber);

// The payment sheets, by payment method, payment days, department of the
// paid forms and number; the chosen sheet with its header and lines. From
// here the cashier writes a sheet's bank list file again, prints the voucher
// of a paid form and exports the lines of the sheet shown.
class frm报销支付确认单 : public Form {
public:
    frm报销支付确认单();

    // Opens the window for the cash ("现金") or online-bank ("转账") page.
    static void openFor(const QString &tag);

    QLabel *Label1[6] = {};
    ListBox *List1;
    QLabel *Label2[5] = {};   // number, date, method, confirmed by, amount
    FlexGrid *MSFlexGrid1;    // cash lines
    FlexGrid *MSFlexGrid2;    // online-bank lines
    FlexGrid *MSFlexGrid3;    // cheque lines
    PictureBox *Picture1;
    CheckBox *Check1[3] = {}; // 日期范围, 部门, 支付确认单编号
    DTPicker *DTPicker1[2] = {};
    ComboBox *Combo1;
    QLineEdit *Text1;
    OptionButton *Option1[4] = {};  // 现金, 支票 (hidden), 网上银行, 全部
    QPushButton *Command2;    // 刷新
    QPushButton *Command4;    // 打印支付凭证
    QPushButton *Command5;    // 导出支付凭证
    QPushButton *Command1;    // 打印支付确认单
    QPushButton *Command3;    // 退出
    StatusBar *StatusBar1;

    const std::vector<reimbursement::PaymentSheet> &sheets() const { return sheets_; }
    const reimbursement::PaymentSheet *shown() const { return sheet_.holds() ? &sheet_.row() : nullptr; }
    const std::vector<reimbursement::SheetLine> &lines() const { return lines_; }
    // The grid of the sheet shown (the cash grid before any is shown).
    FlexGrid *shownGrid() const;

    void ShouNotesToList();
    void List1_Click();
    void Command4_Click();
    void Command5_Click();
    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildFilters();
    void clearGrids();
    void fillGrid(FlexGrid *g);

    std::vector<reimbursement::PaymentSheet> sheets_;
    // The sheet shown with its header, every label declared once: a new
    // list read (▼) or a sheet gone empties them all.
    kit::ShownRecord<reimbursement::PaymentSheet> sheet_;
    std::vector<reimbursement::SheetLine> lines_;
};
