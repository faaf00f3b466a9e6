/*
 * Serves the single-screen receipt: lists the contracts a user may choose, works out which
 * instalments of 收款计划表 are still open, and stores a receipt with its bill. What is open is
 * computed from the sum of 实际收款表 each time, not read from a balance on the plan row. The image
 * from readReceiptContracts comes back in saveScreenReceipt, which checks the amount, holds the
 * contract, checks its type, the book and the method, issues the bill, and adds the receipt row
 * when the money comes with it.
 */
#include "contracts/ContractReceiptScreenData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"
#include "core/PostHolders.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/TextLengths.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <algorithm>

namespace contracts {

namespace {

// The inner join does two jobs: it keeps only contracts whose type is of the receipt side, and it
// brings that type's 对应科目. The placeholder takes the shape's columns under the alias c.
const QString kReceiptContracts = QStringLiteral(
    "SELECT c.ID, c.合同编号, c.合同名称, c.对方单位, c.合同类型, c.对应部门, t.对应科目, %1 FROM 合同信息 c"
    " INNER JOIN 合同类型 t ON c.合同类型 = t.合同类型编号 AND t.合同类别 = '收款合同'");

}  // namespace

const db::RecordShape &ContractOnScreen::shape() {
    return wholeContract();
}

// The right is recorded for a department and post, not for a person, so the user must also stand
// at that post now. An empty post code is turned down before any query.
bool hasSpecialReceiptRight(const db::Db &db, const QString &userId, const QString &departmentCode,
                            const QString &postCode) {
    if (postCode.isEmpty() || !core::standsAt(db, userId, postCode, departmentCode))
        return false;
    return hasSpecialReceiptRow(db, departmentCode, postCode);
}

QString notYourReceiptContractText(const QString &number) {
    return QStringLiteral("合同%1不是您可以收款的收款合同").arg(number);
}

std::vector<ReceiptContract> readReceiptContracts(const db::Db &db, const QString &userId, const QString &departmentCode,
                                                  const QString &postCode) {
    const bool all = hasSpecialReceiptRight(db, userId, departmentCode, postCode);
    QString sql = kReceiptContracts.arg(ContractOnScreen::shape().selectList(QStringLiteral("c")));
    QVariantList values;
    // Without the special right the list is cut to the user's own department; with it, contracts
    // of every department are listed.
    if (!all) {
        sql += QStringLiteral(" WHERE c.对应部门 = ?");
        values << departmentCode;
    }
    sql += QStringLiteral(" ORDER BY c.合同编号");
    std::vector<ReceiptContract> out;
    for (const QSqlRecord &r : db.rows(sql, values))
        out.push_back({r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(6).toString(),
                       ContractOnScreen::imageOf(r)});
    return out;
}

// Receipts are not tied to instalments, so they are set against the plan from its first entry on,
// and the caller must pass it in due order. Instalments of 100, 200 and 300 with 150 received: the
// first is covered, the second has 300 - 150 = 150 open, the third is open in full.
std::vector<OpenPlanRow> openPlanRows(const std::vector<ReceiptPlanEntry> &plan, Money received) {
    std::vector<OpenPlanRow> out;
    Money covered;
    for (const ReceiptPlanEntry &p : plan) {
        covered += p.amount;
        // Equality counts as covered, so an instalment paid exactly to the end is dropped, and a
        // fully paid plan gives an empty list.
        if (covered <= received)
            continue;
        // The first row not covered keeps what the receipts left of it.
        const Money open = out.empty() && received > Money() ? covered - received : p.amount;
        out.push_back({p, open});
    }
    return out;
}

std::vector<OpenPlanRow> readOpenPlanRows(const db::Db &db, const QString &contractNumber) {
    std::vector<ReceiptPlanEntry> plan;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, 合同编号, 收款日期, 收款金额, 收款条件 FROM 收款计划表"
                                " WHERE 合同编号 = ? ORDER BY 收款日期, ID"),
                 {contractNumber}))
        plan.push_back({r.value(0).toLongLong(), r.value(1).toString(), dates::dateFromDb(r.value(2)),
                        Money::fromVariant(r.value(3)), r.value(4).toString()});
    // One total for the whole contract is enough, as openPlanRows spreads it over the instalments.
    const Money received = db::moneyFromUnits(
        db.scalar(QStringLiteral("SELECT SUM(%1) FROM 实际收款表 WHERE 合同编号 = ?").arg(db::unitsOf(QStringLiteral("收款金额"))),
                  {contractNumber}));
    return openPlanRows(plan, received);
}

