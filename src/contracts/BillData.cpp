/*
 * Lists the bill books and free bills a receipt can draw on, and issues one bill against a
 * contract. ReceiptHold::hold comes first: it locks the contract and settles who acts, or carries
 * the refusal. issueContractBill takes that hold, checks the contract's state and the entered data
 * again, locks the bill, then marks it issued and writes its line. Both steps belong in one
 * transaction, because the second relies on the locks of the first. Expected failures travel back
 * as refusals in the results.
 */
#include "contracts/BillData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "core/Connection.h"
#include "masterdata/SubjectData.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSet>

namespace contracts {

namespace {

// The books in use of one department, of types of one kind written with any
// amount, by number.
std::vector<BillBook> booksOf(const db::Db &db, const QString &department, const QString &kind, bool needLineFlags) {
    QString sql = QStringLiteral(
        "SELECT q.入库单编号, t.票据类型 FROM 票据领用记录 r"
        " INNER JOIN 票据领用清单 q ON r.票据领用记录编号 = q.领用记录编号"
        " INNER JOIN 票据入库单 b ON q.入库单编号 = b.入库单编号"
        " INNER JOIN 票据类型 t ON b.票据类型编号 = t.票据类型代号"
        " WHERE q.核销日期 IS NULL AND q.归还日期 IS NULL AND t.定额 = 0"
        " AND r.领用部门代号 = ? AND t.类别 = ?");
    // The flags go in before ORDER BY, which has to close the statement.
    if (needLineFlags)
        sql += QStringLiteral(" AND t.摘要 = 1 AND t.项目 = 1 AND t.单价 = 1 AND t.数量 = 1");
    sql += QStringLiteral(" ORDER BY q.入库单编号");
    std::vector<BillBook> out;
    for (const QSqlRecord &r : db.rows(sql, {department, kind}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

}  // namespace

// The department's own books come first, followed by those of the departments that share with
// sharingDepartment, in the order of the sharing rows' IDs. A book reached by two ways is listed
// once, at its first place.
std::vector<BillBook> ListBillBooks(const db::Db &db, const QString &ownDepartment, const QString &sharingDepartment,
                                    const QString &kind, bool ownNeedLineFlags) {
    std::vector<BillBook> out;
    QSet<QString> listed;
    const auto add = [&](const std::vector<BillBook> &books) {
        for (const BillBook &b : books)
            if (!listed.contains(b.number)) {
                listed.insert(b.number);
                out.push_back(b);
            }
    };
    // The caller decides whether its own books need the four line flags; shared books below need
    // them in any case.
    add(booksOf(db, ownDepartment, kind, ownNeedLineFlags));
    const auto shared = db.rows(
        QStringLiteral("SELECT 领用部门编号 FROM 票据共用设置 WHERE 共用部门编号 = ? ORDER BY ID"), {sharingDepartment});
    // Blanks around a stored department code are removed before it is bound as the value to match
    // in booksOf.
    for (const QSqlRecord &r : shared)
        add(booksOf(db, r.value(0).toString().trimmed(), kind, true));
    return out;
}

// Built at the first call and kept. The same shape supplies the columns ListUnissuedBills selects
// for the image it takes of a row.
const db::RecordShape &BillToIssue::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("票据"), QStringLiteral("ID"));
    return shape;
}

// A bill is free while it has neither an issue date nor a void date. Its image goes along with
// number and ID, since issueContractBill needs the bill as it was read and not just its key.
std::vector<FreeBill> ListUnissuedBills(const db::Db &db, const QString &bookNumber) {
    std::vector<FreeBill> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT 票据编号, ID, 入库单编号, 开票日期, 作废日期, ") + BillToIssue::shape().selectList() + QStringLiteral(" FROM 票据 WHERE 入库单编号 = ?"
                                " AND 开票日期 IS NULL AND 作废日期 IS NULL ORDER BY 票据编号"),
                 {bookNumber}))
        out.push_back({r.value(0).toString(), r.value(1).toLongLong(), BillToIssue::imageOf(r)});
    return out;
}

