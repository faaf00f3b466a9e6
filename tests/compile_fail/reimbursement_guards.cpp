// The ways around the guards of a form's approval and payment, tried on the
// compiler: each CASE but 0 must not compile; CASE 0, the windows' own way,
// must. Compiled by check.py, never linked.
#include "core/ActingUser.h"
#include "core/VoucherReversal.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormStates.h"

namespace rb = reimbursement;

// What an in-tray of the old shape handed a decision: the step's key alone.
db::ListHandle<rb::StepRecord> listedStep();

void tryReimbursementGuards(const db::Db &db, const core::ActingUser &user, const core::Actor &actor) {
    const db::GuardedWrite write;
    db::Transaction tx(db);
#if CASE == 1  // a form held by a key the caller names, its payment records then voided
    const db::HoldOutcome form = db::holdListed(db, rb::FormRecord::shape(), QVariant(1), db::Lock::Update);
    rb::voidContractPaymentRecord(db, *form.held, actor, QDateTime(), QStringLiteral("作废"));
#elif CASE == 2  // the hold by key that list handles use, called by whoever wants a hold
    const db::HoldOutcome form =
        db::HoldByKey::listed(db, rb::FormRecord::shape(), QVariant(1), db::Lock::Update, {}, {});
    core::ReverseContractPayments(db, *form.held);
#elif CASE == 3  // a hold of a row named by its table and key, with no hold made
    const db::Held form(db, QStringLiteral("报销单表"), QStringLiteral("报销单ID"), QVariant(1), QSqlRecord(),
                        db::Lock::Update);
    core::ReverseContractPayments(db, form);
#elif CASE == 4  // a form's list handle made of a key, to hold it
    rb::holdForm(db, rb::FormRecord::handleOf(QVariant(1)), rb::FormAction::Void);
#elif CASE == 5  // an opinion saved on a step by its key, over what the window showed
    rb::saveOpinion(db, user, listedStep(), QStringLiteral("意见"));
#elif CASE == 6  // a decision on a step by its key, over the opinion the window showed
    rb::approveStep(db, user, {listedStep(), QStringLiteral("同意")});
#else  // the windows' own way: the step as read, a form held by its list's handle
    rb::saveOpinion(db, user, *rb::readStep(db, 1), QStringLiteral("意见"));
    rb::approveStep(db, user, {*rb::readStep(db, 1), QStringLiteral("同意")});
    const rb::HeldForm form = rb::holdForm(db, *rb::readListRow(db, 1)->handle, rb::FormAction::Void);
    rb::voidContractPaymentRecord(db, *form.held, actor, QDateTime(), QStringLiteral("作废"));
    core::ReverseContractPayments(db, *form.held);
#endif
}
