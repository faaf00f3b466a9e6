#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Held.h"
#include "platform/db/StateTable.h"
#include "reimbursement/PaymentData.h"

#include <QDateTime>
#include <QString>

// A form that contract payment generated (报销单来源 "合同付款") mirrors one
// payment record of 合同收付款记录, found by the form's number in the
// record's 凭证编号. Whatever ends the form without paying it (the cashier's
// return, its voiding, a rejection on its route) voids that record in the
// same transaction, so that its plan row is owed again.
namespace reimbursement {

// What was done, when and by whom: "在 " + moment + " 由 " + who + " " + act.
QString contractRecordVoidReason(const QDateTime &at, const QString &who, const QString &act);

// The states of a contract payment record (合同收付款记录) and what each
// allows, written once: a valid record is confirmed by the cashier's payment
// or voided by whatever ends its form unpaid; a confirmed one was paid and
// stays counted; a void one is done with.
enum class PaymentRecordState { Valid, Confirmed, Voided };
enum class PaymentRecordAction { Confirm, Void };
const db::StateTable<PaymentRecordState, PaymentRecordAction> &paymentRecordStates();
PaymentRecordState paymentRecordStateOf(const QSqlRecord &stored);

// Voids the record of the form that the act ending it unpaid holds (`form`,
// its hold for update of 报销单表 with 报销单编号), with the reason naming
// the actor's archived name (the acting check's, never a caller's), while
// its state allows it: a record voided already keeps its first reason, and
// one the cashier confirmed (paid) is never made owed again. It runs only
// inside that act's transaction, for the form it held, once the act has
// ended the form (voided, rejected, returned): throws db::DbError for a hold
// of another table, one that no longer stands, or of a form that still
// stands, whose record then stays valid and its plan row paid.
void voidContractPaymentRecord(const db::Db &db, const db::Held &form, const core::Actor &actor, const QDateTime &at,
                               const QString &act);

// Whether contract payment generated the form.
bool isGeneratedForm(const db::Db &db, qint64 formId);

// Refusal of a change to a generated form: it is voided and paid again.
inline const QString kGeneratedFormFixed =
    QStringLiteral("该报销单由合同付款生成，不能修改；如需更改，请作废后重新付款");

}  // namespace reimbursement