// Sets neither handlerId nor resetPreIssue. For the register window the caller has to fill in
// handlerId afterwards, as issuerOf refuses an empty one there.
BillIssue issueBy(const QDate &date, const QString &payer, Money amount, const QString &method, MoneyReceived received) {
    BillIssue issue;
    issue.issueDate = date;
    issue.payer = payer;
    issue.amount = amount;
    issue.method = method;
    issue.moneyReceived = received == MoneyReceived::WithIssue;
    return issue;
}

// An empty method or subject code passes unchecked, so a caller that requires one must test for it
// itself. With both wrong, the message about the method is returned.
std::optional<QString> billCodesRefusal(const db::Db &db, const QString &method, const QString &subjectCode) {
    if (!method.isEmpty() && !isReceiptMethod(db, method))
        return unknownReceiptMethodText(method);
    if (!subjectCode.isEmpty() && !masterdata::readSubjectBooking(db, subjectCode))
        return QStringLiteral("科目代号“%1”不存在").arg(subjectCode);
    return std::nullopt;
}

// The existence of a row is the whole answer: without one, scalar gives an invalid value. With
// holdRow the statement asks for a share lock, so that the right cannot be withdrawn while the
// receipt is being written.
bool hasSpecialReceiptRow(const db::Db &db, const QString &dept, const QString &post, bool holdRow) {
    return db
        .scalar(QStringLiteral("SELECT 1 FROM 专项审核权限表 WHERE 部门代号 = ? AND 岗位代号 = ? LIMIT 1") +
                    (holdRow ? db::lockClause(db, db::Lock::Share) : QString()),
                {dept, post})
        .isValid();
}

// Both limits are themselves accepted by billDateRefusal: 14 September 1752 passes and the day
// before is refused.
QDate firstBillDate() { return QDate(1752, 9, 14); }
QDate lastBillDate() { return QDate(9999, 12, 31); }

namespace {

const core::Right kScreenRight{kScreenReceiptControl, QStringLiteral("合同收款"), false};

// The single-screen receipt's actor on the contract held: its right, and a
// contract of his department unless his post holds the special right.
core::Acting actOnScreenContract(const db::Db &db, const core::ActingUser &user, const HeldContract &held) {
    core::Acting acting = core::actAs(db, user, kScreenRight);
    if (!acting)
        return acting;
    // The special right is looked up, and its row locked, just when the contract belongs to
    // another department. The actor stays filled in beside the refusal, so callers must test the
    // result before using it.
    if (held.stored.value(QStringLiteral("对应部门")).toString() != acting.actor.dept &&
        !hasSpecialReceiptRow(db, acting.actor.dept, acting.actor.post, true))
        acting.refusal = db::WriteResult::refused(
            notYourReceiptContractText(held.stored.value(QStringLiteral("合同编号")).toString()));
    return acting;
}

}  // namespace

// Gives back either a hold that carries a refusal or one that owns the locked contract together
// with the actor. The share lock lets other receipts hold the same contract at the same time, yet
// keeps it from being changed under them.
template <ContractKind K>
ReceiptHold ReceiptHold::hold(const db::Db &db, const core::ActingUser &user, ReceiptWindow window,
                              const db::Image<K> &contract) {
    // The contract first, as its deletion holds it before it looks for a
    // receipt or a bill.
    HeldContract held = holdContractFor(db, contract, ContractAction::Receive, db::Lock::Share);
    if (!held)
        return ReceiptHold(*held.refusal);
    // The window decides which rule applies to the actor, and it is kept in the hold because
    // issuerOf later depends on it too.
    const core::Acting acting = window == ReceiptWindow::Register ? actOnRegisterContract(db, user, held)
                                                                  : actOnScreenContract(db, user, held);
    if (!acting)
        return ReceiptHold(*acting.refusal);
    // The contract is moved last, after the actor checks have read from it.
    return ReceiptHold(window, acting.actor, std::move(held));
}

