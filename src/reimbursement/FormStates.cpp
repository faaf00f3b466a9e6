#include "reimbursement/FormStates.h"

namespace reimbursement {

namespace {

using A = FormAction;
using S = FormStage;

const db::RecordStates<FormStage, FormAction> &states() {
    static const db::RecordStates<FormStage, FormAction> s{
        &formActions(),
        {QStringLiteral("报销单编号"), QStringLiteral("报销人"), QStringLiteral("部门代号"), QStringLiteral("作废日期"),
         QStringLiteral("报批日期"), QStringLiteral("审批日期"), QStringLiteral("审批通过"),
         QStringLiteral("报销支付单编号"), QStringLiteral("出纳退回"), QStringLiteral("财务支付确认日期")},
        [](const QSqlRecord &r, const QDate &) {
            FormStateColumns c = formStateColumns(r);
            if (c.paymentSheet.trimmed().isEmpty() && !r.value(QStringLiteral("财务支付确认日期")).isNull())
                c.paymentSheet = QStringLiteral("-");  // confirmed by another program without a sheet
            return formStage(c);
        },
        [](FormStage s, FormAction) { return QStringLiteral("报销单%1").arg(formStageText(s)); }};
    return s;
}

}  // namespace

const db::StateTable<FormStage, FormAction> &formActions() {
    static const db::StateTable<FormStage, FormAction> t{
        // A voucher is printed, and its print date stamped, whatever the
        // form's stage; it is numbered only from the payment list.
        {S::Unsubmitted, {A::Change, A::ChangeReceipts, A::Submit, A::Void, A::PrintVoucher}},
        {S::UnderReview, {A::Decide, A::PrintVoucher}},
        {S::Rejected, {A::PrintVoucher}},
        {S::AwaitingPayment, {A::Pay, A::Return, A::NumberVoucher, A::PrintVoucher}},
        {S::Returned, {A::PrintVoucher}},
        {S::Paid, {A::PrintVoucher}},
        {S::Voided, {A::PrintVoucher}},
    };
    return t;
}

FormStage formStage(const FormStateColumns &c) {
    switch (formState(c)) {
    case FormState::Voided: return S::Voided;
    case FormState::Unsubmitted: return S::Unsubmitted;
    case FormState::UnderReview: return S::UnderReview;
    case FormState::Rejected: return S::Rejected;
    case FormState::Approved: break;
    }
    switch (paymentState(c)) {
    case PaymentState::Paid: return S::Paid;
    case PaymentState::Returned: return S::Returned;
    default: return S::AwaitingPayment;
    }
}

QString formStageText(FormStage s) {
    switch (s) {
    case S::Voided: return QStringLiteral("已作废");
    case S::Unsubmitted: return QStringLiteral("未提交");
    case S::UnderReview: return QStringLiteral("审核中");
    case S::Rejected: return QStringLiteral("审核未通过");
    case S::AwaitingPayment: return QStringLiteral("尚未支付");
    case S::Returned: return QStringLiteral("已被出纳退回");
    case S::Paid: return QStringLiteral("已支付");
    }
    return {};
}

HeldForm holdForm(const db::Db &db, const db::RecordImage &asRead, FormAction action) {
    HeldForm held = db::holdFor(db, states(), asRead, action, db::Lock::Update, QDate());
    if (!held.refusal || held.refusal->kind == db::WriteResult::Kind::Gone)
        return held;
    // Every window offers an action only in the stages that allow it, so a
    // form met in another stage changed since the window read it: the
    // window says so and reads it again.
    held.refusal = db::WriteResult::changedMeanwhile(
        QStringLiteral("报销单“%1”").arg(held.stored.value(QStringLiteral("报销单编号")).toString()));
    return held;
}

HeldForm holdForm(const db::Db &db, qint64 formId, FormAction action) {
    return holdForm(db, db::RecordImage::keyOnly(QStringLiteral("报销单表"), QStringLiteral("报销单ID"), formId), action);
}

}  // namespace reimbursement
