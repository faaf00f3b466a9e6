#include "core/VoucherReversal.h"

#include "core/Connection.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/Image.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <map>

namespace core {

namespace {

// A form's payment bookings (合同付款记录), which the booking program writes
// with no key of their own: given back, all of them as they stand, when the
// form ends unpaid.
class FormBookings : public db::KeylessRowsUnder<u"合同付款记录"> {
    friend void core::ReverseContractPayments(const db::Db &db, const db::Held &form);
};

// The amounts to give back, summed per plan row, from the deleted records.
std::map<qint64, Money> deletePaymentRecords(const db::Db &db, const QString &formNumber) {
    const auto deleted = db.rows(QStringLiteral("DELETE FROM 合同付款记录 WHERE 凭证编号 = ? "
                                                "RETURNING 合同付款计划ID, 付款金额"),
                                 {formNumber});
    std::map<qint64, Money> perPlanRow;
    for (const QSqlRecord &r : deleted) {
        if (r.value(0).isNull())
            continue;  // a record that names no plan row has nothing to give back to
        perPlanRow[r.value(0).toLongLong()] += Money::fromVariant(r.value(1));
    }
    return perPlanRow;
}

// The number of the form the caller holds, once the hold is one for update
// of a form that stands in the transaction open now and has ended unpaid
// (voided, or rejected on its route): what a standing form booked is never
// given back, whoever holds it.
QString heldEndedFormNumber(const db::Db &db, const db::Held &form, const QString &what) {
    db::requireHeld(db, form, QStringLiteral("报销单表"), what, db::Lock::Update);
    const auto rows = db.rows(QStringLiteral("SELECT 报销单编号, 作废日期, 审批日期, 审批通过 FROM 报销单表 WHERE %1 = ?")
                                  .arg(form.keyColumn()),
                              {form.key()});
    const bool ended = !rows.empty() && (!rows[0].isNull(1) || (!rows[0].isNull(2) && rows[0].value(3).toInt() != 1));
    if (!ended)
        throw db::DbError(-1, QStringLiteral("%1只能撤销已作废或审批未通过的报销单所记的账").arg(what));
    return rows[0].value(0).toString();
}

}  // namespace

void ReverseContractPayments(const db::Db &db, const db::Held &form) {
    const QString formNumber = heldEndedFormNumber(db, form, QStringLiteral("core::ReverseContractPayments"));
    if (formNumber.trimmed().isEmpty())
        return;
    db::Transaction tx(db);
    // The records go with the form that booked them (under its number): no
    // window compares them.
    FormBookings::holdAllUnder(db, form);
    const std::map<qint64, Money> giveBack = deletePaymentRecords(db, formNumber);
    std::vector<qint64> planRows;
    for (const auto &entry : giveBack)
        planRows.push_back(entry.first);
    // The plan rows are held in key order before their balances change; a
    // row deleted meanwhile has no balance left to give back to.
    db::lockRowsInKeyOrder(db, QStringLiteral("合同付款计划表"), QStringLiteral("ID"), planRows, db::Lock::Update);
    for (const auto &[planId, amount] : giveBack) {
        db.exec(QStringLiteral("UPDATE 合同付款计划表 SET 余额 = 余额 + ? WHERE ID = ?"),
                {QVariant::fromValue(amount), planId});
    }
    tx.commit();
}

void ClearRefundVoucher(const db::Db &db, const db::Held &form) {
    const QString formNumber = heldEndedFormNumber(db, form, QStringLiteral("core::ClearRefundVoucher"));
    if (formNumber.trimmed().isEmpty())
        return;
    db::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE WYZJ SET ZJ_Jzrq = NULL, ZJ_Tzrq = NULL, 退款凭证编号 = NULL, "
                           "ZJ_Tkrq = NULL, updatedate = ? WHERE 退款凭证编号 = ?"),
            {serverDate(db), formNumber});
    tx.commit();
}

}  // namespace core
