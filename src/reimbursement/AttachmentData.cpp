/*
 * Reads, checks and writes the receipts attached to one line of a reimbursement form, and reads
 * the purchase payments and payment plans connected with forms and purchase lines. loadReceipts
 * gives each receipt together with an image of its stored row; saveReceipt and deleteReceipt need
 * that image back to find out whether the row has changed since. Both writes go through
 * writeReceipts, which holds the form and then the line before the receipt itself is held and
 * written. The purchase functions only read; their rows repeat a plan for each of its payments,
 * which planBalanceTotal takes into account when it adds up.
 */
#include "reimbursement/AttachmentData.h"

#include "core/KeyFilters.h"
#include "core/PostHolders.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "reimbursement/EntryData.h"
#include "platform/util/Dates.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormStates.h"
#include "core/ActingUser.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace reimbursement {

namespace {

// An empty field is stored as NULL; one of blanks only as an empty text.
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text.trimmed()); }

// Keeps a NULL amount apart from a stored zero: PlanPayment::balance gives no result for the first
// but calculates with the second.
std::optional<Money> optionalMoney(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

QString numberText(const QVariant &v) {
    if (v.isNull())
        return QString();
    // Quantities are shown as the plain number they hold ("2", "2.5").
    return Money::fromVariant(v).toShortText();
}

// Empty or blank text passes, since the quantity is optional. A sign and a bare decimal point are
// accepted, so "-2", "2." and ".5" pass, while "1,000" and "1e3" do not.
bool isNumber(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return text.trimmed().isEmpty() || re.match(text).hasMatch();
}

// Holds the line's form for a change of its receipts: the line there, its
// form (the one the line names) not yet submitted or voided, the actor its
// maker, still holding a post in its department. The form is held before
// the line, as the form's own save holds them.
std::optional<db::WriteResult> holdFormOfLine(const db::Db &db, const core::Actor &actor,
                                              const db::ListHandle<LineRecord> &line) {
    // The form's ID is taken from the stored line, not from the caller, so the form that gets held
    // is the one the line belongs to now.
    const auto row = db.rows(QStringLiteral("SELECT 报销单ID FROM 报销单明细 WHERE ID = ?"), {line.key()});
    if (row.empty())
        return db::WriteResult::gone(QStringLiteral("报销单明细"));
    const HeldForm held = holdFormOfRow(db, row.front(), FormAction::ChangeReceipts);
    if (!held)
        return *held.refusal;
    // This check needs held.stored, the form as read under the hold, so it cannot move above
    // holdFormOfRow.
    if (const auto refusal = notMakersRefusal(db, actor, held.stored, QStringLiteral("修改附件")))
        return refusal;
    // The first read of the line took no hold, so the line may have been deleted while the form
    // was being held; this catches that. A shared lock is enough because the receipt writes leave
    // the line's own row unchanged.
    if (const db::HoldOutcome stillThere = db::holdListed(db, line, db::Lock::Share, QStringLiteral("报销单明细")); !stillThere)
        return stillThere.refusal;
    return std::nullopt;
}

// The receipt held as read, under the line: refused when it is another
// line's, Gone or ChangedMeanwhile when another workstation deleted or
// changed it.
std::optional<db::WriteResult> holdReceiptAsRead(const db::Db &db, const db::ListHandle<LineRecord> &line,
                                                 const db::Image<ReceiptRecord> &receipt) {
    // The parent is compared first, so a receipt of another line is refused before a lock is taken
    // on it. The row is then held for update because the caller is about to change or delete it.
    const QString which = QStringLiteral("附件");
    if (db::comparedText(receipt.parentKey()) != db::comparedText(line.key()))
        return db::notUnderRecord(which);
    if (const db::HoldOutcome held = db::holdAsRead(db, receipt, db::Lock::Update, which); !held)
        return held.refusal;
    return std::nullopt;
}

// Runs the write of a receipt as the user, with the entry window's right,
// once the line's form is held for it.
template <class Write>
db::WriteResult writeReceipts(const db::Db &db, const core::ActingUser &user, const db::ListHandle<LineRecord> &line,
                              Write write) {
    // The write runs only when holdFormOfLine returns nothing; a refusal becomes the result of the
    // whole call and no receipt is touched.
    return core::writeActing(db, user, kEntryRight, [&](const core::Actor &actor) {
        if (const auto refusal = holdFormOfLine(db, actor, line))
            return *refusal;
        return write(actor);
    });
}

// receiptFrom reads these columns by position, so their order is fixed. loadReceipts appends the
// record's own select list after them, which leaves positions 0 to 16 as they are; a column added
// here needs its index added there.
const QString kReceiptColumns = QStringLiteral(
    "ID, 报销单明细ID, 附件类型, 出票单位, 项目, 品名, 型号, 签报号, 数量, 单价, 金额, 附件数量, 票据编号, 合同编号, 备注, 采购单编号, "
    "采购清单ID");

// A receipt as read, without its image (its kind's reader adds it).
Receipt receiptFrom(const QSqlQuery &q) {
    // Position 1, the line's ID, is skipped because the caller already knows the line. A NULL
    // amount becomes empty text, which receiptProblem refuses on saving, while a NULL bill count
    // becomes "0". The purchase order and purchase line are only read: saveReceipt does not write
    // them, so an update leaves them as stored.
    Receipt r;
    r.id = q.value(0).toLongLong();
    r.type = q.value(2).toString();
    r.issuer = q.value(3).toString();
    r.project = q.value(4).toString();
    r.product = q.value(5).toString();
    r.model = q.value(6).toString();
    r.memo = q.value(7).toString();
    r.quantity = numberText(q.value(8));
    r.price = numberText(q.value(9));
    r.amount = q.value(10).isNull() ? QString() : Money::fromVariant(q.value(10)).toPlain();
    r.bills = q.value(11).isNull() ? QStringLiteral("0") : q.value(11).toString();
    r.billNo = q.value(12).toString();
    r.contract = q.value(13).toString();
    r.notes = q.value(14).toString();
    r.purchaseOrder = q.value(15).toString();
    r.purchaseLine = q.value(16).toString();
    return r;
}

}  // namespace

