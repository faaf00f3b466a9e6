#include "contracts/ContractReceiptScreenData.h"

#include "contracts/ContractState.h"
#include "core/PostHolders.h"
#include "platform/db/ExactSum.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <algorithm>

namespace contracts {

namespace {

const QString kReceiptContracts = QStringLiteral(
    "SELECT c.合同编号, c.合同名称, c.对方单位, t.对应科目 FROM 合同信息 c"
    " INNER JOIN 合同类型 t ON c.合同类型 = t.合同类型编号 AND t.合同类别 = '收款合同'");

ReceiptContract contractOf(const QSqlRecord &r) {
    return {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
}

}  // namespace

bool hasSpecialReceiptRight(const db::Db &db, const QString &userId, const QString &departmentCode,
                            const QString &postCode) {
    if (postCode.isEmpty() || !core::standsAt(db, userId, postCode, departmentCode))
        return false;
    return db.scalar(QStringLiteral("SELECT 1 FROM 专项审核权限表 WHERE 部门代号 = ? AND 岗位代号 = ? LIMIT 1"),
                     {departmentCode, postCode})
        .isValid();
}

std::vector<ReceiptContract> readReceiptContracts(const db::Db &db, const QString &userId,
                                                  const QString &departmentCode, const QString &postCode) {
    const bool all = hasSpecialReceiptRight(db, userId, departmentCode, postCode);
    QString sql = kReceiptContracts;
    QVariantList values;
    if (!all) {
        sql += QStringLiteral(" WHERE c.对应部门 = ?");
        values << departmentCode;
    }
    sql += QStringLiteral(" ORDER BY c.合同编号");
    // Thousands of contracts: read off the query, without a record a row.
    std::vector<ReceiptContract> out;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

std::vector<OpenPlanRow> openPlanRows(const std::vector<ReceiptPlanEntry> &plan, Money received) {
    std::vector<OpenPlanRow> out;
    Money covered;
    for (const ReceiptPlanEntry &p : plan) {
        covered += p.amount;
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
    const Money received = db::moneyFromUnits(
        db.scalar(QStringLiteral("SELECT SUM(%1) FROM 实际收款表 WHERE 合同编号 = ?").arg(db::unitsOf(QStringLiteral("收款金额"))),
                  {contractNumber}));
    return openPlanRows(plan, received);
}

namespace {

// The contract the user may book on, as the list offers it.
std::optional<ReceiptContract> bookableContract(const db::Db &db, const ScreenReceipt &receipt) {
    QString sql = kReceiptContracts + QStringLiteral(" WHERE c.合同编号 = ?");
    QVariantList values{receipt.contractNumber};
    if (!hasSpecialReceiptRight(db, receipt.userId, receipt.department, receipt.postCode)) {
        sql += QStringLiteral(" AND c.对应部门 = ?");
        values << receipt.department;
    }
    const auto found = db.rows(sql, values);
    if (found.empty())
        return std::nullopt;
    return contractOf(found.front());
}

}  // namespace

db::WriteResult saveScreenReceipt(const db::Db &db, const ScreenReceipt &receipt) {
    if (const auto refusal = door::amountRefusal(receipt.amount, QStringLiteral("合计金额")))
        return db::WriteResult::refused(*refusal);
    if (receipt.amount <= Money())
        return db::WriteResult::refused(QStringLiteral("合计金额必须大于0"));
    if (const auto refusal = core::standingRefusal(db, receipt.userId, receipt.postCode, receipt.department))
        return db::WriteResult::refused(*refusal);
    const QString userName =
        db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {receipt.userId}).toString();
    // The contract is held until the receipt is stored: its deletion holds
    // it too, and then finds the receipt (or the bill) and refuses.
    return writeOnContract(
        db, contractNumbered(receipt.contractNumber), ContractAction::Receive, db::Lock::Share,
        [&](const HeldContract &held) {
            const std::optional<ReceiptContract> contract = bookableContract(db, receipt);
            if (!contract)
                return db::WriteResult::refused(
                    QStringLiteral("合同%1不是您可以收款的收款合同").arg(receipt.contractNumber));
            const auto books = ListBillBooks(db, receipt.department, receipt.department, receipt.billKind, true);
            if (std::none_of(books.begin(), books.end(), [&](const BillBook &b) { return b.number == receipt.book; }))
                return db::WriteResult::refused(QStringLiteral("票据簿%1不是本部门可以开票的票据簿").arg(receipt.book));
            if (!isReceiptMethod(db, receipt.method))
                return db::WriteResult::refused(unknownReceiptMethodText(receipt.method));
            const BillIssue issue =
                issueBy(userName, receipt.department, receipt.date, contract->payer, receipt.amount, receipt.method,
                        receipt.preIssue ? MoneyReceived::Later : MoneyReceived::WithIssue);
            if (const db::WriteResult issued = IssueBill(db, receipt.book, receipt.bill, issue); !issued)
                return issued.kind == db::WriteResult::Kind::ChangedMeanwhile
                           ? db::WriteResult::changedMeanwhile(billName(receipt.book, receipt.bill.number))
                           : issued;
            if (const db::WriteResult line = AddBillLine(
                    db, {receipt.book, receipt.bill, QString(),
                         QStringLiteral("合同[") + contract->item() + QStringLiteral("]收款"), receipt.amount,
                         contract->subjectCode, held.stored.value(QStringLiteral("ID")).toLongLong()});
                !line)
                return line;
            if (!receipt.preIssue)
                db.exec(QStringLiteral("INSERT INTO 实际收款表 (合同编号, 入库单编号, 票据编号, 收款日期, 收款金额)"
                                       " VALUES (?, ?, ?, ?, ?)"),
                        {contract->number, receipt.book, receipt.bill.number, receipt.date,
                         QVariant::fromValue(receipt.amount)});
            return db::WriteResult::done();
        });
}

}  // namespace contracts
