#pragma once
#include "platform/db/Db.h"
#include "platform/db/Held.h"

#include <QString>

// Undoing what a reimbursement form booked elsewhere when the form is voided
// or rejected. Both are parts of that act: they take the act's hold of the
// form (`form`, of 报销单表, held for update with its 报销单编号) and undo
// only what was booked under that form's number, inside the transaction
// that holds it, once the form has ended unpaid (voided, or rejected on its
// route); a hold of another table, one that no longer stands, or of a form
// that still stands throws db::DbError, so nothing is given back for a form
// nobody holds, nor for one that still pays. Database errors reach the caller as db::DbError;
// neither shows a message.
namespace core {

// Gives every contract payment plan row (合同付款计划表.余额) back the sum of
// the payments recorded under the form (合同付款记录.凭证编号 = its number)
// that point to it, and deletes those payment records. The records are
// deleted first and exactly the deleted ones are credited, so a second call
// (or a second workstation doing the same) credits nothing again. A plan row
// whose 余额 is NULL stays NULL. A form without a number does nothing.
void ReverseContractPayments(const db::Db &db, const db::Held &form);

// Clears the refund marks of the property-fee charges refunded under the
// form (WYZJ.退款凭证编号 = its number): the refund number and the dates
// ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq become NULL and updatedate the server's present
// date (no time of day). A form without a number does nothing.
void ClearRefundVoucher(const db::Db &db, const db::Held &form);

}  // namespace core
