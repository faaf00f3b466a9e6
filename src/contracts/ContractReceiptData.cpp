/*
 * Books receipts against the instalments of 合同收款计划表 and reads what the booking window shows. The
 * reads hand out contracts and plan rows together with their images, and bookContractReceipt takes
 * those images back, so that the write works on the records as the user saw them. It checks the
 * amounts first, then opens a transaction in which it holds the contract and the plan rows, checks
 * book, method and subject, issues the bill, and last lowers the balances and adds the 合同收款记录
 * rows. A refusal at any step returns before the commit.
 */
#include "contracts/ContractReceiptData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"
#include "core/Connection.h"
#include "core/PostHolders.h"
#include "masterdata/SubjectData.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <algorithm>
#include <map>

namespace contracts {

const db::RecordShape &ContractToReceive::shape() {
    return wholeContract();
}

// The static is built on the first call and shared afterwards, so the reference handed out stays
// valid for the rest of the run.
const db::RecordShape &ReceiptPlanLine::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同收款计划表"), QStringLiteral("ID"));
    return shape;
}

std::optional<ReceivableContract> loadReceivableContract(const db::Db &db, const QString &number) {
    // The fixed columns stand first because the values are read by position; the shape's list
    // follows them, so a change in its length cannot shift them.
    const auto rows = db.rows(QStringLiteral("SELECT ID, 合同编号, 合同名称, 对应部门, 对方单位, ") + ContractToReceive::shape().selectList() + QStringLiteral(" FROM 合同信息 WHERE 合同编号 = ?"),
                              {number});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    return ReceivableContract{r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                              r.value(4).toString(), ContractToReceive::imageOf(r)};
}

std::vector<ReceiptPlanRow> readReceiptPlan(const db::Db &db, const QString &contractNumber) {
    std::vector<ReceiptPlanRow> out;
    // An empty 余额 is read as 0, not as untouched: a row planned at 1000 without a balance shows
    // 1000 as received, and holdShares then lets nothing more be booked on it.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 合同编号, 收款日期, 收款金额, 余额, ") + ReceiptPlanLine::shape().selectList() + QStringLiteral(" FROM 合同收款计划表"
                                                      " WHERE 合同编号 = ? ORDER BY 收款日期, ID"),
                                       {contractNumber}))
        out.push_back({r.value(0).toLongLong(), dates::dateFromDb(r.value(2)), Money::fromVariant(r.value(3)),
                       r.isNull(4) ? Money() : Money::fromVariant(r.value(4)), ReceiptPlanLine::imageOf(r)});
    return out;
}

std::optional<ReceiptSubject> readReceiptSubject(const db::Db &db, const QString &code) {
    const std::optional<masterdata::SubjectBooking> booking = masterdata::readSubjectBooking(db, code);
    if (!booking)
        return std::nullopt;
    return ReceiptSubject{
        db.scalar(QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {code}).toString(),
        booking->kindWord, booking->costCategory};
}

// Looks only at plans that are approved and carry a completion date, and there at the detail row
// with the lowest ID. Without such a row both flags stay false, so a subject the plan does not
// mention passes refuseCodes.
BudgetUsability checkBudgetUsability(const db::Db &db, const QString &departmentCode, int year,
                                     const QString &subjectCode) {
    const auto rows = db.rows(
        QStringLiteral("SELECT d.公式, d.数据代号 FROM 预算计划 p INNER JOIN 预算详细 d ON p.计划编号 = d.计划编号"
                       " WHERE p.部门代号 = ? AND p.年度 = ? AND d.科目代码 = ? AND p.审核通过 = 1"
                       " AND p.审核完成日期 IS NOT NULL ORDER BY d.ID LIMIT 1"),
        {departmentCode, year, subjectCode});
    if (rows.empty())
        return {};
    return {!rows.front().value(0).toString().isEmpty(), !rows.front().value(1).toString().isEmpty()};
}

std::vector<Handler> readDepartmentHandlers(const db::Db &db, const QString &departmentCode) {
    // The standing a receipt's write asks of its handler (core::namedEmployee
    // with the department), so that nobody is offered whom the write refuses.
    std::vector<Handler> out;
    // DISTINCT is needed because the join gives one row per post: someone with two posts in the
    // department would otherwise be listed twice.
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT DISTINCT y.工号, y.姓名 FROM 岗位信息new p JOIN 员工档案 y ON y.工号 = p.工号 "
                                "WHERE p.职能部门代号 = ? AND %1")
                     .arg(core::holderStands(db, QStringLiteral("p"))),
                 {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    // Sorted here as text by character code, whatever collation the database uses: 工号 "10" comes
    // before "9".
    std::sort(out.begin(), out.end(), [](const Handler &a, const Handler &b) { return a.id < b.id; });
    return out;
}

