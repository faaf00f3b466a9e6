#pragma once
#include "platform/db/Db.h"

#include <QString>

// Undoing what a reimbursement form booked elsewhere when the form is voided
// or rejected. Both are parts of that act: they run only inside the guarded
// write that voids or rejects the form (which holds the form and checks
// whose act it is) and in its transaction, and throw db::DbError when called
// outside one, so nothing is given back for a form that stands. Database
// errors reach the caller as db::DbError; neither shows a message.
namespace core {

// Gives every contract payment plan row (合同付款计划表.余额) back the sum of
// the payments recorded under the form (合同付款记录.凭证编号 = formNumber)
// that point to it, and deletes those payment records. The records are
// deleted first and exactly the deleted ones are credited, so a second call
// (or a second workstation doing the same) credits nothing again. A plan row
// whose 余额 is NULL stays NULL. A blank form number does nothing.
void ReverseContractPayments(const db::Db &db, const QString &formNumber);

// Clears the refund marks of the property-fee charges refunded under the
// form (WYZJ.退款凭证编号 = formNumber): the refund number and the dates
// ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq become NULL and updatedate the server's present
// date (no time of day). A blank form number does nothing.
void ClearRefundVoucher(const db::Db &db, const QString &formNumber);

}  // namespace core
