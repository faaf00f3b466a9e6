#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <vector>

// The performance plan of a contract as the performance plan window keeps
// it: the milestones of 合同履行计划表 with their completion checks.
namespace contracts {

struct PerformanceNode {
    qint64 id = 0;
    QString stage, requirement;  // an empty requirement is stored as NULL
    QDate deadline;
    QString completion, checker;
    QDate checked;
};

std::vector<PerformanceNode> loadPerformancePlan(const db::Db &db, const QString &number);
// Every write holds the milestone's contract until it commits: a contract
// deleted meanwhile gets no milestone (Gone), which a later contract of its
// number would inherit. The milestones themselves are the register editor's
// (ContractAction::EditRegister: only while the contract is not submitted);
// a completion record is taken in every state but voided. Done carries the
// new row's ID.
db::WriteResult insertPerformanceNode(const db::Db &db, const QString &number, const PerformanceNode &n);
// Stage, requirement and deadline of a stored milestone; Gone when it no
// longer exists.
db::WriteResult updatePerformanceNode(const db::Db &db, const PerformanceNode &n);
// (A milestone is deleted by deleteMilestone of the filing data.)
// The completion record of a stored milestone; Gone when it no longer exists.
db::WriteResult saveCompletionCheck(const db::Db &db, qint64 id, const QString &completion, const QString &checker,
                                    const QDate &checked);

}  // namespace contracts
