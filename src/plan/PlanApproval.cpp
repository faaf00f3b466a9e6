#include "plan/PlanApproval.h"

#include "core/PostHolders.h"
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanStates.h"
#include "plan/DeptPlanWrites.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

#include <vector>

namespace plan {

namespace {

// The plan as a write reads it: held by holdPlanFor, with its budget system
// held shared for as long as the write reads the system's path.
struct LockedPlan {
    int step = 0;
    bool parallel = false;
    QVariant systemId;  // 预算体系索引.ID; null when the system is gone
    QString dept;       // 部门代号
};

LockedPlan lockedPlan(const db::Db &db, const QSqlRecord &stored) {
    LockedPlan p;
    p.step = stored.value(QStringLiteral("审批环节序号")).toInt();
    p.dept = stored.value(QStringLiteral("部门代号")).toString();
    if (const auto system = systemNumbered(db, stored.value(QStringLiteral("预算体系编号")).toString())) {
        p.systemId = system->id;
        p.parallel = system->parallel;
    }
    return p;
}

struct PathStep {
    int step = 0;
    QString dept;
    QString post;
};

std::vector<PathStep> pathSteps(const db::Db &db, const QVariant &systemId, int after = 0, int limit = -1) {
    std::vector<PathStep> out;
    if (systemId.isNull())
        return out;
    const QString limitText = limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString();
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 环节序号, 部门编号, 岗位编号 FROM 预算审核路径设置 "
                                                      "WHERE 体系ID = ? AND 环节序号 > ? ORDER BY 环节序号, ID") +
                                           limitText,
                                       {systemId, after}))
        out.push_back({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

void addPendingRow(const db::Db &db, const QString &plan, const PathStep &s, const QString &userId) {
    db.exec(QStringLiteral("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号, 是否通过, updatedate, czydh) "
                           "VALUES (?, ?, ?, ?, 0, %1, ?)")
                .arg(db.dialect().now()),
            {plan, s.step, s.dept, s.post, userId});
}

// The condition that the user holds the row's post in the row's department
// now; binds the user's 工号.
QString heldByUser(const db::Db &db, const QString &row) {
    return core::heldByUser(db, row + QStringLiteral(".岗位代号"), row + QStringLiteral(".部门代号"));
}

// The user's rows of the plan that the act may touch: his department and
// post, still pending, at `step` when one is given.
struct RowFilter {
    QString where;
    QVariantList values;
};

RowFilter userRows(const QString &plan, const PlanApprover &who, std::optional<int> step, bool pendingOnly) {
    RowFilter f{QStringLiteral("a.计划编码 = ? AND a.部门代号 = ? AND a.岗位代号 = ?"), {plan, who.dept, who.post}};
    if (pendingOnly)
        f.where += QStringLiteral(" AND a.审核日期 IS NULL");
    if (step) {
        f.where += QStringLiteral(" AND a.环节序号 = ?");
        f.values << *step;
    }
    return f;
}

int countRows(const db::Db &db, const RowFilter &f, const QString &extra = {}, const QVariantList &extraValues = {}) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划审批 a WHERE ") + f.where + extra, f.values + extraValues)
        .toInt();
}

db::WriteResult postNotHeld(const db::Db &db, const QString &plan, const PlanApprover &who, const QString &what) {
    return db::WriteResult::refused(QStringLiteral("预算计划“%1”在 %2 的审批环节现在不由您担任，不能%3。")
                                        .arg(plan, core::deptAndPostNames(db, who.dept, who.post), what));
}

// Ends the approval of a plan still under way.
bool endApproval(const db::Db &db, const QString &plan, bool approved, const QString &userId) {
    return db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审核状态 = ?, 审核通过 = ?, 审核完成日期 = %1, updatedate = %1, "
                                          "CzyDH = ? WHERE 计划编号 = ? AND 审核状态 = ?")
                               .arg(db.dialect().now()),
                           {approved ? kPlanApproved : kPlanRefused, approved ? 1 : 0, userId, plan, kPlanInApproval}) == 1;
}