// The single-screen receipt's own right, within the departments it reaches.
struct ScreenReceiptHold {
    static ReceiptHold of(const db::Db &db, const core::ActingUser &user, const db::Image<ContractOnScreen> &contract) {
        return ReceiptHold::hold(db, user, ReceiptWindow::Screen, contract);
    }
};

namespace {

// The subject of the contract's type when it is a receipt contract (its
// type of the receipt side); nothing otherwise.
std::optional<QString> receiptSubject(const db::Db &db, const db::Image<ContractOnScreen> &contract) {
    // The type is read again within the transaction, not taken from the list. A missing row means
    // this is no receipt contract, while a receipt type without a subject gives an empty text and
    // goes on.
    const auto type = db.rows(QStringLiteral("SELECT 对应科目 FROM 合同类型 WHERE 合同类型编号 = ? AND 合同类别 = '收款合同'"),
                              {contract.value(QStringLiteral("合同类型"))});
    if (type.empty())
        return std::nullopt;
    return type.front().value(0).toString();
}

db::WriteResult saveHeld(const db::Db &db, const core::ActingUser &user, const db::Image<ContractOnScreen> &contract,
                         const ScreenReceipt &receipt) {
    db::Transaction tx(db);
    // The contract is held until the receipt is stored: its deletion holds
    // it too, and then finds the receipt (or the bill) and refuses.
    const ReceiptHold held = ScreenReceiptHold::of(db, user, contract);
    if (!held)
        return held.refusal();
    const core::Actor &actor = held.actor();
    const std::optional<QString> subject = receiptSubject(db, contract);
    if (!subject)
        return db::WriteResult::refused(notYourReceiptContractText(contract.value(QStringLiteral("合同编号")).toString()));
    const QString book = receipt.bill.value(QStringLiteral("入库单编号")).toString();
    // The books are those of the user's own department, even when the special right let him choose
    // another department's contract.
    const auto books = ListBillBooks(db, actor.dept, actor.dept, receipt.billKind, true);
    if (std::none_of(books.begin(), books.end(), [&](const BillBook &b) { return b.number == book; }))
        return db::WriteResult::refused(QStringLiteral("票据簿%1不是本部门可以开票的票据簿").arg(book));
    if (!isReceiptMethod(db, receipt.method))
        return db::WriteResult::refused(unknownReceiptMethodText(receipt.method));
    const QString number = contract.value(QStringLiteral("合同编号")).toString();
    // Number and name go into the bill's printed line: number A1 and name B give "合同[A1 B]收款".
    const QString item = number + QLatin1Char(' ') + contract.value(QStringLiteral("合同名称")).toString();
    const BillIssue issue = issueBy(receipt.date, contract.value(QStringLiteral("对方单位")).toString(), receipt.amount,
                                    receipt.method, receipt.preIssue ? MoneyReceived::Later : MoneyReceived::WithIssue);
    if (const db::WriteResult issued =
            issueContractBill(db, held, receipt.bill, issue,
                              {QString(), QStringLiteral("合同[") + item + QStringLiteral("]收款"), receipt.amount, *subject});
        !issued)
        return issued;
    // A bill issued ahead of the money leaves no row in 实际收款表, so readOpenPlanRows goes on showing
    // the amount as open.
    if (!receipt.preIssue)
        db.exec(QStringLiteral("INSERT INTO 实际收款表 (合同编号, 入库单编号, 票据编号, 收款日期, 收款金额)"
                               " VALUES (?, ?, ?, ?, ?)"),
                {number, book, receipt.bill.value(QStringLiteral("票据编号")), receipt.date,
                 QVariant::fromValue(receipt.amount)});
    // Bill and receipt row become visible together; an earlier return commits neither.
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

db::WriteResult saveScreenReceipt(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<ContractOnScreen> &contract, const ScreenReceipt &receipt) {
    db::GuardedWrite guard;
    if (const auto refusal = door::amountRefusal(receipt.amount, QStringLiteral("合计金额")))
        return db::WriteResult::refused(*refusal);
    // Zero and negative amounts have their own message, and both amount checks come before the
    // contract is locked.
    if (receipt.amount <= Money())
        return db::WriteResult::refused(QStringLiteral("合计金额必须大于0"));
    return db::refuseTooLongText([&] { return saveHeld(db, user, contract, receipt); });
}

}  // namespace contracts
