/*
 * Voids an unsubmitted reimbursement form and undoes the booking it stands for, in one
 * transaction. Both public overloads open a write guard and enter the same template, which passes
 * their different form types on to holdForm and formKey. The steps there run in a fixed order: the
 * user's right, the hold on the form, its number, its maker, the stamp, the booking, the commit. A
 * refusal at any step returns before the commit.
 */
#include "reimbursement/FormVoiding.h"

#include "core/Connection.h"
#include "core/VoucherReversal.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormStates.h"
#include "core/PostHolders.h"

namespace reimbursement {

namespace {

const QString kSettlementRefund = QStringLiteral("结账退款");

// Runs inside the caller's transaction with the form already held. A blank source means the form
// stands for no booking elsewhere, whatever its type says.
void undoBooking(const db::Db &db, const db::Held &form, const QString &source, const QString &type,
                 const core::Actor &actor) {
    if (source.trimmed().isEmpty())
        return;
    // This test and the next are not alternatives. A form whose source is 合同付款 gets its payment
    // record voided and its payments reversed; one with another source but that type gets only the
    // reversal.
    if (source == kContractPaymentSource)
        voidContractPaymentRecord(db, form, actor, funds::serverNow(db), QStringLiteral("作废报销单"));
    if (source == kContractPaymentSource || type == kContractPaymentSource)
        core::ReverseContractPayments(db, form);
    else if (type == kSettlementRefund)
        core::ClearRefundVoucher(db, form);
}

}  // namespace

namespace {

template <class Form>
db::WriteResult voidAsListedOrShown(const db::Db &db, const core::ActingUser &user, const Form &form) {
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kEntryRight);
    if (!acting)
        return *acting.refusal;
    const HeldForm held = holdForm(db, form, FormAction::Void);
    if (!held)
        return *held.refusal;
    const auto column = [&held](const char *name) { return held.stored.value(QString::fromUtf8(name)).toString(); };
    const QString number = column("报销单编号");
    if (number.trimmed().isEmpty())
        return db::WriteResult::refused(kNothingToVoidMessage);
    if (const auto refusal = notMakersRefusal(db, acting.actor, held.stored, QStringLiteral("作废")))
        return *refusal;
    // The maker and the open state are named again in the statement, so the count is 1 only if the
    // form is still the user's own, unsubmitted and not voided. A count of 0 leaves before any
    // booking is touched.
    const int n = db.execAffected(QStringLiteral("UPDATE 报销单表 SET 作废日期 = ? WHERE 报销单ID = ? AND 报销人 = ? "
                                                 "AND 报批日期 IS NULL AND 作废日期 IS NULL"),
                                  {core::serverDate(db), formKey(form), acting.actor.employeeId});
    if (n != 1)
        return db::WriteResult::changedMeanwhile(QStringLiteral("报销单“%1”").arg(number));
    // Undone once the form is void: the helpers undo only what a form that
    // ended unpaid booked.
    undoBooking(db, *held.held, column("报销单来源"), column("报销单类型"), acting.actor);
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

db::WriteResult voidForm(const db::Db &db, const core::ActingUser &user, const db::ListHandle<FormRecord> &form) {
    db::GuardedWrite guard;
    return voidAsListedOrShown(db, user, form);
}

db::WriteResult voidForm(const db::Db &db, const core::ActingUser &user, const ShownForm &form) {
    db::GuardedWrite guard;
    return voidAsListedOrShown(db, user, form);
}

}  // namespace reimbursement
