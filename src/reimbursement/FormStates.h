#pragma once
#include "platform/db/StateTable.h"
#include "reimbursement/FormState.h"

#include <QString>

// Which action each state of a reimbursement form allows, written once, and
// the one hold every write on a form, its lines, receipts, steps, payment and
// voucher calls first: the form locked, there, in a state that allows the
// action (and as the window read it, when it kept an image).
namespace reimbursement {

// A form's state as the actions see it: the life-cycle state, with an
// approved form split by its payment.
enum class FormStage { Voided, Unsubmitted, UnderReview, Rejected, AwaitingPayment, Returned, Paid };

enum class FormAction {
    Change,          // its header and lines (修改, 确定)
    ChangeReceipts,  // the receipts of its lines
    Submit,          // 提交审批
    Void,            // 作废
    Decide,          // a step agreed, refused, or its opinion saved
    Pay,             // the cashier's 支付确认
    Return,          // the cashier's 退回
    NumberVoucher,   // its voucher numbered
    PrintVoucher,    // its voucher marked printed
};

const db::StateTable<FormStage, FormAction> &formActions();
FormStage formStage(const FormStateColumns &c);
// "已作废", "未提交", …, "尚未支付", "支付被拒", "已支付".
QString formStageText(FormStage s);

// The form with its lock (Update: the form's own writes and every decision,
// which one at a time), found, in a stage that allows the action; `which`
// names it in a Gone or ChangedMeanwhile. The held row holds 报销单编号,
// 报销人, 部门代号 and the state columns.
using HeldForm = db::HeldFor<FormStage, FormAction>;
HeldForm holdForm(const db::Db &db, qint64 formId, FormAction action);
// The same for a form the window read as `asRead` (a 报销单表 image).
HeldForm holdForm(const db::Db &db, const db::RecordImage &asRead, FormAction action);

}  // namespace reimbursement
