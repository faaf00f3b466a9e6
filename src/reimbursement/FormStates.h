#pragma once
#include "core/ActingUser.h"
#include "platform/db/StateTable.h"
#include "reimbursement/FormData.h"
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
// which one at a time), found, in a stage that allows the action, and as the
// window read it (`asRead`). The held row holds 报销单编号, 报销人, 部门代号,
// 报销单类别, 经费类别, 报销单来源, 报销单类型 and the state columns.
using HeldForm = db::HeldFor<FormStage, FormAction>;
HeldForm holdForm(const db::Db &db, const db::Image<FormRecord> &asRead, FormAction action);
// The same for a form acted on from a list: nothing of it is compared.
HeldForm holdForm(const db::Db &db, const db::ListHandle<FormRecord> &listed, FormAction action);
// The same for a form as a window showed it, then its lines where it showed
// them: ChangedMeanwhile naming the form when a line differs from what was
// shown, or one was added or removed since.
HeldForm holdForm(const db::Db &db, const ShownForm &shown, FormAction action);
// The key of a form acted on, from the list's handle or as a window showed it.
inline QVariant formKey(const db::ListHandle<FormRecord> &listed) { return listed.key(); }
inline QVariant formKey(const ShownForm &shown) { return shown.header.key(); }
// The same for the form of a row under it that the write read inside its
// transaction (a line, a step: `heldRow` holds its 报销单ID), so that a
// write on such a row holds the form the row names, never one its caller
// names.
HeldForm holdFormOfRow(const db::Db &db, const QSqlRecord &heldRow, FormAction action);

// Why the actor may not act on the held form as its maker: it is not his
// (its 报销人), or he holds no post in its department now (a form is booked
// in the department of the post its maker made it at; he acts on it at any
// post he holds there). `act` names the act ("修改", "提交审批", "作废").
// Nothing when he may.
std::optional<db::WriteResult> notMakersRefusal(const db::Db &db, const core::Actor &actor, const QSqlRecord &heldForm,
                                                const QString &act);

}  // namespace reimbursement
