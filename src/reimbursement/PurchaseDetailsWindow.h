// Frm物资采购报销详细信息: opened from 查看 of a receipt in frm报销单附件.
#pragma once
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/AttachmentData.h"

#include <QLabel>
#include <QPushButton>

// The material purchases paid by one reimbursement form: the purchase
// lines whose payments were booked on the form with what each payment paid,
// and, for a chosen purchase line, its payment plan with the payments made
// against every plan row and the balance still open. It only reads.
class Frm物资采购报销详细信息 : public Form {
public:
    Frm物资采购报销详细信息();

    enum : int { colNo = 0, colOrder, colItem, colUnit, colPrice, colQuantity, colAmount, colPlanned, colPaid,
                 colPaidOn, colInvoice, colSupplier, colFiller, colLineId, colCount };
    enum : int { planNo = 0, planDate, planAmount, planPaidOn, planPaid, planForm, planBalance };

    QLabel *Label1;             // the title
    FlexGrid *MSFlexGrid1;      // the purchase payments
    QPushButton *Command2;      // 查看支付计划
    QPushButton *Command1;      // 关闭
    PictureBox *Picture1;       // the payment plan panel
    QLabel *Label2[2] = {};     // "付款计划", the balance total
    FlexGrid *MSFlexGrid2;      // the payment plan
    QPushButton *Command3;      // 关闭 (panel)

    // The form whose purchases are shown (the original kept it in Label1's
    // Tag); 0 shows an empty list. Set before showing.
    void setFormId(qint64 formId) { formId_ = formId; }
    const std::vector<reimbursement::PlanPayment> &plan() const { return plan_; }

    void MSFlexGrid1_Click();
    void Command2_Click();

protected:
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void fillPayments();

    qint64 formId_ = 0;
    int highlighted_ = 0;  // the purchase row last highlighted, 0 for none
    std::vector<reimbursement::PurchasePayment> payments_;
    std::vector<reimbursement::PlanPayment> plan_;
};
