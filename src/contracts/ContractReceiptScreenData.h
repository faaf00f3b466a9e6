#pragma once
#include "contracts/BillData.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <vector>

// The single-screen receipt of register contracts: receipt contracts (whose
// type's 合同类别 is "收款合同"), their receipt plan (收款计划表) less what was
// received (实际收款表), and a receipt saved with the issue of one bill.
namespace contracts {

struct ReceiptContract {
    QString number;
    QString name;
    QString payer;        // 对方单位
    QString subjectCode;  // the type's 对应科目
    QString item() const { return number + QLatin1Char(' ') + name; }
};

// Whether the user, standing at the post of the department now, holds a
// special right there (any 专项审核权限表 row of that department and post,
// whatever its 类型).
bool hasSpecialReceiptRight(const db::Db &db, const QString &userId, const QString &departmentCode,
                            const QString &postCode);

// The receipt contracts the user may book on, by number: every one with the
// special right, otherwise those of the user's department.
std::vector<ReceiptContract> readReceiptContracts(const db::Db &db, const QString &userId,
                                                  const QString &departmentCode, const QString &postCode);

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
    QString contractNumber;
    QString userId;        // who books it; his name on the bill comes from the archive
    QString department;    // the post he books at and its department
    QString postCode;
    QString billKind;      // "发票" or "收据"
    QString book;
    FreeBill bill;
    QString method;
    QDate date;
    Money amount;
    // Issue the bill ahead of the money: no receipt is recorded.
    bool preIssue = false;
};
// Saves in one transaction: the bill issued (only while still free), its
// printed line (naming the contract) and, unless pre-issued, one 实际收款表
// row. Refused when the user does not stand at the post in the department
// now, when the amount is not above 0 or has more than two decimals, when
// the contract is no receipt contract the user may book on or its state
// offers no receipt (ContractAction::Receive), when the book is not one the
// department may issue from, or when the method is none of 收款方式列表;
// ChangedMeanwhile when the bill was taken (nothing written).
db::WriteResult saveScreenReceipt(const db::Db &db, const ScreenReceipt &receipt);

}  // namespace contracts