// Sequential: after an agreement the next step's row, or the plan's end.
bool moveOn(const db::Db &db, const QString &plan, const LockedPlan &p, const QString &userId) {
    const auto next = pathSteps(db, p.systemId, p.step, 1);
    if (next.empty())
        return endApproval(db, plan, true, userId);
    if (db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审批环节序号 = ?, updatedate = %1, CzyDH = ? "
                                       "WHERE 计划编号 = ? AND 审核状态 = ?")
                            .arg(db.dialect().now()),
                        {next[0].step, userId, plan, kPlanInApproval}) != 1)
        return false;
    addPendingRow(db, plan, next[0], userId);
    return true;
}

// Parallel: the decision that leaves no row pending ends the plan.
bool endWhenAllDecided(const db::Db &db, const QString &plan, const QString &userId) {
    const auto counts = db.rows(QStringLiteral("SELECT COUNT(CASE WHEN 审核日期 IS NULL THEN 1 END), "
                                               "COUNT(CASE WHEN 审核日期 IS NOT NULL AND 是否通过 = 0 THEN 1 END) "
                                               "FROM 预算计划审批 WHERE 计划编码 = ?"),
                                {plan});
    if (counts[0].value(0).toInt() > 0)
        return true;
    return endApproval(db, plan, counts[0].value(1).toInt() == 0, userId);
}

// A path whose step nobody could answer is refused as a whole: the plan
// would wait there for ever.
std::optional<QString> unansweredStep(const db::Db &db, const std::vector<PathStep> &steps) {
    for (const PathStep &s : steps)
        if (const auto why = core::unansweredPost(db, s.dept, s.post))
            return QStringLiteral("预算审批路径第%1环节%2，无人审批，不能提交审批！").arg(s.step).arg(why->text());
    return std::nullopt;
}

// The approver as he is checked and written: his codes without blanks.
PlanApprover trimmed(const PlanApprover &who) {
    return {who.userId, door::code(who.dept), door::code(who.post)};
}

}  // namespace

