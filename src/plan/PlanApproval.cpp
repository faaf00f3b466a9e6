#include "plan/PlanApproval.h"

#include "core/PostHolders.h"
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanStates.h"
#include "plan/DeptPlanWrites.h"
#include "platform/db/GuardedWrite.h"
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

void addPendingRow(const db::Db &db, const QVariant &plan, const PathStep &s, const QString &userId) {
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

RowFilter userRows(const QVariant &plan, const ApproverPost &at, std::optional<int> step, bool pendingOnly) {
    RowFilter f{QStringLiteral("a.计划编码 = ? AND a.部门代号 = ? AND a.岗位代号 = ?"), {plan, at.dept, at.post}};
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

// The step's post is not the user's now: the in-tray's words, then why (the
// post ended or has not started, he has left, the post is another's).
db::WriteResult postNotHeld(const db::Db &db, const QString &plan, const QString &userId, const ApproverPost &at,
                            const QString &what) {
    QString text = QStringLiteral("预算计划“%1”在 %2 的审批环节现在不由您担任，不能%3。")
                       .arg(plan, core::deptAndPostNames(db, at.dept, at.post), what);
    if (const std::optional<QString> why = core::standingRefusal(db, userId, at.post, at.dept))
        text += QLatin1Char('\n') + *why + QStringLiteral("。");
    return db::WriteResult::refused(text);
}

// The acting user, and whether he holds the step's post now: held, with
// its department and his assignment to it, until the decision commits
// (core::holdStandingAt), since the step may be at a post other than the
// one he logged in at. The step's post is said first (the in-tray's words,
// then why), as the window always said it; then the right of the post he
// acts at.
core::Acting approverAt(const db::Db &db, const core::ActingUser &user, const QString &plan, const ApproverPost &at,
                        const QString &what) {
    core::Acting acting = core::actAs(db, user, planApprovalRight());
    const bool holds = acting ? core::holdStandingAt(db, acting.actor, at.dept, at.post)
                              : core::standsAt(db, user.employeeId(), at.post, at.dept);
    if (!holds)
        acting.refusal = postNotHeld(db, plan, user.employeeId(), at, what);
    return acting;
}

// Holds the user's approval rows of the plan (his department and post) as
// the window showed them: a decision or an opinion writes those and no
// other approver's, so parallel approvers still decide side by side, but
// an opinion or a decision saved meanwhile on another workstation at his
// post is never written over. Changed meanwhile when one of them reads
// otherwise now, or when the plan has one of his that the window did not
// show.
std::optional<db::WriteResult> holdOwnRows(const db::Db &db, const db::ListHandle<DepartmentPlan> &plan,
                                           const db::ListImage<PlanApprovalEntry> &approvals, const ApproverPost &at) {
    const QString which = whichPlan(plan.key().toString());
    if (db::comparedText(approvals.parentValue()) != db::comparedText(plan.key()))
        return db::notUnderRecord(which);
    int held = 0;
    for (const db::Image<PlanApprovalEntry> &row : approvals.rows()) {
        if (row.value(QStringLiteral("部门代号")).toString() != at.dept ||
            row.value(QStringLiteral("岗位代号")).toString() != at.post)
            continue;
        if (const db::HoldOutcome h = db::holdAsRead(db, row, db::Lock::Update, which); !h)
            return h.refusal->kind == db::WriteResult::Kind::Gone ? db::WriteResult::changedMeanwhile(which) : *h.refusal;
        ++held;
    }
    if (countRows(db, userRows(plan.key(), at, std::nullopt, false)) != held)
        return db::WriteResult::changedMeanwhile(which);
    return std::nullopt;
}

// Ends the approval of a plan still under way.
bool endApproval(const db::Db &db, const QVariant &plan, bool approved, const QString &userId) {
    return db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审核状态 = ?, 审核通过 = ?, 审核完成日期 = %1, updatedate = %1, "
                                          "CzyDH = ? WHERE 计划编号 = ? AND 审核状态 = ?")
                               .arg(db.dialect().now()),
                           {approved ? kPlanApproved : kPlanRefused, approved ? 1 : 0, userId, plan, kPlanInApproval}) == 1;
}