const db::RecordShape &ReceiptRecord::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("报销附件"), QStringLiteral("ID"));
    return shape;
}

// For a line that no longer exists the result comes back with its line handle unset; an existing
// line without receipts has the handle and an empty list.
LineReceipts loadReceipts(const db::Db &db, qint64 lineId) {
    LineReceipts out;
    if (db.rows(QStringLiteral("SELECT ID FROM 报销单明细 WHERE ID = ?"), {lineId}).empty())
        return out;
    out.line = LineRecord::handleOf(lineId);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM 报销附件 WHERE 报销单明细ID = ? ORDER BY ID").arg(kReceiptColumns + QStringLiteral(", ") + ReceiptRecord::shape().selectList()),
                          {lineId});
    while (q.next()) {
        // The shown fields and the image come from the same result row, so a later comparison is
        // made against exactly what the user saw.
        out.receipts.push_back(receiptFrom(q));
        out.receipts.back().image = ReceiptRecord::imageOf(q);
    }
    return out;
}

// A bill count that is not a whole number adds nothing: "2", "x" and "3" give 5.
qint64 billTotal(const std::vector<Receipt> &receipts) {
    qint64 total = 0;
    for (const Receipt &r : receipts)
        total += core::ParseWholeNumber(r.bills).value_or(0);
    return total;
}

// Returns the first problem found, or nothing when the receipt can be saved. saveReceipt
// dereferences the parsed amount and price without checking again, so the parsers used here and
// there must stay the same.
std::optional<QString> receiptProblem(const Receipt &r) {
    if (r.amount.trimmed().isEmpty())
        return kAmountRequired;
    const std::optional<Money> amount = Money::parseTyped(r.amount);
    if (!amount)
        return kAmountNotTyped;
    if (amount->isZero())
        return kAmountRequired;
    if (amount->isNegative())
        return QStringLiteral("金额不能小于0");
    // An empty count is allowed and is saved as 0; "1.5" and "-1" are refused with the same
    // message.
    if (!r.bills.trimmed().isEmpty()) {
        const std::optional<qint64> bills = core::ParseWholeNumber(r.bills);
        if (!bills || *bills < 0)
            return QStringLiteral("票据数量必须是整数");
    }
    if (!isNumber(r.quantity))
        return QStringLiteral("数量必须是数字");
    if (!r.price.trimmed().isEmpty() && !Money::parse(r.price))
        return QStringLiteral("单价必须是数字");
    return std::nullopt;
}

