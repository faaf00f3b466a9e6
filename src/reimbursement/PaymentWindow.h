// frm报销支付确认: menu 报销支付确认.
#pragma once
#include <optional>
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/PaymentData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

// The cashier's working window: the approved forms waiting for payment of
// one department or of all, dated up to a cut-off day, on a cash tab and an
// online-bank tab. The cashier ticks forms for payment (选择) and marks them
// for voucher printing (打印); both marks are flags of the window's rows,
// painted as pictures. 支付确认 pays the ticked forms under one payment
// sheet, the list-file button writes that sheet's bank list file, 出纳退单
// returns one form with a reason, 财务凭证打印 shows and prints the vouchers
// of the marked forms (giving online-bank forms their voucher numbers
// first), and the small button beside 支付确认 opens the sheets browser.
class frm报销支付确认 : public Form {
public:
    frm报销支付确认();

    // Grid columns; the last three are hidden (报销单来源, 报销单类别, 报销单ID).
    enum : int { colNo = 0, colSelect = 1, colPrint = 2, colNumber = 3, colDate = 4, colDecided = 5, colDept = 6,
                 colReimburser = 7, colSummary = 8, colAmount = 9, colBank = 10, colAccount = 11,
                 colPayee = 12 };

    // One row of a pending list with its two marks.
    struct Row {
        reimbursement::PendingForm form;
        bool selected = false;  // 选择: ticked for payment
        bool print = false;     // 打印: marked for voucher printing
    };
    enum Tab : int { CashTab = 0, BankTab = 1 };

    QLabel *Label1[8] = {};
    QLineEdit *Text10;        // the chosen department (its code kept apart)
    QPushButton *Command11;   // opens the department tree
    TreeView *TreeView1;
    CheckBox *Check1;         // 全部部门
    DTPicker *DTPicker4;      // 截止日期
    QPushButton *Command12;   // 刷新
    QPushButton *Command13;   // 退出
    TabStrip *TabStrip1;
    StatusBar *StatusBar1;

    // Cash tab.
    PictureBox *Picture2;
    QLabel *Label2;           // 合计未支付金额
    FlexGrid *MSFlexGrid1;
    PictureBox *Frame1;
    QLineEdit *Text1;         // 所选凭证金额合计
    DTPicker *DTPicker1;      // 支付日期
    QPushButton *Command7;    // 财务凭证打印
    QPushButton *Command2;    // 支付确认
    QPushButton *Command9;    // sheets browser
    QPushButton *Command1;    // 生成支付清单
    QPushButton *Command14;   // 出纳退单
    QPushButton *Command20;   // 输出EXCEL

    // Online-bank tab.
    PictureBox *Picture3;
    QLabel *Label3;
    FlexGrid *MSFlexGrid3;
    PictureBox *Frame3;
    QLineEdit *Text3;
    DTPicker *DTPicker3;
    QPushButton *Command8;
    QPushButton *Command6;
    QPushButton *Command10;
    QPushButton *Command5;    // 打印转帐清单
    QPushButton *Command16;
    QPushButton *Command22;

    // Return-reason panel.
    PictureBox *Picture1;
    QLabel *Label4;           // the form being returned
    QPlainTextEdit *Text4;
    QPushButton *Command18;   // 确定
    QPushButton *Command19;   // 关闭

    // Window state, readable by tests and by the voucher window.
    const std::vector<Row> &rows(Tab t) const { return rows_[t]; }
    QString departmentCode() const { return departmentCode_; }
    QString lastSheet(Tab t) const { return lastSheet_[t]; }
    // The 报销单ID of the rows marked 打印, in list order.
    std::vector<qint64> markedForms(Tab t) const;
    Money selectedTotal(Tab t) const;
    FlexGrid *grid(Tab t) const { return t == CashTab ? MSFlexGrid1 : MSFlexGrid3; }

    void 现金();
    void 转账();
    void Command12_Click();          // 刷新
    void gridClick(Tab t);           // MSFlexGrid1_Click, MSFlexGrid3_Click
    void confirmPayment(Tab t);      // Command2_Click, Command6_Click
    void writeBankList(Tab t);       // Command1_Click, Command5_Click
    void openReturnPanel(Tab t);     // Command14_Click, Command16_Click
    void Command18_Click();          // 确定 of the return
    void printVouchers(Tab t);       // Command7_Click, Command8_Click
    void exportList(Tab t);          // Command20_Click, Command22_Click
    void openSheetsBrowser(Tab t);   // Command9_Click, Command10_Click

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    struct TabControls;
    void buildTopRow();
    void buildTab(Tab t, TabControls &c);
    void buildReturnPanel();
    void connectEvents();
    void layoutTab(Tab t);

    void loadList(Tab t);
    void paintList(Tab t);
    void fillRows(Tab t, int first, int last);
    void fitSummaryColumn(Tab t);
    void paintMarks(Tab t, int row);
    void showSelectedTotal(Tab t);
    void chooseDepartment(Node *node);
    void showReturnTarget();
    void returnRowMoved(Tab t);

    std::array<std::vector<Row>, 2> rows_;
    std::array<QString, 2> lastSheet_;
    std::array<QLineEdit *, 2> totalBox_{};
    std::array<QLabel *, 2> unpaidLabel_{};
    std::array<DTPicker *, 2> payDay_{};
    std::array<QPushButton *, 2> listFileButton_{};
    std::array<QPushButton *, 2> returnButton_{};
    std::array<PictureBox *, 2> page_{};
    std::array<PictureBox *, 2> frame_{};
    QString departmentCode_;
    Tab returnTab_ = CashTab;
    int painting_ = 0;  // while the list is painted: its row moves are no user's
    // The form the return panel names, as the list read it: its number and
    // the handle the return takes, as one.
    std::optional<reimbursement::PendingForm> returnForm_;
};
