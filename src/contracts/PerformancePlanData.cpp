/*
 * Reads a contract's milestones from 合同履行计划表 and writes them back one row at a time. Each write
 * takes the contract in its stored state first and checks the user's right on it, then, for a
 * stored milestone, holds that row through onMilestone, and only then runs its SQL. The images
 * that loadPerformancePlan attaches to the rows are what the update, delete and check writes later
 * compare against. Inserts, updates and checks finish by reading the plan again inside the write,
 * so the caller gets the row together with a fresh image for its next write.
 */
#include "contracts/PerformancePlanData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QSqlRecord>

namespace contracts {

// Built on the first call and kept for the life of the program. The same shape supplies the select
// list in loadPerformancePlan and describes the row to the image code, so the two can't drift
// apart.
const db::RecordShape &PerformanceMilestone::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同履行计划表"), QStringLiteral("ID"));
    return shape;
}

// Returns the plan in ID order, and an empty vector when the number has no milestones. The window
// relies on this order, since it matches list positions to grid rows.
std::vector<PerformanceNode> loadPerformancePlan(const db::Db &db, const QString &number) {
    std::vector<PerformanceNode> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 阶段, 要求, 时间节点, 完成情况, 检查人, 检查日期, 合同编号"
                                                      ", ") + PerformanceMilestone::shape().selectList() + QStringLiteral(" FROM 合同履行计划表 WHERE 合同编号 = ? ORDER BY ID"),
                                       {number})) {
        PerformanceNode n;
        // Values 0 to 6 are read by position, so a column added to the front part of the SELECT
        // must go after them or all later indices move. The shape's own columns follow 合同编号.
        n.id = r.value(0).toLongLong();
        n.stage = r.value(1).toString();
        n.requirement = r.value(2).toString();
        n.deadline = dates::dateFromDb(r.value(3));
        n.completion = r.value(4).toString();
        n.checker = r.value(5).toString();
        n.checked = dates::dateFromDb(r.value(6));
        // The image comes from the same result row as the fields above, so what is shown and what
        // a later write compares are one reading.
        n.image = PerformanceMilestone::imageOf(r);
        out.push_back(n);
    }
    return out;
}

namespace {

const QString kWhichMilestone = QStringLiteral("履行节点");

// A milestone of the performance plan names its stage (the filing's own
// milestones may leave it empty); its date the column requires.
std::optional<db::WriteResult> stageMissing(const PerformanceNode &n) {
    // Blanks alone count as missing, but the text itself is not trimmed here: a caller that wants
    // a trimmed stage must hand it in trimmed.
    if (n.stage.trimmed().isEmpty())
        return db::WriteResult::refused(QStringLiteral("请输入阶段！"));
    return std::nullopt;
}

// Hands the caller the milestone `id` as the write left it, with its image,
// read inside the write's transaction.
void keepSaved(const db::Db &db, const db::Image<reg::RegisteredContract> &contract, qint64 id, PerformanceNode *saved) {
    // A caller that passes no target is spared the second read.
    if (!saved)
        return;
    // Goes through the normal loader instead of a query for one row, so the image is built in the
    // same way as for the list. When the ID is not found, *saved keeps its former value.
    for (PerformanceNode &n : loadPerformancePlan(db, contract.value(QStringLiteral("合同编号")).toString()))
        if (n.id == id)
            *saved = std::move(n);
}

// A write of a stored milestone of the held contract, as the window read it.
template <class Write>
db::WriteResult onMilestone(const db::Db &db, const db::Image<reg::RegisteredContract> &contract,
                            const db::Image<PerformanceMilestone> &milestone, PerformanceNode *saved, Write write) {
    // The milestone is held for update while the callers below hold the contract with a share
    // lock: writes to different milestones of one contract need not exclude each other, but two
    // writes to the same milestone do. On refusal the write is not run.
    if (const db::HoldOutcome held = db::holdUnder(db, contract, milestone, db::Lock::Update, kWhichMilestone); !held)
        return *held.refusal;
    write();
    // Must come after write(), or the caller would get the old values and an image that no longer
    // matches the row.
    keepSaved(db, contract, milestone.key().toLongLong(), saved);
    return db::WriteResult::done();
}

// The in-tray's approvers check the milestones of the contracts whose
// countersign passes their posts, whatever their departments.
bool countersignPasses(const db::Db &db, const core::Actor &actor, const QVariant &number) {
    // One matching row is enough, hence LIMIT 1; without a match the scalar is invalid and the
    // answer is false.
    return db.scalar(QStringLiteral("SELECT 1 FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ? LIMIT 1"),
                     {number, actor.post})
        .isValid();
}

}  // namespace