// The checks run from the total to the single shares to their sum, and the first failure is the
// reason given. An amount of 100 with shares of 60 and 30 is refused with 100 against 90. An empty
// share list is refused the same way, as its sum of 0 never equals an amount above 0.
std::optional<QString> receiptAmountsRefusal(const Money &amount, const std::vector<ReceiptShare> &shares) {
    if (const auto refusal = door::amountRefusal(amount, QStringLiteral("收款金额")))
        return refusal;
    if (amount <= Money())
        return QStringLiteral("收款金额必须大于0");
    Money sum;
    for (const ReceiptShare &s : shares) {
        if (const auto refusal = door::amountRefusal(s.amount, QStringLiteral("本次收款金额")))
            return refusal;
        if (s.amount <= Money())
            return QStringLiteral("本次收款金额必须大于0");
        sum += s.amount;
    }
    if (sum != amount)
        return QStringLiteral("收款金额%1与各行本次收款金额之和%2不符，请核对")
            .arg(amount.toPlain(), sum.toPlain());
    return std::nullopt;
}

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Why the book, method or subject of a receipt are none the window offers:
// the book is the contract department's or shared with the user's; the
// subject a finance subject that the department's approved plan of the year
// neither computes nor extracts.
std::optional<QString> refuseCodes(const db::Db &db, const ContractReceipt &r, const QString &department,
                                   const QString &userDepartment, const QDate &today) {
    // The book is taken from the bill's own image, so the book checked here is the one the issued
    // bill belongs to.
    const QString book = r.bill.value(u("入库单编号")).toString();
    const auto books = ListBillBooks(db, department, userDepartment, u("发票"), false);
    if (std::none_of(books.begin(), books.end(), [&](const BillBook &b) { return b.number == book; }))
        return QStringLiteral("票据簿%1不是经办部门可以开票的票据簿").arg(book);
    if (auto refusal = billCodesRefusal(db, r.method, r.subjectCode))
        return refusal;
    // A receipt may go without a subject, and then there is nothing to look up in the budget plan.
    if (r.subjectCode.isEmpty())
        return std::nullopt;
    // The plan year is that of `today`, which bookReceipt takes from the server; the date typed on
    // the receipt plays no part in it.
    const BudgetUsability usable = checkBudgetUsability(db, department, today.year(), r.subjectCode);
    if (usable.formula)
        return kFormulaSubjectMessage;
    if (usable.extraction)
        return kExtractionSubjectMessage;
    return std::nullopt;
}

// Holds the plan rows in the order of their IDs, each as the window listed it
// under the contract, and refuses a share beyond what its row has left (the
// shares of one row counted together).
std::optional<db::WriteResult> holdShares(const db::Db &db, const db::Image<ContractToReceive> &contract,
                                          const std::vector<ReceiptShare> &shares) {
    // Pointers are sorted instead of the shares, so the caller's order stays as it is for the
    // balance check and the records.
    std::vector<const ReceiptShare *> byKey;
    for (const ReceiptShare &s : shares)
        byKey.push_back(&s);
    // One fixed locking order keeps two receipts from blocking each other: both wanting rows 7 and
    // 9 take 7 first, so neither holds 9 while waiting for 7.
    std::stable_sort(byKey.begin(), byKey.end(), [](const ReceiptShare *a, const ReceiptShare *b) {
        return a->row.key().toLongLong() < b->row.key().toLongLong();
    });
    for (const ReceiptShare *s : byKey)
        if (const db::HoldOutcome held = db::holdUnder(db, contract, s->row, db::Lock::Update, u("合同收款计划")); !held)
            return *held.refusal;
    // Runs after the holds, so the balances in the images are known to be current. Each row's
    // balance is entered once and reduced share by share: with 100 left, shares of 60 and 50 on
    // one row leave 40 after the first, and the second is refused with 40 as the remaining
    // balance.
    std::map<qint64, Money> left;
    for (const ReceiptShare &s : shares) {
        const qint64 id = s.row.key().toLongLong();
        if (!left.count(id))
            left[id] = s.row.value(u("余额")).isNull() ? Money() : Money::fromVariant(s.row.value(u("余额")));
        if (s.amount > left[id])
            return db::WriteResult::refused(
                QStringLiteral("收款计划（%1）的本次收款金额超过其余额 %2，请核对")
                    .arg(dates::show(dates::dateFromDb(s.row.value(u("收款日期")))), left[id].toPlain()));
        left[id] -= s.amount;
    }
    return std::nullopt;
}

}  // namespace

