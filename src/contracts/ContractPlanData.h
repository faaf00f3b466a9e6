#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The older receipt and payment plans of a register contract: one row per
// planned instalment in 合同收款计划表 or 合同付款计划表, with the receipt
// records 合同收款记录 and payment records 合同付款记录 booked against them.
namespace contracts {

enum class PlanSide { Receipt, Payment };

// An amount column that may be NULL, as read.
std::optional<Money> optionalMoney(const QVariant &v);

// The table and its column names for one side; fixed names only.
struct PlanTable {
    QString table, date, amount, condition;   // plan table and its columns
    QString records, recordPlanId, recordAmount;  // the records booked against it
};
const PlanTable &planTable(PlanSide side);

// One instalment as the plan window holds it. 余额 may be absent (NULL).
struct PlanInstalment {
    qint64 id = 0;  // 0 while not stored
    QDate date;
    Money amount;
    std::optional<Money> balance;
    QString condition;
    // What was read from the table, to tell a stored row changed meanwhile.
    Money loadedAmount;
    std::optional<Money> loadedBalance;
};

// The contract's instalments ordered by date.
std::vector<PlanInstalment> loadInstalments(const db::Db &db, PlanSide side, const QString &number);

// The plan is the register editor's: every write holds the contract for its
// edits (ContractAction::EditRegister), so a contract submitted, in force,
// finished or voided keeps its plan (refused, naming its state).
//
// Stores the grid in one transaction: rows with an ID are updated while
// they are the contract's and their amount and 余额 are still as loaded,
// rows without one inserted; new IDs and the loaded values are written back
// into `rows`. Amounts and 余额 carry at most two decimals. When the
// contract or a stored row is gone (Gone) or a row was changed
// (ChangedMeanwhile; a receipt booked against it, say), nothing is stored
// and `rows` is left as it was.
db::WriteResult saveInstalments(const db::Db &db, PlanSide side, const QString &number, std::vector<PlanInstalment> &rows);

// Deletes one stored instalment, refused while records are booked against it.
db::WriteResult deleteInstalment(const db::Db &db, PlanSide side, qint64 id);
// Deletes every stored instalment of the contract, refused (nothing deleted)
// while any of them has records booked against it.
db::WriteResult clearInstalments(const db::Db &db, PlanSide side, const QString &number);

inline const QString kInstalmentBooked = QStringLiteral("该笔计划已有收/付款记录，不能删除");
inline const QString kPlanBooked = QStringLiteral("本合同的计划已有收/付款记录，不能清空计划");

// The contract's 合同金额 as stored; nothing when it is NULL or the contract
// is not there.
std::optional<Money> storedContractAmount(const db::Db &db, const QString &number);

// The performance nodes of a contract (阶段 and 时间节点), in stored order.
struct PlanNode {
    QString stage;
    QDate deadline;
};
std::vector<PlanNode> loadPlanNodes(const db::Db &db, const QString &number);

}  // namespace contracts