db::WriteResult insertPerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract, const PerformanceNode &n,
                                      PerformanceNode *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = stageMissing(n))
        return *refusal;
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share, [&](const HeldContract &) {
        // The completion columns are left out of the INSERT, since a new milestone has no check
        // yet. An empty requirement goes in as NULL.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES (?, ?, ?, ?)"),
            {contract.value(QStringLiteral("合同编号")), n.stage, db::orNull(n.requirement), db::orNull(n.deadline)});
        keepSaved(db, contract, id, saved);
        return db::WriteResult::done(id);
    });
}

// Replaces stage, requirement and deadline and leaves the completion record as it is. The row is
// picked by the key of `milestone`; n.id plays no part.
db::WriteResult updatePerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract,
                                      const db::Image<PerformanceMilestone> &milestone, const PerformanceNode &n,
                                      PerformanceNode *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = stageMissing(n))
        return *refusal;
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share, [&](const HeldContract &) {
        return onMilestone(db, contract, milestone, saved, [&] {
            db.exec(QStringLiteral("UPDATE 合同履行计划表 SET 阶段 = ?, 要求 = ?, 时间节点 = ? WHERE ID = ?"),
                    {n.stage, db::orNull(n.requirement), db::orNull(n.deadline), milestone.key()});
        });
    });
}

db::WriteResult deletePerformanceNode(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<reg::RegisteredContract> &contract,
                                      const db::Image<PerformanceMilestone> &milestone) {
    db::GuardedWrite guard;
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share, [&](const HeldContract &) {
        // Nothing is left to read after a delete, so nullptr is passed for the saved row.
        return onMilestone(db, contract, milestone, nullptr, [&] {
            db.exec(QStringLiteral("DELETE FROM 合同履行计划表 WHERE ID = ?"), {milestone.key()});
        });
    });
}

db::WriteResult saveCompletionCheck(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<reg::RegisteredContract> &contract,
                                    const db::Image<PerformanceMilestone> &milestone, const QString &completion,
                                    const QString &checker, const QDate &checked, PerformanceNode *saved) {
    db::GuardedWrite guard;
    return writeOnContract(db, contract, ContractAction::CheckCompletion, db::Lock::Share, [&](const HeldContract &held) {
        // Holding one of the two rights is enough, since the check can be started from the
        // register list or from the in-tray.
        const core::Acting acting = actWithAnyOf(db, user, {kRegisterRight, kCountersignRight});
        if (!acting)
            return *acting.refusal;
        // A post on the contract's countersign path settles the matter; the department is looked
        // at only for other users. It is taken from the held contract, not from the image the
        // window passed in.
        if (!countersignPasses(db, acting.actor, contract.value(QStringLiteral("合同编号"))))
            if (auto refusal = core::reachRefusal(db, acting.actor, held.stored.value(QStringLiteral("对应部门")).toString(),
                                                  kEveryDepartmentRight))
                return *refusal;
        return onMilestone(db, contract, milestone, saved, [&] {
            db.exec(QStringLiteral("UPDATE 合同履行计划表 SET 完成情况 = ?, 检查人 = ?, 检查日期 = ? WHERE ID = ?"),
                    {completion, checker, db::orNull(checked), milestone.key()});
        });
    });
}

}  // namespace contracts
