#pragma once
#include "contracts/BillData.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Receipts booked against the rows of a contract's older receipt plan
// (合同收款计划表), each acknowledged with one bill of the stock.
namespace contracts {

struct ReceiptPlanRow {
    qint64 id = 0;
    QDate date;
    Money planned;
    Money balance;  // an empty 余额 counts 0
    Money received() const { return planned - balance; }
};
// The plan rows of a contract by date, then as entered.
std::vector<ReceiptPlanRow> readReceiptPlan(const db::Db &db, const QString &contractNumber);

struct ReceiptSubject {
    QString name;
    QString kindWord;         // the first of 预算, 非预算, 冲成本, 向公司借款, 其他 set
    QString expenseCategory;  // 费用类别
};
std::optional<ReceiptSubject> readReceiptSubject(const db::Db &db, const QString &code);

// What the department's approved plan of the year says of a subject: a
// formula row or an extraction row cannot take receipts.
struct BudgetUsability {
    bool formula = false;
    bool extraction = false;
};
BudgetUsability checkBudgetUsability(const db::Db &db, const QString &departmentCode, int year,
                                     const QString &subjectCode);
inline const QString kFormulaSubjectMessage = QStringLiteral("科目是有公式项，不可使用，请更改。");
inline const QString kExtractionSubjectMessage = QStringLiteral("科目是提取项目，不可使用，请更改。");

struct Handler {
    QString id;  // 工号
    QString name;
    QString item() const { return id + QLatin1Char(' ') + name; }
};
// The holders of the department's posts, ended posts too (the handler is
// the name on the bill, not one who decides), each once, by 工号.
std::vector<Handler> readDepartmentHandlers(const db::Db &db, const QString &departmentCode);

struct ReceiptShare {
    qint64 planRowId = 0;
    Money amount;
};

struct ContractReceipt {
    QString contractNumber;
    QString contractName;
    QString department;      // the contract's handling department
    QString userDepartment;  // the user's, whose shared books it may use too
    QString handlerName;
    QString payer;
    QString book;
    FreeBill bill;
    QString method;
    QDate date;
    Money amount;
    QString subjectCode;
    QString subjectName;
    std::vector<ReceiptShare> shares;
};

// Refused (with the reason) unless the amount and every share are above 0
// with at most two decimals and the shares sum to the amount; a bill of one
// receipt must state what its records hold.
std::optional<QString> receiptAmountsRefusal(const ContractReceipt &receipt);

// Books one receipt in one transaction: the contract held in a state that
// offers receipts (ContractAction::Receive: in force, or terminated and
// settling), the bill issued (only while still free), its printed line
// naming the contract, one 合同收款记录 per share and each share taken off
// its plan row's balance in the statement, so that receipts booked at the
// same time on one row all count (a row named twice counts twice); the plan
// rows are held in the order of their IDs first. `billIssued` is told when the bill is done and the
// records follow. ChangedMeanwhile (nothing written) when the bill was
// taken, Gone when a plan row no longer exists or is not the contract's.
// Refused unless the book is one the window offers (the handling
// department's, or shared with the user's), the method one of the list (or
// none), and the handler the holder of a post of the handling department.
db::WriteResult bookContractReceipt(const db::Db &db, const ContractReceipt &receipt,
                                    const std::function<void()> &billIssued = {});

struct ReceiptRecord {
    QDate date;
    Money amount;
    QString book;
    QString bill;
};
// The receipts booked on the contract's plan rows, by date.
std::vector<ReceiptRecord> readReceiptHistory(const db::Db &db, const QString &contractNumber);

}  // namespace contracts
