#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"

#include <QString>
#include <optional>
#include <vector>

// The receipts of a reimbursement line (报销附件) and the purchases paid by a
// form (the purchasing tables KC采购单, KC采购单清单, KC采购付款计划 and
// KC采购付款记录, written by the purchasing programs).
namespace reimbursement {

// A receipt (报销附件) as the receipts window shows it, under its line.
class ReceiptRecord : public db::RowUnderKey<LineRecord, u"报销单明细ID"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ReceiptRecord)
    friend LineReceipts loadReceipts(const db::Db &db, qint64 lineId);
};

// One receipt; texts as stored, empty for NULL.
struct Receipt {
    qint64 id = 0;  // as read, 0 while not stored; a write takes the key of the image
    QString type;   // 附件类型
    QString issuer;    // 出票单位
    QString project;   // 项目
    QString product;   // 品名
    QString model;     // 型号
    QString memo;      // 签报号
    QString quantity;  // 数量
    QString price;     // 单价
    QString amount;    // 金额, "0.00"
    QString bills;     // 附件数量, a whole number
    QString billNo;    // 票据编号
    QString contract;  // 合同编号
    QString notes;     // 备注
    QString purchaseOrder;  // 采购单编号 (read only)
    QString purchaseLine;   // 采购清单ID (read only)
    // The stored receipt as read, which its update or delete is checked
    // against; none for a receipt not yet stored.
    std::optional<db::Image<ReceiptRecord>> image;
};

// The receipts of a line, in the order stored, and the line they are
// written under (none when the line is not there).
struct LineReceipts {
    std::optional<db::ListHandle<LineRecord>> line;
    std::vector<Receipt> receipts;
};
LineReceipts loadReceipts(const db::Db &db, qint64 lineId);

// The bill count of the receipts (附件数量 summed).
qint64 billTotal(const std::vector<Receipt> &receipts);

inline const QString kAmountRequired = QStringLiteral("必须输入金额");
inline const QString kAmountNotTyped = QStringLiteral("金额只能是数字，最多两位小数");

// Why the fields of a receipt cannot be stored: 金额 must be given and above
// 0 (kAmountRequired) as an amount of at most two decimals (kAmountNotTyped),
// 票据数量 a whole number not below 0, 数量 and 单价 numbers when given (a
// unit price may carry fractions of a cent). Nothing when they can.
std::optional<QString> receiptProblem(const Receipt &r);
// Whether a refusal is about 金额, so that the window puts the focus there.
bool isAmountProblem(const QString &reason);

// Stores a receipt of the line: a new one (without an image) is added, a
// stored one (the image it was read with) overwritten whole. Blank fields
// are stored as NULL (附件数量 as 0), the others without their outer blanks;
// 采购单编号 and 采购清单ID are never written. The line's form is held while
// it is written, and only a form that is neither submitted nor voided takes
// receipts (ChangedMeanwhile otherwise); Gone when the line or the receipt
// was deleted meanwhile, ChangedMeanwhile when the receipt was changed;
// Refused with receiptProblem, when the user may not act now with the entry
// window's right, when the form is not his (receipts are the maker's to
// change) and when the receipt is of another line. Done carries the
// receipt's ID.
// `saved`, when given, receives the line's receipts as this save left them,
// read inside it before it committed.
db::WriteResult saveReceipt(const db::Db &db, const core::ActingUser &user, const db::ListHandle<LineRecord> &line,
                            const Receipt &r, LineReceipts *saved = nullptr);

// Deletes a receipt of the user's own form that is neither submitted nor
// voided, while it stands as read.
db::WriteResult deleteReceipt(const db::Db &db, const core::ActingUser &user, const db::ListHandle<LineRecord> &line,
                              const db::Image<ReceiptRecord> &receipt);

// One payment booked on a form, with its plan row, purchase line and order.
struct PurchasePayment {
    QString orderNumber;  // 采购单编号
    QString itemCode, itemName, unit;
    QString quantity;     // 采购数量 as stored
    std::optional<Money> unitPrice, lineAmount, planAmount, paid;
    QString paidOn;       // 付款日期 as text
    QString invoice, supplier;
    qint64 lineId = 0;    // KC采购单清单.ID
};
// By order number, then payment.
std::vector<PurchasePayment> loadPurchasePayments(const db::Db &db, qint64 formId);

// One row of a purchase line's payment plan: a plan row with one of its
// payments, or with none.
struct PlanPayment {
    qint64 planId = 0;
    QString plannedOn;
    std::optional<Money> planned, paidSoFar;  // 计划金额, 已付金额
    QString paidOn;
    std::optional<Money> payment;             // the payment's 金额
    QString formNumber;  // the paying form's number and its 处理结果
    // 计划金额 less 已付金额; nothing when either is empty.
    std::optional<Money> balance() const;
};
// By plan row, then payment date, so that the rows of one plan row follow
// one another.
std::vector<PlanPayment> loadPlanPayments(const db::Db &db, qint64 purchaseLineId);
// The balance of the plan: each plan row's balance once, rows without a
// computable balance left out.
Money planBalanceTotal(const std::vector<PlanPayment> &rows);

}  // namespace reimbursement
