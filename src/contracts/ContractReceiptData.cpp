#include "contracts/ContractReceiptData.h"

#include "contracts/ContractPlanData.h"
#include "contracts/ContractState.h"
#include "funds/DepartmentPosts.h"
#include "masterdata/SubjectData.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"


#include <QSet>

namespace contracts {

std::vector<ReceiptPlanRow> readReceiptPlan(const db::Db &db, const QString &contractNumber) {
    std::vector<ReceiptPlanRow> out;
    for (const PlanInstalment &p : loadInstalments(db, PlanSide::Receipt, contractNumber))
        out.push_back({p.id, p.date, p.amount, p.balance.value_or(Money())});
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
    std::vector<Handler> out;
    QSet<QString> seen;
    for (const funds::DepartmentPost &p : funds::loadDepartmentPosts(db, departmentCode, funds::PostsOffered::EndedToo,
                                                                      funds::PostOrder::Code,
                                                                      funds::PostHolders::HeldOnly)) {
        if (p.holderId.isEmpty() || seen.contains(p.holderId))
            continue;
        seen.insert(p.holderId);
        out.push_back({p.holderId, p.holderName});
    }
    std::sort(out.begin(), out.end(), [](const Handler &a, const Handler &b) { return a.id < b.id; });
    return out;
}

std::optional<QString> receiptAmountsRefusal(const ContractReceipt &receipt) {
    if (const auto refusal = door::amountRefusal(receipt.amount, QStringLiteral("收款金额")))
        return refusal;
    if (receipt.amount <= Money())
        return QStringLiteral("收款金额必须大于0");
    Money sum;
    for (const ReceiptShare &s : receipt.shares) {
        if (const auto refusal = door::amountRefusal(s.amount, QStringLiteral("本次收款金额")))
            return refusal;
        if (s.amount <= Money())
            return QStringLiteral("本次收款金额必须大于0");
        sum += s.amount;
    }
    if (sum != receipt.amount)
        return QStringLiteral("收款金额%1与各行本次收款金额之和%2不符，请核对")
            .arg(receipt.amount.toPlain(), sum.toPlain());
    return std::nullopt;
}

namespace {

// Why the book, method or handler of a receipt are none the window offers.
std::optional<QString> refuseCodes(const db::Db &db, const ContractReceipt &r) {
    const auto books = ListBillBooks(db, r.department, r.userDepartment, QStringLiteral("发票"), false);
    if (std::none_of(books.begin(), books.end(), [&](const BillBook &b) { return b.number == r.book; }))
        return QStringLiteral("票据簿%1不是经办部门可以开票的票据簿").arg(r.book);
    if (!r.method.isEmpty() && !isReceiptMethod(db, r.method))
        return unknownReceiptMethodText(r.method);
    const auto handlers = readDepartmentHandlers(db, r.department);
    if (std::none_of(handlers.begin(), handlers.end(), [&](const Handler &h) { return h.name == r.handlerName; }))
        return QStringLiteral("经办人“%1”不在经办部门任职").arg(r.handlerName);
    return std::nullopt;
}

}  // namespace

db::WriteResult bookContractReceipt(const db::Db &db, const ContractReceipt &receipt,
                                    const std::function<void()> &billIssued) {
    if (const auto refusal = receiptAmountsRefusal(receipt))
        return db::WriteResult::refused(*refusal);
    // The contract is held first, as its deletion holds it before it looks
    // for receipts; then its plan rows in key order.
    return writeOnContract(
        db, contractNumbered(receipt.contractNumber), ContractAction::Receive, db::Lock::Share,
        [&](const HeldContract &held) {
            std::vector<qint64> rows;
            for (const ReceiptShare &s : receipt.shares)
                rows.push_back(s.planRowId);
            if (!db::lockRowsInKeyOrder(db, QStringLiteral("合同收款计划表"), QStringLiteral("ID"), rows, db::Lock::Update)
                     .empty())
                return db::WriteResult::gone();
            for (const ReceiptShare &s : receipt.shares)
                if (db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同收款计划表 WHERE ID = ?"), {s.planRowId})
                        .toString() != receipt.contractNumber)
                    return db::WriteResult::gone();
            if (const auto refusal = refuseCodes(db, receipt))
                return db::WriteResult::refused(*refusal);
            BillIssue issue = issueBy(receipt.handlerName, receipt.department, receipt.date, receipt.payer,
                                      receipt.amount, receipt.method, MoneyReceived::WithIssue);
            issue.resetPreIssue = true;
            if (const db::WriteResult issued = IssueBill(db, receipt.book, receipt.bill, issue); !issued)
                return issued.kind == db::WriteResult::Kind::ChangedMeanwhile
                           ? db::WriteResult::changedMeanwhile(billName(receipt.book, receipt.bill.number))
                           : issued;
            if (const db::WriteResult line =
                    AddBillLine(db, {receipt.book, receipt.bill, receipt.subjectName,
                                     QStringLiteral("合同款") + receipt.contractName, receipt.amount,
                                     receipt.subjectCode, held.stored.value(QStringLiteral("ID")).toLongLong()});
                !line)
                return line;
            if (billIssued)
                billIssued();
            for (const ReceiptShare &s : receipt.shares) {
                if (db.execAffected(QStringLiteral("UPDATE 合同收款计划表 SET 余额 = COALESCE(余额, 0) - ? WHERE ID = ?"),
                                    {QVariant::fromValue(s.amount), s.planRowId}) != 1)
                    return db::WriteResult::gone();
                db.exec(QStringLiteral("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额, 票据编号, 入库单编号,"
                                       " 科目代号) VALUES (?, ?, ?, ?, ?, ?)"),
                        {s.planRowId, receipt.date, QVariant::fromValue(s.amount), receipt.bill.number, receipt.book,
                         receipt.subjectCode});
            }
            return db::WriteResult::done();
        });
}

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
