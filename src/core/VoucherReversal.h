#pragma once
#include "platform/db/Db.h"

#include <QString>

// Undoing what a reimbursement form booked elsewhere when the form is voided
// or rejected. Both run inside the caller's transaction when there is one
// (and then commit nothing themselves), otherwise in their own, so a failure
// leaves nothing half-undone. Database errors reach the caller as
// db::DbError; neither shows a message.
namespace core {

// Gives every contract payment plan row (合同付款计划表.余额) back the sum of
// the payments recorded under the form (合同付款记录.凭证编号 = formNumber)
// that point to it, and deletes those payment records. The records are
// deleted first and exactly the deleted ones are credited, so a second call
// (or a second workstation doing the same) credits nothing again. A plan row
// whose 余额 is NULL stays NULL. A blank form number does nothing.
void ReverseContractPayments(const db::Db &db, const QString &formNumber);
void ReverseContractPayments(const QString &formNumber);  // on the shared connection

// Clears the refund marks of the property-fee charges refunded under the
// form (WYZJ.退款凭证编号 = formNumber): the refund number and the dates
// ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq become NULL and updatedate the server's present
// date (no time of day). A blank form number does nothing.
void ClearRefundVoucher(const db::Db &db, const QString &formNumber);
void ClearRefundVoucher(const QString &formNumber);  // on the shared connection

}  // namespace core
