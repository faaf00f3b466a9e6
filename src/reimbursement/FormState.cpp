/*
 * Derives where a form stands from its stored columns: one function picks them out of a row, the
 * next ranks them into a single state, and the payment state refines approved forms only.
 */
#include "reimbursement/FormState.h"

namespace reimbursement {

namespace {

// NULL counts as no, so a decided form whose 审批通过 is NULL comes out as Rejected.
bool isOne(const QVariant &flag) {
    return !flag.isNull() && flag.toInt() == 1;
}

QDate dateOf(const QVariant &v) {
    return v.isNull() ? QDate() : v.toDate();
}

}  // namespace

// The row must carry all six columns under these names. QSqlRecord gives an invalid value for a
// missing one, which reads as not set: without 作废日期 a voided form would pass for a live one.
FormStateColumns formStateColumns(const QSqlRecord &row) {
    FormStateColumns c;
    c.voidedOn = dateOf(row.value(QStringLiteral("作废日期")));
    c.submittedOn = dateOf(row.value(QStringLiteral("报批日期")));
    const QVariant decided = row.value(QStringLiteral("审批日期"));
    c.decidedAt = decided.isNull() ? QDateTime() : decided.toDateTime();
    c.approved = row.value(QStringLiteral("审批通过"));
    c.paymentSheet = row.value(QStringLiteral("报销支付单编号")).toString();
    c.cashierReturn = row.value(QStringLiteral("出纳退回"));
    return c;
}

FormState formState(const FormStateColumns &c) {
    // The order of the tests matters: a form submitted, approved and then voided has all three
    // dates, and must come out as Voided.
    if (c.voidedOn.isValid())
        return FormState::Voided;
    if (!c.submittedOn.isValid())
        return FormState::Unsubmitted;
    if (!c.decidedAt.isValid())
        return FormState::UnderReview;
    return isOne(c.approved) ? FormState::Approved : FormState::Rejected;
}

PaymentState paymentState(const FormStateColumns &c) {
    if (formState(c) != FormState::Approved)
        return PaymentState::None;
    // A payment sheet number outranks the return flag, so a form with both is Paid; a number of
    // blanks alone does not count.
    if (!c.paymentSheet.trimmed().isEmpty())
        return PaymentState::Paid;
    return isOne(c.cashierReturn) ? PaymentState::Returned : PaymentState::NotPaid;
}

QString formStateText(FormState s) {
    switch (s) {
    case FormState::Voided: return QStringLiteral("已作废");
    case FormState::Unsubmitted: return QStringLiteral("未提交");
    case FormState::UnderReview: return QStringLiteral("审核中");
    case FormState::Approved: return QStringLiteral("审核通过");
    case FormState::Rejected: return QStringLiteral("审核未通过");
    }
    return {};
}

QString paymentStateText(PaymentState s) {
    switch (s) {
    case PaymentState::NotPaid: return QStringLiteral("尚未支付");
    case PaymentState::Returned: return QStringLiteral("支付被拒");
    case PaymentState::None:
    case PaymentState::Paid: return {};
    }
    return {};
}

}  // namespace reimbursement
