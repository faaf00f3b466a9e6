#pragma once
#include "contracts/BillData.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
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

struct ReceivableContract;
struct ReceiptPlanRow;

// The contract as the receipt window reads it: its number, name and handling
// department. A receipt holds it as read.
class ContractToReceive {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(ContractToReceive)
    friend std::optional<ReceivableContract> loadReceivableContract(const db::Db &db, const QString &number);
};

// A row of the contract's receipt plan (合同收款计划表) as the window lists
// it: a receipt lowers the balances of the rows it names, each as read and
// under the contract it holds.
class ReceiptPlanLine : public db::RowUnderValue<ContractToReceive, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ReceiptPlanLine)
    friend std::vector<ReceiptPlanRow> readReceiptPlan(const db::Db &db, const QString &contractNumber);
};

struct ReceivableContract {
    QString number, name;
    QString department;  // 对应部门
    QString counterparty;  // 对方单位: the bill's payer
    std::optional<db::Image<ContractToReceive>> image;
};
std::optional<ReceivableContract> loadReceivableContract(const db::Db &db, const QString &number);

struct ReceiptPlanRow {
    qint64 id = 0;
    QDate date;
    Money planned;
    Money balance;  // an empty 余额 counts 0
    std::optional<db::Image<ReceiptPlanLine>> image;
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
// Who may handle the department's receipts now: whoever stands at one of
// its posts (core::holderStands), each once, by 工号. The handler is named on the
// bill as its issuer and receiver.
std::vector<Handler> readDepartmentHandlers(const db::Db &db, const QString &departmentCode);

struct ReceiptShare {
    db::Image<ReceiptPlanLine> row;
    Money amount;
};

struct ContractReceipt {
    db::Image<BillToIssue> bill;  // the chosen bill of the chosen book, as its list read it
    QString handlerId;            // 工号 of the handler chosen from the department's list
    QString payer;
    QString method;
    QDate date;
    Money amount;
    QString subjectCode;  // empty for none
    std::vector<ReceiptShare> shares;
};

// Refused (with the reason) unless the amount and every share are above 0
// with at most two decimals and the shares sum to the amount; a bill of one
// receipt must state what its records hold.
std::optional<QString> receiptAmountsRefusal(const Money &amount, const std::vector<ReceiptShare> &shares);

// Books one receipt of the contract as the window read it, in one
// transaction, by the acting user: he must stand at his post, hold the
// register list's right (the in-tray only shows the plan) and reach the
// contract's department. The contract is held in a state that offers receipts
// (ContractAction::Receive: in force, or terminated and settling) and as
// read; its plan rows are held in the order of their IDs, each as the
// window listed it under the contract, and each takes no more than its
// balance (a row named twice counts twice). The bill, of a book of the
// contract's department or shared with the user's, is issued as read (only
// while still free) with its printed line naming the contract, the
// handler's archived name as issuer and receiver: the handler must hold a
// post in force of the contract's department and not have left. One
// 合同收款记录 per share, each share taken off its plan row's balance.
// Refused unless the method is one of the list (or none) and the subject
// (when given) a finance subject that the department's approved plan of the
// year neither computes nor extracts. `billIssued` is told when the bill is
// done and the records follow. ChangedMeanwhile (nothing written) when the
// contract, a row or the bill changed meanwhile (the bill taken), Gone when
// one is no more.
db::WriteResult bookContractReceipt(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<ContractToReceive> &contract, const ContractReceipt &receipt,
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
