#include "reimbursement/FormStates.h"

#include "core/PostHolders.h"

#include <set>

namespace reimbursement {

namespace {

using A = FormAction;
using S = FormStage;

const db::RecordStates<FormStage, FormAction> &states() {
    static const db::RecordStates<FormStage, FormAction> s{
        &formActions(),
        {QStringLiteral("报销单编号"), QStringLiteral("报销人"), QStringLiteral("部门代号"), QStringLiteral("报销单类别"),
         QStringLiteral("经费类别"), QStringLiteral("报销单来源"), QStringLiteral("报销单类型"), QStringLiteral("作废日期"),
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
        // A voucher is printed, and its print date stamped, in every stage
        // but a voided form's, which pays nothing; it is numbered only from
        // the payment list.
        {S::Unsubmitted, {A::Change, A::ChangeReceipts, A::Submit, A::Void, A::PrintVoucher}},
        {S::UnderReview, {A::Decide, A::PrintVoucher}},
        {S::Rejected, {A::PrintVoucher}},
        {S::AwaitingPayment, {A::Pay, A::Return, A::NumberVoucher, A::PrintVoucher}},
        {S::Returned, {A::PrintVoucher}},
        {S::Paid, {A::PrintVoucher}},
        {S::Voided, {}},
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

namespace {

// Every window offers an action only in the stages that allow it, so a form
// met in another stage changed since the window read it: the window says so
// and reads it again.
HeldForm changedWhenRefused(HeldForm held) {
    if (!held.refusal || held.refusal->kind == db::WriteResult::Kind::Gone)
        return held;
    held.refusal = db::WriteResult::changedMeanwhile(
        QStringLiteral("报销单“%1”").arg(held.stored.value(QStringLiteral("报销单编号")).toString()));
    return held;
}

}  // namespace

HeldForm holdForm(const db::Db &db, const db::Image<FormRecord> &asRead, FormAction action) {
    return changedWhenRefused(db::holdFor(db, states(), asRead, action, db::Lock::Update, QDate()));
}

HeldForm holdForm(const db::Db &db, const db::ListHandle<FormRecord> &listed, FormAction action) {
    return changedWhenRefused(db::holdFor(db, states(), listed, action, db::Lock::Update, QDate()));
}

HeldForm holdForm(const db::Db &db, const ShownForm &shown, FormAction action) {
    HeldForm held = holdForm(db, shown.header, action);
    if (!held || !shown.lines)
        return held;
    const QString which = QStringLiteral("报销单“%1”").arg(held.stored.value(QStringLiteral("报销单编号")).toString());
    for (const db::Image<LineRecord> &line : *shown.lines) {
        if (const db::HoldOutcome l = db::holdUnder(db, shown.header, line, db::Lock::Share, which); !l) {
            held.refusal = db::WriteResult::changedMeanwhile(which);
            return held;
        }
    }
    // Lines counted once each: a line named twice would stand in for one
    // never shown.
    std::set<qint64> lines;
    for (const db::Image<LineRecord> &line : *shown.lines)
        lines.insert(line.key().toLongLong());
    const qint64 stored =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单明细 WHERE 报销单ID = ?"), {shown.header.key()}).toLongLong();
    if (stored != qint64(lines.size()) || lines.size() != shown.lines->size())
        held.refusal = db::WriteResult::changedMeanwhile(which);
    return held;
}

HeldForm holdFormOfRow(const db::Db &db, const QSqlRecord &heldRow, FormAction action) {
    return holdForm(db, FormRecord::handleOf(heldRow.value(QStringLiteral("报销单ID"))), action);
}

std::optional<db::WriteResult> notMakersRefusal(const db::Db &db, const core::Actor &actor, const QSqlRecord &heldForm,
                                                const QString &act) {
    if (!core::isOwnMark(heldForm.value(QStringLiteral("报销人")).toString(), actor))
        return db::WriteResult::refused(notYourFormMessage(heldForm.value(QStringLiteral("报销单编号")).toString(), act));
    // At the post he acts in, the check that let him act stands for the
    // department too; another department of his asks once more.
    const QString dept = heldForm.value(QStringLiteral("部门代号")).toString();
    if (dept == actor.dept)
        return std::nullopt;
    if (const auto refusal = core::departmentStandingRefusal(db, actor.employeeId, dept))
        return db::WriteResult::refused(*refusal);
    return std::nullopt;
}

}  // namespace reimbursement