// Receipts are booked from the register list (the in-tray shows the plan
// only): the register's right, within the departments it reaches.
struct RegisterReceiptHold {
    static ReceiptHold of(const db::Db &db, const core::ActingUser &user, const db::Image<ContractToReceive> &contract) {
        return ReceiptHold::hold(db, user, ReceiptWindow::Register, contract);
    }
};

namespace {

db::WriteResult bookReceipt(const db::Db &db, const core::ActingUser &user, const db::Image<ContractToReceive> &contract,
                            const ContractReceipt &receipt, const std::function<void()> &billIssued) {
    db::Transaction tx(db);
    // The contract is held first, as its deletion holds it before it looks
    // for receipts; then its plan rows in key order.
    const ReceiptHold held = RegisterReceiptHold::of(db, user, contract);
    if (!held)
        return held.refusal();
    const core::Actor &actor = held.actor();
    const QString department = held.department();
    // The rows must be held before anything is written, because the UPDATE further down subtracts
    // without looking at the balance again.
    if (auto refusal = holdShares(db, contract, receipt.shares))
        return *refusal;
    if (const auto refusal = refuseCodes(db, receipt, department, actor.dept, core::serverDate(db)))
        return db::WriteResult::refused(*refusal);
    const QString subjectName =
        receipt.subjectCode.isEmpty()
            ? QString()
            : db.scalar(u("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {receipt.subjectCode}).toString();
    BillIssue issue = issueBy(receipt.date, receipt.payer, receipt.amount, receipt.method, MoneyReceived::WithIssue);
    issue.resetPreIssue = true;
    issue.handlerId = receipt.handlerId;
    if (const db::WriteResult issued =
            issueContractBill(db, held, receipt.bill, issue,
                              {subjectName, u("合同款") + contract.value(u("合同名称")).toString(), receipt.amount,
                               receipt.subjectCode});
        !issued)
        return issued;
    // Called before the commit: the bill is issued within the transaction, but the records are
    // still to come and may fail, so the callee must not take the receipt as stored. The test is
    // needed since calling an empty std::function throws.
    if (billIssued)
        billIssued();
    const QString book = receipt.bill.value(u("入库单编号")).toString();
    const QString billNumber = receipt.bill.value(u("票据编号")).toString();
    for (const ReceiptShare &s : receipt.shares) {
        // Subtracting in the statement, not writing a computed balance, lets a row named twice go
        // down twice: 100 less 60 less 30 leaves 10. COALESCE is there because NULL minus a number
        // stays NULL.
        db.exec(u("UPDATE 合同收款计划表 SET 余额 = COALESCE(余额, 0) - ? WHERE ID = ?"),
                {QVariant::fromValue(s.amount), s.row.key()});
        // Every share's record carries the same bill and book number, which is what ties the parts
        // of one receipt together; the contract is reached only through the plan row's ID.
        db.exec(u("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额, 票据编号, 入库单编号, 科目代号)"
                  " VALUES (?, ?, ?, ?, ?, ?)"),
                {s.row.key(), receipt.date, QVariant::fromValue(s.amount), billNumber, book,
                 receipt.subjectCode});
    }
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

// The amounts need no database, so they are settled before a transaction is opened or a row
// locked.
db::WriteResult bookContractReceipt(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<ContractToReceive> &contract, const ContractReceipt &receipt,
                                    const std::function<void()> &billIssued) {
    db::GuardedWrite guard;
    if (const auto refusal = receiptAmountsRefusal(receipt.amount, receipt.shares))
        return db::WriteResult::refused(*refusal);
    return db::refuseTooLongText([&] { return bookReceipt(db, user, contract, receipt, billIssued); });
}

// Gives one entry per share, not per receipt: 100 split into 60 and 40 appears as two entries with
// the same book and bill. The contract number comes from the joined plan row, so a record whose
// plan row no longer exists is not listed.
std::vector<ReceiptRecord> readReceiptHistory(const db::Db &db, const QString &contractNumber) {
    std::vector<ReceiptRecord> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT k.收款日期, k.收款金额, k.入库单编号, k.票据编号"
                                                      " FROM 合同收款记录 k INNER JOIN 合同收款计划表 p"
                                                      " ON k.合同收款计划ID = p.ID WHERE p.合同编号 = ?"
                                                      " ORDER BY k.收款日期, k.ID"),
                                       {contractNumber}))
        out.push_back({dates::dateFromDb(r.value(0)), Money::fromVariant(r.value(1)), r.value(2).toString(),
                       r.value(3).toString()});
    return out;
}

}  // namespace contracts
