#pragma once
#include "contracts/ContractRegisterData.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <vector>

// The performance plan of a contract as the performance plan window keeps
// it: the milestones of 合同履行计划表 with their completion checks.
namespace contracts {

struct PerformanceNode;
std::vector<PerformanceNode> loadPerformancePlan(const db::Db &db, const QString &number);

// A milestone with its completion check, under its register contract (named
// by its number).
class PerformanceMilestone : public db::RowUnderValue<reg::RegisteredContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PerformanceMilestone)
    friend std::vector<PerformanceNode> loadPerformancePlan(const db::Db &, const QString &);
};

struct PerformanceNode {
    qint64 id = 0;
    QString stage, requirement;  // an empty requirement is stored as NULL
    QDate deadline;
    QString completion, checker;
    QDate checked;
    std::optional<db::Image<PerformanceMilestone>> image;  // none for a milestone not stored
};

// Every write holds the contract the window read (`contract`) until it
// commits, and a stored milestone as the window read it: a contract or
// milestone changed meanwhile is ChangedMeanwhile, one deleted Gone, a
// milestone of another contract refused. The milestones themselves are the
// register editor's (ContractAction::EditRegister: only while the contract
// is not submitted), kept with the register's right on a contract of the
// user's reach. Done carries the new row's ID. A write of a milestone hands
// it as it left it, read with its image inside the write's transaction, to
// `saved` when one is given: what the window shows and holds from then on.
// A milestone names its stage and its deadline (refused otherwise, as the
// window refuses them); a completion record its text, who checked and when.
db::WriteResult insertPerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract, const PerformanceNode &n,
                                      PerformanceNode *saved = nullptr);
// Stage, requirement and deadline of a stored milestone.
db::WriteResult updatePerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract,
                                      const db::Image<PerformanceMilestone> &milestone, const PerformanceNode &n,
                                      PerformanceNode *saved = nullptr);
db::WriteResult deletePerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract,
                                      const db::Image<PerformanceMilestone> &milestone);
// The completion record of a stored milestone, taken in every state but
// voided (ContractAction::CheckCompletion), from the register list or the
// countersign in-tray: with either window's right, on a contract of the
// user's reach or whose countersign passes his post. The checker is the name
// the user types: who made the check.
db::WriteResult saveCompletionCheck(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<reg::RegisteredContract> &contract,
                                    const db::Image<PerformanceMilestone> &milestone, const QString &completion,
                                    const QString &checker, const QDate &checked, PerformanceNode *saved = nullptr);

}  // namespace contracts
