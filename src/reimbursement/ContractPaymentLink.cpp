/*
 * Voids the contract payment records of a form that ended without being paid.
 * voidContractPaymentRecord first has endedFormNumber confirm the caller's hold and the form's
 * stage, then finds the records by the form's number. It holds each for update, derives its state
 * from the held row and asks the state table whether voiding is allowed. The form must already be
 * ended in the database when this runs, because its stage is read afresh.
 */
#include "reimbursement/ContractPaymentLink.h"

#include "platform/db/DbError.h"
#include "platform/db/Image.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "reimbursement/FormStates.h"

namespace reimbursement {

QString contractRecordVoidReason(const QDateTime &at, const QString &who, const QString &act) {
    return QStringLiteral("在 %1 由 %2 %3").arg(dates::toDbText(at), who, act);
}

bool isGeneratedForm(const db::Db &db, qint64 formId) {
    // A NULL source reads as empty text, so such a form counts as not generated.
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
    // The order decides: a row that is void and also has a 支付确认单编号 is Voided. NULL in both columns
    // gives Valid. The row must contain both columns, since a missing one reads like NULL.
    if (stored.value(QStringLiteral("作废")).toInt() != 0)
        return PaymentRecordState::Voided;
    if (!stored.value(QStringLiteral("支付确认单编号")).toString().isEmpty())
        return PaymentRecordState::Confirmed;
    return PaymentRecordState::Valid;
}

namespace {

// A contract payment record (合同收付款记录) a form's payment wrote, naming
// the form by its number: no window reads it, so the form's void holds each
// as it stands and voids it while its state allows.
class FormPaymentRecord {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同收付款记录"), QStringLiteral("ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(FormPaymentRecord)
    friend std::vector<db::ListHandle<FormPaymentRecord>> paymentRecordsOf(const db::Db &db, const QString &formNumber);
};

std::vector<db::ListHandle<FormPaymentRecord>> paymentRecordsOf(const db::Db &db, const QString &formNumber) {
    return FormPaymentRecord::handlesWhere(db, QStringLiteral("凭证编号"), formNumber);
}

// The number of the form the act holds for update, once the act has ended it
// unpaid (voided, rejected, returned by the cashier): a form that still
// stands keeps its record valid, whoever holds it.
QString endedFormNumber(const db::Db &db, const db::Held &form) {
    const QString what = QStringLiteral("reimbursement::voidContractPaymentRecord");
    db::requireHeld(db, form, QStringLiteral("报销单表"), what, db::Lock::Update);
    // The key column's name is put into the text because a name cannot be bound; its value is
    // bound. 报销单编号 must stay first, as it is returned by position.
    const auto rows = db.rows(QStringLiteral("SELECT 报销单编号, 作废日期, 报批日期, 审批日期, 审批通过, 报销支付单编号, 出纳退回 "
                                             "FROM 报销单表 WHERE %1 = ?")
                                  .arg(form.keyColumn()),
                              {form.key()});
    const auto endedUnpaid = [](FormStage s) {
        return s == FormStage::Voided || s == FormStage::Rejected || s == FormStage::Returned;
    };
    // A form whose row is gone is refused just like one that still stands.
    if (rows.empty() || !endedUnpaid(formStage(formStateColumns(rows[0]))))
        throw db::DbError(-1, QStringLiteral("%1只能作废已作废、审批未通过或被出纳退回的报销单的付款记录").arg(what));
    return rows[0].value(0).toString();
}

}  // namespace

void voidContractPaymentRecord(const db::Db &db, const db::Held &form, const core::Actor &actor, const QDateTime &at,
                               const QString &act) {
    const QString formNumber = endedFormNumber(db, form);
    // Without this, a blank number would match records whose 凭证编号 is blank too and void payments
    // of other forms.
    if (formNumber.trimmed().isEmpty())
        return;
    db::Transaction tx(db);
    for (const db::ListHandle<FormPaymentRecord> &record : paymentRecordsOf(db, formNumber)) {
        // The state is judged on the row as held, not as listed, so a confirmation made in between
        // is seen and the record stays paid.
        const db::HoldOutcome held = db::holdListed(db, record, db::Lock::Update, {},
                                                    {QStringLiteral("作废"), QStringLiteral("支付确认单编号")});
        // A record that could not be held, or whose state forbids voiding, is passed over without
        // an error. The update repeats 凭证编号, so it touches the row just while it still names this
        // form.
        if (held && paymentRecordStates().allows(paymentRecordStateOf(held.stored), PaymentRecordAction::Void))
            db.exec(QStringLiteral("UPDATE 合同收付款记录 SET 作废 = 1, 作废原因 = ? WHERE ID = ? AND 凭证编号 = ?"),
                    {contractRecordVoidReason(at, actor.name, act), record.key(), formNumber});
    }
    tx.commit();
}

}  // namespace reimbursement
