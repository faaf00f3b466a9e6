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

void undoBooking(const db::Db &db, const QString &number, const QString &source, const QString &type,
                 const QString &userName) {
    if (source.trimmed().isEmpty())
        return;
    if (source == kContractPaymentSource)
        voidContractPaymentRecord(db, number, funds::serverNow(db), userName, QStringLiteral("作废报销单"));
    if (source == kContractPaymentSource || type == kContractPaymentSource)
        core::ReverseContractPayments(db, number);
    else if (type == kSettlementRefund)
        core::ClearRefundVoucher(db, number);
}

}  // namespace

db::WriteResult voidForm(const db::Db &db, const core::ActingUser &user, const db::ListHandle<FormRecord> &form) {
    db::GuardedWrite guard;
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
    undoBooking(db, number, column("报销单来源"), column("报销单类型"), acting.actor.name);
    const int n = db.execAffected(QStringLiteral("UPDATE 报销单表 SET 作废日期 = ? WHERE 报销单ID = ? AND 报销人 = ? "
                                                 "AND 报批日期 IS NULL AND 作废日期 IS NULL"),
                                  {core::serverDate(db), form.key(), acting.actor.employeeId});
    if (n != 1)
        return db::WriteResult::changedMeanwhile(QStringLiteral("报销单“%1”").arg(number));
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace reimbursement