// Compares the message text itself, so it recognises only the two shared constants; the refusal of
// a negative amount does not count as an amount problem here.
bool isAmountProblem(const QString &reason) { return reason == kAmountRequired || reason == kAmountNotTyped; }

// Inserts when the receipt carries no image, otherwise updates the row the image was read from.
// `saved` may be null; it is filled only after a successful write and stays untouched on a
// refusal.
db::WriteResult saveReceipt(const db::Db &db, const core::ActingUser &user, const db::ListHandle<LineRecord> &line,
                            const Receipt &r, LineReceipts *saved) {
    db::GuardedWrite guard;
    if (const auto why = receiptProblem(r))
        return db::WriteResult::refused(*why);
    return writeReceipts(db, user, line, [&](const core::Actor &actor) {
        const QVariant quantity = r.quantity.trimmed().isEmpty() ? QVariant() : QVariant(r.quantity.trimmed());
        const QVariant price = r.price.trimmed().isEmpty() ? QVariant() : QVariant::fromValue(*Money::parse(r.price));
        // The order matches the columns of the INSERT, with the line's key first. The UPDATE uses
        // the same list without that first value, so both statements must change together with it.
        const QVariantList values{line.key(),
                                  textOrNull(r.type),
                                  textOrNull(r.issuer),
                                  textOrNull(r.project),
                                  textOrNull(r.product),
                                  textOrNull(r.model),
                                  textOrNull(r.memo),
                                  quantity,
                                  price,
                                  QVariant::fromValue(*Money::parseTyped(r.amount)),
                                  core::ParseWholeNumber(r.bills).value_or(0),
                                  textOrNull(r.billNo),
                                  textOrNull(r.contract),
                                  textOrNull(r.notes),
                                  actor.employeeId};
        // This is SQL text, put into the statement with arg(); bound as a parameter it would be
        // stored as a plain string instead of being evaluated.
        const QString now = db.dialect().now();
        const auto done = [&](const QVariant &id) {
            // Reloads all receipts of the line after the write, so the caller gets the new row's
            // image and can save again without being refused for its own change.
            if (saved)
                *saved = loadReceipts(db, line.key().toLongLong());
            return db::WriteResult::done(id);
        };
        if (!r.image) {
            return done(db.insertReturningId(
                QStringLiteral("INSERT INTO 报销附件 (报销单明细ID, 附件类型, 出票单位, 项目, 品名, 型号, 签报号, 数量, 单价, "
                               "金额, 附件数量, 票据编号, 合同编号, 备注, CzyDH, updatedate) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                    .arg(now),
                values));
        }
        // A receipt another workstation changed or deleted since this one
        // read it is not written over.
        if (const auto refusal = holdReceiptAsRead(db, line, *r.image))
            return *refusal;
        // Drops the line's key from the front, since an update does not move a receipt to another
        // line, and adds both keys for the WHERE clause.
        QVariantList params = values.mid(1);
        params << r.image->key() << line.key();
        const int n = db.execAffected(
            QStringLiteral("UPDATE 报销附件 SET 附件类型 = ?, 出票单位 = ?, 项目 = ?, 品名 = ?, 型号 = ?, 签报号 = ?, 数量 = ?, "
                           "单价 = ?, 金额 = ?, 附件数量 = ?, 票据编号 = ?, 合同编号 = ?, 备注 = ?, CzyDH = ?, "
                           "updatedate = %1 WHERE ID = ? AND 报销单明细ID = ?")
                .arg(now),
            params);
        return n == 1 ? done(r.image->key()) : db::WriteResult::gone(QStringLiteral("附件"));
    });
}

db::WriteResult deleteReceipt(const db::Db &db, const core::ActingUser &user, const db::ListHandle<LineRecord> &line,
                              const db::Image<ReceiptRecord> &receipt) {
    db::GuardedWrite guard;
    return writeReceipts(db, user, line, [&](const core::Actor &) {
        if (const auto refusal = holdReceiptAsRead(db, line, receipt))
            return *refusal;
        // The receipt is already held as read at this point; a count other than one is still
        // reported as gone instead of as success.
        if (db.execAffected(QStringLiteral("DELETE FROM 报销附件 WHERE ID = ?"), {receipt.key()}) != 1)
            return db::WriteResult::gone(QStringLiteral("附件"));
        return db::WriteResult::done();
    });
}

// The inner joins leave out a payment record whose plan, purchase line or order does not exist.
// Rows of one order stand together, in the order of their record IDs.
std::vector<PurchasePayment> loadPurchasePayments(const db::Db &db, qint64 formId) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT r.付款日期, r.金额, r.发票编号, r.供应商, l.物品编号, l.名称, l.单位, "
                                         "l.采购数量, l.采购单价, l.金额, l.ID, o.采购单编号, p.计划金额 "
                                         "FROM KC采购付款记录 r INNER JOIN KC采购付款计划 p ON r.计划ID = p.ID "
                                         "INNER JOIN KC采购单清单 l ON p.采购单清单ID = l.ID "
                                         "INNER JOIN KC采购单 o ON l.采购单ID = o.ID "
                                         "WHERE r.报销单ID = ? ORDER BY o.采购单编号, r.ID"),
                          {formId});
    std::vector<PurchasePayment> out;
    while (q.next()) {
        PurchasePayment p;
        p.paidOn = dates::show(q.value(0));
        p.paid = optionalMoney(q.value(1));
        p.invoice = q.value(2).toString();
        p.supplier = q.value(3).toString();
        p.itemCode = q.value(4).toString();
        p.itemName = q.value(5).toString();
        p.unit = q.value(6).toString();
        p.quantity = numberText(q.value(7));
        p.unitPrice = optionalMoney(q.value(8));
        p.lineAmount = optionalMoney(q.value(9));
        p.lineId = q.value(10).toLongLong();
        p.orderNumber = q.value(11).toString();
        p.planAmount = optionalMoney(q.value(12));
        out.push_back(p);
    }
    return out;
}

