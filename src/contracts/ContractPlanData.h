#pragma once
#include "contracts/ContractRegisterData.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <type_traits>
#include <variant>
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

struct PlanInstalment;
struct ListedPlan;
struct PlanLists;  // makes the list images of the plan's kinds
std::vector<PlanInstalment> loadInstalments(const db::Db &db, PlanSide side, const QString &number);
ListedPlan loadListedPlan(const db::Db &db, PlanSide side, const QString &number);

// A stored instalment of one side's table, under its register contract
// (named by its number).
class ReceiptInstalment : public db::RowUnderValue<reg::RegisteredContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ReceiptInstalment)
    friend std::vector<PlanInstalment> loadInstalments(const db::Db &, PlanSide, const QString &);
    friend struct PlanLists;
};
class PaymentInstalment : public db::RowUnderValue<reg::RegisteredContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PaymentInstalment)
    friend std::vector<PlanInstalment> loadInstalments(const db::Db &, PlanSide, const QString &);
    friend struct PlanLists;
};
// The kind of a side's instalments.
template <PlanSide S>
using InstalmentOf = std::conditional_t<S == PlanSide::Receipt, ReceiptInstalment, PaymentInstalment>;
// The image of a stored instalment, of the side it was read from.
using InstalmentImage = std::variant<db::Image<ReceiptInstalment>, db::Image<PaymentInstalment>>;

// One instalment as the plan window holds it. 余额 may be absent (NULL).
struct PlanInstalment {
    qint64 id = 0;  // 0 while not stored
    QDate date;
    Money amount;
    std::optional<Money> balance;
    QString condition;
    // The stored row as read, which its update and delete are held as; none
    // for an instalment not stored yet.
    std::optional<InstalmentImage> image;
};

// Every stored instalment of one side of a contract as the window listed
// them, whether the grid still shows them or not (a long-term run replaces
// the rows shown, not those stored): a save compares the stored set with it,
// so a row another workstation added meanwhile is seen, and an empty list
// stands for an empty stored set. After the window's own delete of a row
// (`key`) or of them all (none), the list is the one it had without them:
// never read again after the commit, where another's row would slip in.
using InstalmentList = std::variant<db::ListImage<ReceiptInstalment>, db::ListImage<PaymentInstalment>>;
InstalmentList listedWithout(const InstalmentList &listed, const std::optional<QVariant> &key);

// The side's instalments of a contract and their list, from one read.
struct ListedPlan {
    std::vector<PlanInstalment> rows;
    std::optional<InstalmentList> listed;
};

// The plan is the register editor's: every write holds the contract the
// plan window read (`contract`) for its edits (ContractAction::EditRegister),
// so a contract submitted, in force, finished or voided keeps its plan
// (refused, naming its state), and one changed meanwhile is
// ChangedMeanwhile. The user acts with the register's right on a contract of
// his reach. The side must be the one the contract's type shows: a receipt
// plan for a 收款合同, a payment plan for any other (refused otherwise).
inline const QString kNotReceiptContract = QStringLiteral("该合同不是收款合同，不能设置收款计划");
inline const QString kNotPaymentContract = QStringLiteral("该合同是收款合同，不能设置付款计划");
//
// Stores the grid in one transaction, over the stored plan as the window
// listed it (`listed`: ChangedMeanwhile when a row was added, changed or
// deleted meanwhile, say by a receipt booked against it or by another
// workstation's generated plan): rows with an image are updated as they were
// read (a row of another contract or side is refused), rows without one
// inserted; the new IDs and images are written back into `rows`, and
// `listed` becomes the stored plan as the write left it. Amounts and 余额
// carry at most two decimals. When anything is refused nothing is stored and
// `rows` and `listed` are left as they were.
db::WriteResult saveInstalments(const db::Db &db, const core::ActingUser &user,
                                const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                                InstalmentList &listed, std::vector<PlanInstalment> &rows);

// Deletes one stored instalment as read, refused while records are booked
// against it.
db::WriteResult deleteInstalment(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<reg::RegisteredContract> &contract, const InstalmentImage &instalment);
// Deletes the side's instalments of the contract, which must be those the
// window listed, each as read (ChangedMeanwhile when one was added, changed
// or deleted meanwhile); refused (nothing deleted) while any of them has
// records booked against it.
db::WriteResult clearInstalments(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                                 const InstalmentList &listed);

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
