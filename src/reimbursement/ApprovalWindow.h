// Menu item 报销管理 → 报销审批处理.
#pragma once
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/FormData.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <vector>

// The approver's window: the pending steps of every post the user holds
// (the in-tray), the chosen form as a voucher with every one of its lines,
// its receipts (read-only), its step history and its fund's balances, and
// the opinion panel that saves an opinion on the pending step and decides
// it (同意 / 不同意) through the approval records. The first review agrees
// only when the fund's balances cover the form.
class Frm报销审批处理 : public Form {
public:
    Frm报销审批处理();

    // In-tray columns; the last three are hidden, and each row carries its
    // step number as row data.
    enum : int {
        colNo = 0, colDept, colReimburser, colNumber, colDate, colSummary, colKind, colPayment, colAmount,
        colFormId, colFund, colStepId, kInTrayCols
    };
    // Lines of the voucher.
    enum : int { lineNo = 0, lineSummary, lineSubject, lineAmount, lineReceipts, kLineCols };
    // History grid: the last column holds the step row's ID.
    enum : int { histStep = 0, histDept, histApprover, histDate, histOpinion, histAgreed, histId, kHistCols };

    QLabel *Label1_2, *Label1_3;  // "您请审批的报销单", the count
    FlexGrid *MSFlexGrid2;        // in-tray
    PictureBox *Picture1;         // bottom bar
    QPushButton *Command7, *Command1, *Command10, *Command6;  // 刷新 审批 查看审批情况 退出
    StatusBar *StatusBar2;

    // Voucher panel
    PictureBox *Picture11;
    QLineEdit *Text16[7];         // number, date, card bank, card number, payee, payee bank, payee account
    QLabel *Label1_73, *Label1_74, *Label1_0, *Label1_1;  // kind and fund
    FlexGrid *MSFlexGrid4;        // every line of the form
    QLabel *Label1_72, *Label1_71, *Label1_66, *Label1_70;  // total, capitals, reimburser, receipt count
    QGroupBox *Frame6;
    OptionButton *Option6[2];     // 现金, 银行 (shown, not chosen by the user)
    PictureBox *Picture12;        // payee panel
    QPushButton *Command8;        // 查看余额
    QPushButton *Command28;       // "…": receipts of the chosen line

    // Opinion panel
    PictureBox *Picture2;
    QLabel *Label1_17, *Label1_18;
    QPlainTextEdit *Text5;
    ComboBox *Combo1;
    QLabel *Label3;               // "编 辑"
    QPushButton *Command3, *Command4, *Command2, *Command5;  // 同意 不同意 保存审批意见 关闭

    // History panel
    PictureBox *Picture5;
    QLabel *Label1_5;
    FlexGrid *MSFlexGrid1;
    QPushButton *Command11;

    // Balance panel
    PictureBox *Picture3;
    QLabel *Label1_4;
    FlexGrid *MSFlexGrid3;
    QPushButton *Command9;

    // Handlers, as the user meets them. 刷新 reads the in-tray again, the
    // selection staying on the form the user picked (showInTray).
    void 加载待审报销单();
    void MSFlexGrid2_Click();
    void Command1_Click();
    void MSFlexGrid4_Click();
    void Command28_Click();
    void Command8_Click();
    void Command10_Click();
    void MSFlexGrid1_Click();
    void Combo1_Activated(int index);
    void Label3_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // What is on screen, for the other handlers and for tests.
    const std::vector<reimbursement::InTrayItem> &inTray() const { return inTray_; }
    qint64 currentFormId() const { return shown_ ? shown_->formId : 0; }
    int chosenLine() const { return chosenLine_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    bool mayLeaveShownForm();
    void backToShownForm();
    void buildInTray();
    void buildVoucher();
    void buildOpinionPanel();
    void buildHistoryPanel();
    void buildBalancePanel();
    void layoutWindow();

    const reimbursement::InTrayItem *currentItem() const;
    // Reads the in-tray and shows it, the selection on the pending step of
    // `pickedForm` (the form the user picked; after a decision its next step
    // when that is his too), or on none when the in-tray no longer holds it:
    // never on a form the user did not pick. With no form picked, on the
    // last row, which 审批 does not open until it is clicked.
    void showInTray(qint64 pickedForm);
    void showForm(const reimbursement::InTrayItem &item);
    void showLines(const std::vector<reimbursement::FormLine> &lines);
    void showPayment(const reimbursement::FormHeader &h);
    void loadHistory();
    void loadPhrases();
    void showBalances(const reimbursement::FundBalances &b);
    // After the shown step was decided: the in-tray as stored now, the
    // selection on the decided form or on none.
    void afterDecision();
    void hidePanelsAfterDecision();
    // After another workstation decided the step: tell the user, refill.
    void stepChangedMeanwhile();
    // After the step's post was given to someone else: the refusal, a refill.
    void stepNoLongerHeld(const db::WriteResult &refusal);

    std::vector<reimbursement::InTrayItem> inTray_;
    // The step whose form the voucher shows: the opinion and the decision
    // are taken on it, whatever row the in-tray's selection is on.
    std::optional<reimbursement::InTrayItem> shown_;
    qint64 pickedForm_ = 0;  // the form of the row the user picked; 0 for none
    std::vector<reimbursement::FormLine> lines_;
    int chosenLine_ = 0;
};
