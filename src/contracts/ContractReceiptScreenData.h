#pragma once
#include "contracts/BillData.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <vector>

// The single-screen receipt of register contracts: receipt contracts (whose
// type's 合同类别 is "收款合同"), their receipt plan (收款计划表) less what was
// received (实际收款表), and a receipt saved with the issue of one bill.
namespace contracts {

struct ReceiptContract;

// A receipt contract as the window's list reads it: its number, name and
// counterparty, type and department. A receipt holds it as read.
class ContractOnScreen {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(ContractOnScreen)
    friend std::vector<ReceiptContract> readReceiptContracts(const db::Db &db, const QString &userId,
                                                             const QString &departmentCode, const QString &postCode);
};

struct ReceiptContract {
    QString number;
    QString name;
    QString payer;        // 对方单位
    QString subjectCode;  // the type's 对应科目
    std::optional<db::Image<ContractOnScreen>> image;
    QString item() const { return number + QLatin1Char(' ') + name; }
};

// Whether the user, standing at the post of the department now, holds a
// special right there (any 专项审核权限表 row of that department and post,
// whatever its 类型).
bool hasSpecialReceiptRight(const db::Db &db, const QString &userId, const QString &departmentCode,
                            const QString &postCode);

// The refusal of a contract that is no receipt contract the user may book
// on (of another side, or another department's without the special right).
QString notYourReceiptContractText(const QString &number);

// The receipt contracts the user, standing at the post of the department,
// may book on, by number: every one with the special right, otherwise those
// of the department.
std::vector<ReceiptContract> readReceiptContracts(const db::Db &db, const QString &userId, const QString &departmentCode,
                                                  const QString &postCode);

struct ReceiptPlanEntry {
    qint64 id = 0;
    QString contractNumber;
    QDate date;
    Money amount;
    QString condition;
};
struct OpenPlanRow {
    ReceiptPlanEntry plan;
    Money open;  // what is still to come on the row
};
// The rows still open when `received` is spent on the plan rows from the
// first: rows fully covered drop out, the first not covered shows what is
// left of it, the rest their whole amount.
std::vector<OpenPlanRow> openPlanRows(const std::vector<ReceiptPlanEntry> &plan, Money received);
// The open rows of a contract's plan, its rows taken by date, then as
// entered.
std::vector<OpenPlanRow> readOpenPlanRows(const db::Db &db, const QString &contractNumber);

struct ScreenReceipt {
    db::Image<BillToIssue> bill;  // the chosen bill, as its book's list read it
    QString billKind;             // "发票" or "收据"
    QString method;
    QDate date;
    Money amount;
    // Issue the bill ahead of the money: no receipt is recorded.
    bool preIssue = false;
};
// Saves a receipt of the contract as the list read it, by the acting user,
// in one transaction: the bill issued as read (only while still free; he is
// named its issuer, and its receiver unless pre-issued, as the archive
// names him), its printed line (naming the contract) and, unless
// pre-issued, one 实际收款表 row. The user must stand at his post and hold
// the window's right (合同收款). Refused when the amount is not above 0 or
// has more than two decimals, when the contract is no receipt contract he
// may book on (his department's, or any with the special right) or its
// state offers no receipt (ContractAction::Receive), when the book is not
// one his department may issue from, or when the method is none of
// 收款方式列表; ChangedMeanwhile when the contract or the bill changed
// meanwhile (the bill taken; nothing written).
db::WriteResult saveScreenReceipt(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<ContractOnScreen> &contract, const ScreenReceipt &receipt);

}  // namespace contracts
