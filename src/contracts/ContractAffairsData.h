#pragma once
#include "platform/db/Db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// What the contract affairs dashboard reads: the contracts handled by the
// user's posts, sorted into six categories, counted and listed.
namespace contracts {

enum class AffairsCategory { InPerformance, PaymentsDue, ReceiptsDue, Expired, Expiring, Terminated };

// What the categories are measured against.
struct AffairsFilter {
    QDate today;
    int daysAhead = 30;  // expiring: an end on or before today + daysAhead
    QDate from, to;      // terminated: a termination date within, both days included
};

// The contracts of `posts` (the codes of the posts the user holds now,
// core::postsHeldBy) in the category:
// - in performance: not terminated (合同中止日期 empty);
// - payments or receipts due: with a plan row of that direction dated no
//   later than this month and not fully paid by its valid records;
// - expired / expiring: not terminated, with an end date on or before today
//   / today + daysAhead (expiring includes expired);
// - terminated: terminated within the range.
// No post: no contract.
int countContracts(const db::Db &db, const QStringList &posts, AffairsCategory category, const AffairsFilter &filter);

struct AffairsRow {
    QString number, name, kind;  // kind: the type's 合同类别 when 合同类型 holds a type's code
    QString amount;              // the stored amount as plain number text
    QString counterparty;
    QDate signing, start, end, terminated;
    QString state, ownSignatory, otherSignatory;
    bool paying = false;         // a payment contract
};
std::vector<AffairsRow> listContracts(const db::Db &db, const QStringList &posts, AffairsCategory category,
                                      const AffairsFilter &filter);

}  // namespace contracts