// The template's body is in this source file, so other files can link just the kinds instantiated
// here. A further kind of contract needs its own line.
template ReceiptHold ReceiptHold::hold(const db::Db &, const core::ActingUser &, ReceiptWindow,
                                       const db::Image<ContractToReceive> &);
template ReceiptHold ReceiptHold::hold(const db::Db &, const core::ActingUser &, ReceiptWindow,
                                       const db::Image<ContractOnScreen> &);

namespace {

// The contract's state now, under the receipt's hold: a hold that stands
// keeps it as held, and the state table says again that it takes a receipt.
std::optional<db::WriteResult> receiptStateRefusal(const db::Db &db, const ReceiptHold &contract) {
    db::requireHeld(db, contract.contract(), QStringLiteral("合同信息"), QStringLiteral("contracts::issueContractBill"));
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 合同信息 WHERE ID = ?")
                                  .arg(contractStateColumns().join(QStringLiteral(", "))),
                              {contract.contractId()});
    // No row under this ID means the contract is gone, which is reported differently from a state
    // that forbids receipts.
    if (rows.empty())
        return db::WriteResult::gone(whichContract({}));
    // The state is judged by the server's date, so a workstation with a wrong clock gets the same
    // answer as the others.
    const ContractState state = contractStateOf(rows.front(), core::serverDate(db));
    if (!contractStates().allows(state, ContractAction::Receive))
        return db::WriteResult::refused(contractActionRefusal(state, ContractAction::Receive));
    return std::nullopt;
}

// A date the receipt windows' date box offers.
std::optional<QString> billDateRefusal(const QDate &date) {
    // Tested first because an invalid QDate also compares as earlier than the first date and would
    // get the message about the range.
    if (!date.isValid())
        return QStringLiteral("请选择收款日期");
    if (date < firstBillDate() || date > lastBillDate())
        return QStringLiteral("收款日期%1不在%2至%3之间，请另选日期")
            .arg(dates::show(date), dates::show(firstBillDate()), dates::show(lastBillDate()));
    return std::nullopt;
}

// Whom the bill names, and for which department: the register's receipt
// names the handler it chose, who must stand at a post of the contract's
// department now (held until the transaction ends); the single-screen
// receipt names the acting user.
struct Issuer {
    // When refusal is set, name and department are empty and must not be written.
    std::optional<db::WriteResult> refusal;
    QString name, department;
};
Issuer issuerOf(const db::Db &db, const ReceiptHold &contract, const QString &handlerId) {
    const core::Actor &actor = contract.actor();
    if (contract.window() == ReceiptWindow::Screen) {
        // A handler named here is refused and not silently ignored, since the bill would otherwise
        // carry another name than the one asked for.
        if (!handlerId.isEmpty())
            return {db::WriteResult::refused(QStringLiteral("合同收款的票据由办理人本人开具，不能另指经办人")), {}, {}};
        // The department is the acting user's own. It differs from the contract's when he receives
        // under the special right.
        return {std::nullopt, actor.name, actor.dept};
    }
    if (handlerId.isEmpty())
        return {db::WriteResult::refused(QStringLiteral("请确定经办人")), {}, {}};
    const core::Named handler = core::namedEmployee(db, handlerId, contract.department());
    if (!handler)
        return {*handler.refusal, {}, {}};
    return {std::nullopt, handler.name, contract.department()};
}

}  // namespace

