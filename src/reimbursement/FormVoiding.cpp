#include "reimbursement/FormVoiding.h"

#include "core/Connection.h"
#include "core/VoucherReversal.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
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

db::WriteResult voidForm(const db::Db &db, qint64 formId, const QString &userId) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const HeldForm held = holdForm(db, formId, FormAction::Void);
    if (!held)
        return *held.refusal;
    const auto r = db.rows(QStringLiteral("SELECT 报销单编号, 报销单来源, 报销单类型, 报销人 FROM 报销单表 WHERE 报销单ID = ?"),
                           {formId});
    const QString number = r[0].value(0).toString();
    if (number.trimmed().isEmpty())
        return db::WriteResult::refused(kNothingToVoidMessage);
    if (r[0].value(3).toString() != userId)
        return db::WriteResult::refused(notYourFormMessage(number, QStringLiteral("作废")));
    if (const auto refusal = core::departmentStandingRefusal(db, userId, held.stored.value(QStringLiteral("部门代号")).toString()))
        return db::WriteResult::refused(*refusal);
    undoBooking(db, number, r[0].value(1).toString(), r[0].value(2).toString(), core::employeeName(db, userId));
    const int n = db.execAffected(QStringLiteral("UPDATE 报销单表 SET 作废日期 = ? WHERE 报销单ID = ? AND 报销人 = ? "
                                                 "AND 报批日期 IS NULL AND 作废日期 IS NULL"),
                                  {core::serverDate(db), formId, userId});
    if (n != 1)
        return db::WriteResult::changedMeanwhile(QStringLiteral("报销单“%1”").arg(number));
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace reimbursement