db::WriteResult submitPlan(const db::Db &db, const QString &plan, const QString &userId) {
    db::Transaction tx(db);
    const auto held = holdPlanFor(db, plan, {}, PlanAction::Submit, db::Lock::Update);
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return db::WriteResult::refused(kSystemIncomplete);
    const QString dept = held.stored.value(QStringLiteral("部门代号")).toString();
    if (!mayKeepPlansOf(db, userId, dept))
        return db::WriteResult::refused(notPlanKeeperOf(dept));
    if (held.refusal)
        return *held.refusal;
    // The system stays held until the commit: a path write waits, and then
    // finds the plan in approval.
    const LockedPlan p = lockedPlan(db, held.stored);
    auto steps = pathSteps(db, p.systemId);
    if (steps.empty())
        return db::WriteResult::refused(kSystemIncomplete);
    if (const auto why = unansweredStep(db, steps))
        return db::WriteResult::refused(*why);
    if (!p.parallel)
        steps.resize(1);
    for (const PathStep &s : steps)
        addPendingRow(db, plan, s, userId);
    const int changed = db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审核状态 = ?, 审批环节序号 = ?, updatedate = %1, "
                                                       "CzyDH = ? WHERE 计划编号 = ? AND 审核状态 = ?")
                                            .arg(db.dialect().now()),
                                        {kPlanInApproval, steps.front().step, userId, plan, kPlanNotSubmitted});
    if (changed != 1)
        return db::WriteResult::changedMeanwhile();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult decidePlan(const db::Db &db, const QString &plan, const PlanApprover &givenWho, bool agree,
                           const std::optional<QString> &opinion, const db::RecordImage &asRead) {
    const PlanApprover who = trimmed(givenWho);
    db::Transaction tx(db);
    const auto held = holdPlanFor(db, plan, asRead, PlanAction::Decide, db::Lock::Update);
    if (!held)
        return *held.refusal;
    if (!core::standsAt(db, who.userId, who.post, who.dept))
        return postNotHeld(db, plan, who, QStringLiteral("审批"));
    const LockedPlan p = lockedPlan(db, held.stored);
    const RowFilter mine = userRows(plan, who, p.parallel ? std::nullopt : std::optional<int>(p.step), true);
    if (countRows(db, mine) == 0)
        return db::WriteResult::changedMeanwhile();
    const int stamped = db.execAffected(
        QStringLiteral("UPDATE 预算计划审批 SET 是否通过 = ?, 审批记录 = COALESCE(?, 审批记录), 审核日期 = %1, "
                       "updatedate = %1, czydh = ? WHERE ID IN (SELECT a.ID FROM 预算计划审批 a WHERE %2 AND %3)")
            .arg(db.dialect().now(), mine.where, heldByUser(db, QStringLiteral("a"))),
        QVariantList{agree ? 1 : 0, opinion ? QVariant(*opinion) : QVariant(QMetaType(QMetaType::QString)), who.userId} +
            mine.values + QVariantList{who.userId});
    if (stamped == 0)
        return postNotHeld(db, plan, who, QStringLiteral("审批"));
    bool ended = true;
    if (p.parallel)
        ended = endWhenAllDecided(db, plan, who.userId);
    else if (agree)
        ended = moveOn(db, plan, p, who.userId);
    else
        ended = endApproval(db, plan, false, who.userId);
    if (!ended)
        return db::WriteResult::changedMeanwhile();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult savePlanOpinion(const db::Db &db, const QString &plan, const PlanApprover &givenWho,
                                const QString &opinion, std::optional<int> step, const db::RecordImage &asRead) {
    const PlanApprover who = trimmed(givenWho);
    db::Transaction tx(db);
    const auto held = holdPlanFor(db, plan, asRead, PlanAction::SaveOpinion, db::Lock::Share);
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone && asRead.isNull())
        return db::WriteResult::refused(kOpinionRowMissing);  // named by number: no such plan, so no such row
    if (!held)
        return *held.refusal;
    if (!core::standsAt(db, who.userId, who.post, who.dept))
        return postNotHeld(db, plan, who, QStringLiteral("保存审批意见"));
    if (countRows(db, userRows(plan, who, step, false)) == 0)
        return db::WriteResult::refused(kOpinionRowMissing);
    const RowFilter pending = userRows(plan, who, step, true);
    const int saved = db.execAffected(
        QStringLiteral("UPDATE 预算计划审批 SET 审批记录 = ?, updatedate = %1, czydh = ? "
                       "WHERE ID IN (SELECT a.ID FROM 预算计划审批 a WHERE %2 AND %3)")
            .arg(db.dialect().now(), pending.where, heldByUser(db, QStringLiteral("a"))),
        QVariantList{opinion, who.userId} + pending.values + QVariantList{who.userId});
    if (saved == 0)
        return db::WriteResult::changedMeanwhile();  // decided meanwhile
    tx.commit();
    return db::WriteResult::done();
}

bool approvalPassed(const db::Db &db, const QString &plan, const QString &dept, const QString &post) {
    const auto p = db.rows(QStringLiteral("SELECT p.审核完成日期, p.审批环节序号, i.ID FROM 预算计划 p "
                                          "LEFT JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号 WHERE p.计划编号 = ?"),
                           {plan});
    if (p.empty())
        return false;
    if (!p[0].isNull(0))
        return true;
    const QVariant step = db.scalar(QStringLiteral("SELECT 环节序号 FROM 预算审核路径设置 WHERE 体系ID = ? AND 部门编号 = ? "
                                                   "AND 岗位编号 = ? ORDER BY 环节序号 LIMIT 1"),
                                    {p[0].value(2), dept, post});
    return !step.isNull() && p[0].value(1).toInt() > step.toInt();
}

}  // namespace plan
