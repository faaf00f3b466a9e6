#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// The life-cycle state of a reimbursement form. It is never stored: every
// list and every form display reads it from the header's columns through
// formState(), so that all of them agree.
namespace reimbursement {

enum class FormState {
    Voided,       // 已作废
    Unsubmitted,  // 未提交
    UnderReview,  // 审核中
    Approved,     // 审核通过
    Rejected,     // 审核未通过
};

// Only an approved form has a payment state.
enum class PaymentState {
    None,      // the form is not approved
    NotPaid,   // 尚未支付
    Returned,  // 支付被拒: the cashier returned it
    Paid,      // 报销支付单编号 set
};

// The header columns the states are read from. Null QVariants stand for
// NULL columns (other programs sharing the database leave some of them
// NULL where this system stores 0).
struct FormStateColumns {
    QDate voidedOn;          // 作废日期
    QDate submittedOn;       // 报批日期
    QDateTime decidedAt;     // 审批日期
    QVariant approved;       // 审批通过
    QString paymentSheet;    // 报销支付单编号
    QVariant cashierReturn;  // 出纳退回
};

// Reads the columns above from a row that selected them under their own names.
FormStateColumns formStateColumns(const QSqlRecord &row);

// The conditions are tested in the order of the enumeration. A decided
// form whose 审批通过 is not 1 (0 or NULL) is rejected: the approved lists
// and the counting rule select 审批通过 = 1 only.
FormState formState(const FormStateColumns &c);
PaymentState paymentState(const FormStateColumns &c);

// The words of the user's list: "已作废", "未提交", "审核中", "审核通过",
// "审核未通过"; "尚未支付", "支付被拒", and for a paid form empty (the list
// shows the payment date instead).
QString formStateText(FormState s);
QString paymentStateText(PaymentState s);

}  // namespace reimbursement
