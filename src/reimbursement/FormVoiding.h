#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "reimbursement/FormData.h"

// Voiding a reimbursement form that has not been submitted: the form keeps
// its lines and gets the server's date in 作废日期. A form that stands for a
// booking elsewhere has that booking undone in the same transaction, so a
// failure leaves both the booking and the form as they were:
// - 报销单来源 "合同付款" (contract payment), or 报销单来源 set and 报销单类型
//   "合同付款": the contract payments booked under its number are given back
//   (ReverseContractPayments), and a form that contract payment generated
//   (报销单来源 "合同付款") voids its payment record, whose plan row is owed
//   again (ContractPaymentLink.h);
// - 报销单来源 set and 报销单类型 "结账退款": the settlement refund booked
//   under its number is cleared (ClearRefundVoucher).
namespace reimbursement {

inline const QString kNothingToVoidMessage = QStringLiteral("没有可以作废的报销单,请重新查询!");

// The form of the maker's list, voided by the acting user. Gone when the
// form does not exist; ChangedMeanwhile when it was submitted or voided
// meanwhile (the reason names the form); Refused when the user may not act
// now with the entry window's right, with kNothingToVoidMessage when it has
// no number, and when its 报销人 is not the user (a form is voided only by
// its maker).
db::WriteResult voidForm(const db::Db &db, const core::ActingUser &user, const db::ListHandle<FormRecord> &form);
// The same for the form as its maker's window showed it: ChangedMeanwhile
// also when its header, or a line it showed, is no longer as shown.
db::WriteResult voidForm(const db::Db &db, const core::ActingUser &user, const ShownForm &form);

}  // namespace reimbursement