// No balance when either amount is missing, so an unknown figure is not taken for zero. Planned
// 1000 with 400 paid gives 600; paying more than planned gives a negative balance.
std::optional<Money> PlanPayment::balance() const {
    if (!planned || !paidSoFar)
        return std::nullopt;
    return *planned - *paidSoFar;
}

// The left joins keep a plan that has no payment yet, as one row with the payment fields empty. A
// plan with three payments gives three rows, each repeating its planned and paid amounts. Sorting
// by plan ID first keeps these rows adjacent, which planBalanceTotal relies on.
std::vector<PlanPayment> loadPlanPayments(const db::Db &db, qint64 purchaseLineId) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT p.ID, p.计划日期, p.计划金额, p.已付金额, r.付款日期, r.金额, f.报销单编号, "
                                         "r.处理结果 FROM KC采购付款计划 p "
                                         "LEFT JOIN KC采购付款记录 r ON p.ID = r.计划ID "
                                         "LEFT JOIN 报销单表 f ON r.报销单ID = f.报销单ID "
                                         "WHERE p.采购单清单ID = ? ORDER BY p.ID, r.付款日期, r.ID"),
                          {purchaseLineId});
    std::vector<PlanPayment> out;
    while (q.next()) {
        PlanPayment p;
        p.planId = q.value(0).toLongLong();
        p.plannedOn = dates::show(q.value(1));
        p.planned = optionalMoney(q.value(2));
        p.paidSoFar = optionalMoney(q.value(3));
        p.paidOn = dates::show(q.value(4));
        p.payment = optionalMoney(q.value(5));
        p.formNumber = q.value(6).toString();
        // The handling result is shown behind the form number, separated by a space: "A7" with the
        // result "已付" becomes "A7 已付".
        const QString result = q.value(7).toString();
        if (!result.isEmpty())
            p.formNumber += QLatin1Char(' ') + result;
        out.push_back(p);
    }
    return out;
}

// Counts each plan once, at the first of its adjacent rows. Plan 5 with balance 600 in two rows
// and plan 6 with balance 500 in one give 1100, not 1700. Rows sorted in another way, with a
// plan's rows apart, would count that plan again. A plan without a balance adds nothing.
Money planBalanceTotal(const std::vector<PlanPayment> &rows) {
    Money total;
    qint64 previous = -1;
    for (const PlanPayment &p : rows) {
        if (p.planId != previous) {
            if (const auto b = p.balance())
                total += *b;
        }
        previous = p.planId;
    }
    return total;
}

}  // namespace reimbursement
