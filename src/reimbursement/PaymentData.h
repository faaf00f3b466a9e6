#pragma once
#include "core/ActingUser.h"
#include "platform/db/Numbering.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The cashier's side of a reimbursement form: the approved forms waiting for
// payment, the payment sheets that pay them (报销支付确认单 with one line per
// form in 报销支付确认清单) and the cashier's return of a form.
namespace reimbursement {

enum class PaymentMethod { Cash, OnlineBank };

// 付款方式 of the forms paid this way: "现金", "银行-网上银行".
QString formMethodWord(PaymentMethod m);
// 支付方式 of the sheets: "现金", "网上银行".
QString sheetMethodWord(PaymentMethod m);

inline const QString kContractPaymentSource = QStringLiteral("合同付款");

// ---- pending lists

struct PendingFilter {
    PaymentMethod method = PaymentMethod::Cash;
    QDate cutOff;            // forms dated on or before this day
    QString departmentCode;  // empty: every department
};

// One form waiting for payment, as the pending lists show it.
struct PendingForm {
    qint64 id = 0;            // 报销单ID
    QString number;           // 报销单编号
    QDate date;               // 报销日期
    QDate decidedAt;          // 审批日期
    QString departmentName;   // 职能部门名称 of 部门代号
    QString reimburser;       // 报销人姓名
    QString summary;          // 摘要
    Money amount;             // 金额 (NULL as 0)
    QString bank;             // cash: 发卡银行; online bank: 对方银行
    QString account;          // cash: 银行卡号; online bank: 对方帐号
    QString payee;            // 对方单位名称 (online bank)
    QString source;           // 报销单来源
    QString kind;             // 报销单类别
    QString voucherNumber;    // 凭证编号, the accounting voucher's number
    std::optional<db::ListHandle<FormRecord>> handle;  // what the cashier's acts take
};

// The approved, unpaid, not returned and not voided forms of one payment
// method dated up to the cut-off day, of one department or of all, in date
// order. A form whose department has no 职能部门new row is not listed.
std::vector<PendingForm> pendingForms(const db::Db &db, const PendingFilter &filter);

// ---- payment sheets

// "现金-" + year + "-" + six digits, "网上银行-" + year + "-" + five digits.
QString sheetNumberText(PaymentMethod m, int year, qint64 running);

// How sheets are numbered: 流水号 counts the method's sheets paid in
// `countYear` (the payment day's), the number shows `numberYear` (the
// present one); a number taken by a sheet of another year is stepped over.
db::Numbering sheetNumbering(PaymentMethod m, int countYear, int numberYear);

// The cashier who acts is the acting user: he must stand at his post now
// with the payment window's right (kPaymentRight), and his name (确认人,
// 出纳) comes from the archive. The superuser is no cashier: a payment and a
// return name the person who made them.
inline const QString kPaymentControl = QStringLiteral("报销支付确认");  // the menu item of the payment window
inline const core::Right kPaymentRight{kPaymentControl, QStringLiteral("报销支付确认")};

struct Confirmation {
    PaymentMethod method = PaymentMethod::Cash;
    QDate paymentDay;                                // the day chosen as 支付日期
    std::vector<db::ListHandle<FormRecord>> forms;  // the ticked forms of the pending list, in list order
};

struct ConfirmationResult {
    db::WriteResult result;
    QString sheetNumber;            // Done: the sheet written
    std::vector<qint64> paid;       // Done: the forms stamped by it
    QStringList leftOut;            // 报销单编号 of forms paid, returned or changed elsewhere meanwhile
};

inline const QString kNothingTickedMessage = QStringLiteral("请先在“选择”列勾选要支付的报销单");

// Writes one sheet in one transaction, the acting user its 确认人 (refused
// when he may not act now with the payment window's right): the sheet under
// a new number (the
// year of the number from the server's clock, the count by the year of the
// payment day; 支付日期 is that day at the server's time of day), then for
// each form still approved, unpaid, not returned and not voided its stamp
// (报销支付单编号, 财务支付确认日期 = the server's time, the day alone for
// online bank), its line copied from the form (the lines in the order of
// the ids) and, for a contract-payment form, the sheet number on its
// contract records. Forms that no longer
// qualify are left out and named; the sheet's 金额 is the sum of its lines.
// Refused with kNothingTickedMessage for no form; ChangedMeanwhile when none
// of the forms qualifies any more (nothing is written then). A number taken
// meanwhile by another workstation is retried with the next one.
ConfirmationResult confirmPayment(const db::Db &db, const core::ActingUser &user, const Confirmation &c);

// ---- cashier return

struct CashierReturn {
    db::ListHandle<FormRecord> form;  // of the pending list
    QString reason;                   // as typed
};

inline const QString kReasonRequiredMessage = QStringLiteral("请输入退回原因");

// Marks the form returned (出纳退回 = 1 with reason, the acting user's name
// as 出纳 and the server's day) while it is approved, unpaid, not returned
// and not voided, and voids the contract records of a contract-payment form
// with a note naming the moment and the cashier, in one transaction.
// Refused with kReasonRequiredMessage for a blank reason, and when the user
// may not act now with the payment window's right; Gone when the form does
// not exist; ChangedMeanwhile when it no longer waits for payment.
db::WriteResult returnToSubmitter(const db::Db &db, const core::ActingUser &user, const CashierReturn &r);

// ---- the sheets browser

struct PaymentSheet {
    qint64 id = 0;
    QString number;                // 报销支付单编号
    QDateTime paidAt;              // 支付日期
    QString method;                // 支付方式: "现金", "网上银行", "支票" or another program's word
    QString confirmedBy;           // 确认人
    std::optional<Money> amount;   // 金额 (nullopt: NULL)
};

struct SheetFilter {
    QString method;          // empty: every method
    QDate from, to;          // both valid: payment days in [from, to]
    QString departmentCode;  // not empty: sheets paying a form of this department
    std::optional<QString> number;  // a sheet number, compared trimmed
};

// The sheets that pay at least one existing form and match the filter,
// newest payment first, each once.
std::vector<PaymentSheet> listSheets(const db::Db &db, const SheetFilter &f);
std::optional<PaymentSheet> sheetById(const db::Db &db, qint64 id);
std::optional<PaymentSheet> sheetByNumber(const db::Db &db, const QString &number);

// One line of a sheet with the form it pays.
struct SheetLine {
    QString formNumber;      // 凭证编号 (the form's 报销单编号)
    QString bank, card, name, unit, purpose;
    std::optional<Money> amount;
    QString departmentName;  // of the paid form
    qint64 formId = 0;
};

// Every department, ended ones too, by code: "code name" texts for the
// browser's department choice.
struct DepartmentChoice {
    QString code, name;
};
std::vector<DepartmentChoice> allDepartments(const db::Db &db);

// The lines of a sheet whose form and department exist, in stored order.
std::vector<SheetLine> sheetLines(const db::Db &db, const QString &sheetNumber);

}  // namespace reimbursement
