#pragma once
#include "platform/db/Db.h"
#include "platform/db/Numbering.h"
#include "platform/db/WriteResult.h"
#include "reimbursement/PaymentData.h"
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// The accounting voucher of a reimbursement form: what it prints, the
// approvers it names, its number and the stamp of its printing.
namespace reimbursement {

struct AccountingVoucher {
    FormHeader form;                     // its department's name is the voucher's unit
    std::optional<db::ListHandle<FormRecord>> handle;  // what the stamp of its printing takes
    std::optional<qint64> attachments;   // sum of 附件数量; nullopt without attachment rows
    std::vector<FormLine> lines;         // lines whose subject exists, in stored order
    QStringList approvals;               // one entry per decided step, the last step first

    Money total() const;
};

// The voucher of one form; nullopt when the form or its department is
// missing. Each decided step gives the entry "department holder" (the
// department's name and who held the step's post on the day of the
// decision), or the step's 姓名 when neither is found; a step that names
// nobody gives no entry.
std::optional<AccountingVoucher> readVoucher(const db::Db &db, qint64 formId);

// Who held a post on a day (the one who entered it first), or "".
QString postHolderOn(const db::Db &db, const QString &postCode, const QDate &day);

// The window the voucher window was opened from, whose right the stamp of
// its printing needs: the maker's entry window (his own forms), or the
// payment window and its sheets browser (the cashier's).
enum class VoucherPrintedFrom { Entry, Payment };

// Writes 凭证打印日期 = the server's day on the voucher's form, in every
// stage but a voided form's (the voucher is printed from every window that
// shows a form). Refused when the user may not act now with the right of
// the window it was printed from, from the entry window on a form that is
// not his, and on a voided form; Gone when the form does not exist.
db::WriteResult stampVoucherPrinted(const db::Db &db, const core::ActingUser &user,
                                    const db::ListHandle<FormRecord> &form, VoucherPrintedFrom from);

// "o" + year and month "YYYYMM" + the running number in six digits or more.
QString voucherNumberText(const QDate &month, qint64 running);

// How voucher numbers are taken: 凭证流水号 over the whole table, the text
// made with the month of `month`.
db::Numbering voucherNumbering(const QDate &month);

struct VoucherNumbering {
    db::WriteResult result;
    std::map<qint64, QString> given;  // form → its new 凭证编号
};

// Gives each listed form that has no voucher number yet the next free one,
// in list order, in one transaction: 凭证流水号 continues the largest over
// the whole table (read once for the batch, never restarted), each further
// voucher taking the next running number, the month is the server's, and every
// candidate is tested against the numbers stored; forms that have a number
// keep it, and so do forms no longer waiting for payment. Refused unless
// the acting user may act now with the payment window's right. A number
// taken meanwhile by another workstation is retried.
VoucherNumbering numberVouchers(const db::Db &db, const core::ActingUser &user,
                                const std::vector<db::ListHandle<FormRecord>> &forms);

// Of the listed forms, those that have no voucher number yet.
std::vector<qint64> formsWithoutVoucherNumber(const db::Db &db, const std::vector<qint64> &formIds);

}  // namespace reimbursement
