#include "reimbursement/ContractPaymentLink.h"

#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

namespace reimbursement {

QString contractRecordVoidReason(const QDateTime &at, const QString &who, const QString &act) {
    return QStringLiteral("在 %1 由 %2 %3").arg(dates::toDbText(at), who, act);
}

bool isGeneratedForm(const db::Db &db, qint64 formId) {
    return db.scalar(QStringLiteral("SELECT 报销单来源 FROM 报销单表 WHERE 报销单ID = ?"), {formId}).toString() ==
           kContractPaymentSource;
}

const db::StateTable<PaymentRecordState, PaymentRecordAction> &paymentRecordStates() {
    static const db::StateTable<PaymentRecordState, PaymentRecordAction> table{
        {PaymentRecordState::Valid, {PaymentRecordAction::Confirm, PaymentRecordAction::Void}},
        {PaymentRecordState::Confirmed, {}},
        {PaymentRecordState::Voided, {}},
    };
    return table;
}

PaymentRecordState paymentRecordStateOf(const QSqlRecord &stored) {
    if (stored.value(QStringLiteral("作废")).toInt() != 0)
        return PaymentRecordState::Voided;
    if (!stored.value(QStringLiteral("支付确认单编号")).toString().isEmpty())
        return PaymentRecordState::Confirmed;
    return PaymentRecordState::Valid;
}

void voidContractPaymentRecord(const db::Db &db, const db::Held &form, const core::Actor &actor, const QDateTime &at,
                               const QString &act) {
    db::requireHeld(db, form, QStringLiteral("报销单表"), QStringLiteral("reimbursement::voidContractPaymentRecord"));
    const QString formNumber = db.scalar(QStringLiteral("SELECT 报销单编号 FROM 报销单表 WHERE %1 = ?").arg(form.keyColumn()),
                                         {form.key()})
                                   .toString();
    if (formNumber.trimmed().isEmpty())
        return;
    db::Transaction tx(db);
    const auto records = db.rows(QStringLiteral("SELECT ID, 作废, 支付确认单编号 FROM 合同收付款记录 WHERE 凭证编号 = ?"
                                                " ORDER BY ID") +
                                     db::lockClause(db, db::Lock::Update),
                                 {formNumber});
    for (const QSqlRecord &r : records)
        if (paymentRecordStates().allows(paymentRecordStateOf(r), PaymentRecordAction::Void))
            db.exec(QStringLiteral("UPDATE 合同收付款记录 SET 作废 = 1, 作废原因 = ? WHERE ID = ?"),
                    {contractRecordVoidReason(at, actor.name, act), r.value(0)});
    tx.commit();
}

}  // namespace reimbursement