// Sequential: after an agreement the next step's row, or the plan's end.
bool moveOn(const db::Db &db, const QVariant &plan, const LockedPlan &p, const QString &userId) {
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
bool endWhenAllDecided(const db::Db &db, const QVariant &plan, const QString &userId) {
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

// The step as it is checked and written: its codes without blanks.
ApproverPost trimmed(const ApproverPost &at) { return {door::code(at.dept), door::code(at.post)}; }

}  // namespace

const core::Right &planApprovalRight() {
    static const core::Right right{QStringLiteral("frm预算计划审批"), QStringLiteral("预算计划审批"), false};
    return right;
}

db::WriteResult submitPlan(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, planMakingRight());
    if (!acting)
        return *acting.refusal;
    const HeldPlan held = holdPlanFor(db, plan, PlanAction::Submit, db::Lock::Update);
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return db::WriteResult::refused(kSystemIncomplete);
    const QString dept = held.stored.value(QStringLiteral("部门代号")).toString();
    if (!mayKeepPlansOf(db, acting.actor, dept))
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
    const QString maker = acting.actor.employeeId;
    for (const PathStep &s : steps)
        addPendingRow(db, plan.key(), s, maker);
    const int changed = db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审核状态 = ?, 审批环节序号 = ?, updatedate = %1, "
                                                       "CzyDH = ? WHERE 计划编号 = ? AND 审核状态 = ?")
                                            .arg(db.dialect().now()),
                                        {kPlanInApproval, steps.front().step, maker, plan.key(), kPlanNotSubmitted});
    if (changed != 1)
        return db::WriteResult::changedMeanwhile(whichPlan(plan.key().toString()));
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult decidePlan(const db::Db &db, const core::ActingUser &user, const db::ListHandle<DepartmentPlan> &plan,
                           const db::ListImage<PlanApprovalEntry> &approvals, const ApproverPost &givenAt, bool agree,
                           const std::optional<QString> &opinion) {
    db::GuardedWrite guard;
    const ApproverPost at = trimmed(givenAt);
    const QString number = plan.key().toString();
    db::Transaction tx(db);
    const core::Acting who = approverAt(db, user, number, at, QStringLiteral("审批"));
    if (who.refusal)
        return *who.refusal;
    const HeldPlan held = holdPlanFor(db, plan, PlanAction::Decide, db::Lock::Update);
    if (!held)
        return *held.refusal;
    if (const auto refusal = holdOwnRows(db, plan, approvals, at))
        return *refusal;
    const QString userId = who.actor.employeeId;
    const LockedPlan p = lockedPlan(db, held.stored);
    const RowFilter mine = userRows(plan.key(), at, p.parallel ? std::nullopt : std::optional<int>(p.step), true);
    if (countRows(db, mine) == 0)
        return db::WriteResult::changedMeanwhile(whichPlan(number));
    const int stamped = db.execAffected(
        QStringLiteral("UPDATE 预算计划审批 SET 是否通过 = ?, 审批记录 = COALESCE(?, 审批记录), 审核日期 = %1, "
                       "updatedate = %1, czydh = ? WHERE ID IN (SELECT a.ID FROM 预算计划审批 a WHERE %2 AND %3)")
            .arg(db.dialect().now(), mine.where, heldByUser(db, QStringLiteral("a"))),
        QVariantList{agree ? 1 : 0, opinion ? QVariant(*opinion) : QVariant(QMetaType(QMetaType::QString)), userId} +
            mine.values + QVariantList{userId});
    if (stamped == 0)
        return postNotHeld(db, number, userId, at, QStringLiteral("审批"));
    bool ended = true;
    if (p.parallel)
        ended = endWhenAllDecided(db, plan.key(), userId);
    else if (agree)
        ended = moveOn(db, plan.key(), p, userId);
    else
        ended = endApproval(db, plan.key(), false, userId);
    if (!ended)
        return db::WriteResult::changedMeanwhile(whichPlan(number));
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult savePlanOpinion(const db::Db &db, const core::ActingUser &user,
                                const db::ListHandle<DepartmentPlan> &plan,
                                const db::ListImage<PlanApprovalEntry> &approvals, const ApproverPost &givenAt,
                                const QString &opinion, std::optional<int> step,
                                std::optional<PlanApprovals> *savedRows) {
    db::GuardedWrite guard;
    const ApproverPost at = trimmed(givenAt);
    const QString number = plan.key().toString();
    db::Transaction tx(db);
    const core::Acting who = approverAt(db, user, number, at, QStringLiteral("保存审批意见"));
    if (who.refusal)
        return *who.refusal;
    const HeldPlan held = holdPlanFor(db, plan, PlanAction::SaveOpinion, db::Lock::Share);
    if (!held)
        return *held.refusal;
    if (const auto refusal = holdOwnRows(db, plan, approvals, at))
        return *refusal;
    const QString userId = who.actor.employeeId;
    if (countRows(db, userRows(plan.key(), at, step, false)) == 0)
        return db::WriteResult::refused(kOpinionRowMissing);
    const RowFilter pending = userRows(plan.key(), at, step, true);
    const int saved = db.execAffected(
        QStringLiteral("UPDATE 预算计划审批 SET 审批记录 = ?, updatedate = %1, czydh = ? "
                       "WHERE ID IN (SELECT a.ID FROM 预算计划审批 a WHERE %2 AND %3)")
            .arg(db.dialect().now(), pending.where, heldByUser(db, QStringLiteral("a"))),
        QVariantList{opinion, userId} + pending.values + QVariantList{userId});
    if (saved == 0)
        return db::WriteResult::changedMeanwhile(whichPlan(number));  // decided meanwhile
    if (savedRows)
        *savedRows = approvalsOf(db, number);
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