// The checks run from the contract to the entered data, the issuer and finally the bill, and they
// all precede the first write, so a refusal from them leaves the tables untouched. The contract is
// locked before the bill; code that locks both should keep this order to avoid deadlocks.
db::WriteResult issueContractBill(const db::Db &db, const ReceiptHold &contract, const db::Image<BillToIssue> &bill,
                                  const BillIssue &issue, const BillLine &line) {
    if (!contract)
        return contract.refusal();
    if (auto refusal = receiptStateRefusal(db, contract))
        return *refusal;
    if (const auto refusal = billDateRefusal(issue.issueDate))
        return db::WriteResult::refused(*refusal);
    // The bill's total and its line's amount go to different tables, so both are checked before
    // either is written.
    for (const Money &amount : {issue.amount, line.amount})
        if (const auto refusal = door::amountRefusal(amount, QStringLiteral("金额")))
            return db::WriteResult::refused(*refusal);
    if (const auto refusal = billCodesRefusal(db, issue.method, line.subjectCode))
        return db::WriteResult::refused(*refusal);
    const Issuer issuer = issuerOf(db, contract, issue.handlerId);
    if (issuer.refusal)
        return *issuer.refusal;
    // Book and number are taken from the bill's image, so the messages and the line row name the
    // same bill that is locked and updated.
    const QString book = bill.value(QStringLiteral("入库单编号")).toString();
    const QString number = bill.value(QStringLiteral("票据编号")).toString();
    if (const db::HoldOutcome held = db::holdAsRead(db, bill, db::Lock::Update, billName(book, number)); !held)
        return *held.refusal;
    // The placeholders are positional, so the text and the values must grow in step. With the
    // money received there are six values, then two, then the key for WHERE: nine in all.
    QString set = QStringLiteral("开票部门编号 = ?, 开票日期 = ?, 付款人 = ?, 开票人 = ?, 金额 = ?, 收款方式 = ?");
    QVariantList values{issuer.department, issue.issueDate, issue.payer, issuer.name, QVariant::fromValue(issue.amount),
                        issue.method};
    // Money taken at issue is recorded under the issue date and the issuer's name. Otherwise both
    // columns keep what they hold.
    if (issue.moneyReceived) {
        set += QStringLiteral(", 收款日期 = ?, 收款人 = ?");
        values << issue.issueDate << issuer.name;
    }
    // The 0 is written into the text, so this part adds no value to the list.
    if (issue.resetPreIssue)
        set += QStringLiteral(", 预开 = 0");
    // The key must come after the optional values, because its placeholder stands last, in the
    // WHERE clause.
    values << bill.key();
    // Held as read, the bill is still free; the condition says so again.
    if (db.execAffected(QStringLiteral("UPDATE 票据 SET %1 WHERE ID = ? AND 开票日期 IS NULL AND 作废日期 IS NULL").arg(set),
                        values) != 1)
        return db::WriteResult::changedMeanwhile(billName(book, number));
    // Written after the update has succeeded, so a bill that was no longer free gets no line. This
    // row is what ties the bill to the contract.
    db.exec(QStringLiteral("INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 项目, 摘要, 金额, 科目代号, 合同ID)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, book, bill.key(), db::orNull(line.item), line.summary, QVariant::fromValue(line.amount),
             line.subjectCode, contract.contractId()});
    return db::WriteResult::done();
}

std::vector<ReceiptMethod> ListReceiptMethods(const db::Db &db) {
    std::vector<ReceiptMethod> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 收款方式 FROM 收款方式列表 ORDER BY ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString()});
    return out;
}

// Compares the method's name and not its ID, because the name is what the bill stores.
bool isReceiptMethod(const db::Db &db, const QString &method) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 收款方式列表 WHERE 收款方式 = ?"), {method}).toInt() > 0;
}

QString unknownReceiptMethodText(const QString &method) {
    return QStringLiteral("收款方式“%1”不存在").arg(method);
}

// The book comes first: book A1 and bill 7 give 票据簿A1的票据7.
QString billName(const QString &book, const QString &bill) {
    return QStringLiteral("票据簿%1的票据%2").arg(book, bill);
}

}  // namespace contracts
