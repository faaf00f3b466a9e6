#include "reimbursement/ApprovalRecords.h"

#include "core/Connection.h"
#include "core/VoucherReversal.h"
#include "funds/FundTables.h"
#include "core/PostHolders.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormStates.h"
#include "core/ActingUser.h"

#include <optional>

namespace reimbursement {

QString stepHeldByUser(const db::Db &db, const QString &step) {
    return core::heldByUser(db, step + QStringLiteral(".岗位代号"), step + QStringLiteral(".部门代号"));
}

const db::RecordShape &StepRecord::shape() {
    static const db::RecordShape s = db::RecordShape::wholeRow(QStringLiteral("报销单审批"), QStringLiteral("ID"));
    return s;
}

std::optional<db::Image<StepRecord>> readStep(const db::Db &db, qint64 stepId) {
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 报销单审批 WHERE ID = ?").arg(StepRecord::shape().selectList()),
                              {stepId});
    if (rows.empty())
        return std::nullopt;
    return StepRecord::imageOf(rows.front());
}

QString opinionOf(const db::Image<StepRecord> &step) { return step.value(QStringLiteral("审批意见")).toString(); }

namespace {

// The pending row of a decision and its form, held for the decision
// (holdForm: one decision on a form at a time, and only while it is under
// review), the row as the window read it (an opinion saved or a decision
// made meanwhile is changed meanwhile); the form's number and source as
// held; the row as stored when it was compared.
struct PendingRow {
    std::optional<db::WriteResult> refusal;
    qint64 id = 0;
    qint64 formId = 0;
    int step = 0;
    QString number, source;
    std::optional<db::Held> form;  // the form the row is under, held
    QSqlRecord stored;             // the row, compared with the window's and locked
};
PendingRow holdPendingRow(const db::Db &db, const db::Image<StepRecord> &step) {
    PendingRow out;
    const auto rows =
        db.rows(QStringLiteral("SELECT ID, 报销单ID, 审批环节序号 FROM 报销单审批 WHERE ID = ?"), {step.key()});
    if (rows.empty()) {
        out.refusal = db::WriteResult::gone();
        return out;
    }
    out.id = rows[0].value(0).toLongLong();
    out.formId = rows[0].value(1).toLongLong();
    out.step = rows[0].value(2).toInt();
    const HeldForm held = holdFormOfRow(db, rows[0], FormAction::Decide);
    if (!held) {
        out.refusal = held.refusal;
        return out;
    }
    out.number = held.stored.value(QStringLiteral("报销单编号")).toString();
    out.source = held.stored.value(QStringLiteral("报销单来源")).toString();
    out.form = held.held;
    db::HoldOutcome row = db::holdAsRead(db, step, db::Lock::Update);
    if (!row)
        out.refusal = row.refusal;
    out.stored = std::move(row.stored);
    return out;
}

const QString kStepNotHeldMark = QStringLiteral("step-not-held");

// Marks the row decided while it is still pending and its post is the
// deciding user's.
bool decideRow(const db::Db &db, qint64 rowId, const core::Actor &actor, const QString &opinion, bool agreed) {
    return db.execAffected(QStringLiteral("UPDATE 报销单审批 SET 审批意见 = ?, 同意 = ?, 审批日期 = %1, 审批人 = ?, "
                                          "updatedate = %1, CzyDH = ? WHERE ID = ? AND 审批日期 IS NULL AND %2")
                               .arg(db.dialect().now(), stepHeldByUser(db, QStringLiteral("报销单审批"))),
                           {opinion, agreed ? 1 : 0, actor.name, actor.employeeId, rowId, actor.employeeId}) == 1;
}

// Why the row cannot be decided by the user now: decided meanwhile, or its
// post is not his; nothing when it can, its post then held with its
// department and his assignment to it until the decision commits (the step
// may be at a post other than the one he logged in at). `decided`, `dept`
// and `post` are from the row as stored: 审批日期 given, 部门代号, 岗位代号.
std::optional<db::WriteResult> undecidableAt(const db::Db &db, qint64 rowId, const core::Actor &actor,
                                             const QString &what, bool decided, const QString &dept,
                                             const QString &post) {
    if (decided)
        return db::WriteResult::changedMeanwhile();
    if (!core::holdStandingAt(db, actor, dept, post))
        return stepNotHeld(db, rowId, actor.employeeId, what);
    return std::nullopt;
}

// The same for the pending row as its hold compared and locked it: the
// stored row answers, no read again.
std::optional<db::WriteResult> undecidable(const db::Db &db, const PendingRow &row, const core::Actor &actor,
                                           const QString &what) {
    return undecidableAt(db, row.id, actor, what, !row.stored.isNull(QStringLiteral("审批日期")),
                         row.stored.value(QStringLiteral("部门代号")).toString(),
                         row.stored.value(QStringLiteral("岗位代号")).toString());
}

// The same after the row's update found it otherwise: read as stored now.
std::optional<db::WriteResult> undecidable(const db::Db &db, qint64 rowId, const core::Actor &actor,
                                           const QString &what) {
    const auto r = db.rows(QStringLiteral("SELECT 审批日期, 部门代号, 岗位代号 FROM 报销单审批 WHERE ID = ?"), {rowId});
    if (r.empty())
        return db::WriteResult::gone();
    return undecidableAt(db, rowId, actor, what, !r[0].isNull(0), r[0].value(1).toString(), r[0].value(2).toString());
}

// Runs a decision (or a saved opinion) as the user, with the approval
// window's right, once the step is there as the window read it and its form
// held for the decision.
template <class Decide>
db::WriteResult decideInTransaction(const db::Db &db, const core::ActingUser &user, const db::Image<StepRecord> &step,
                                    Decide decide) {
    return core::writeActing(db, user, kApprovalRight, [&](const core::Actor &actor) {
        const PendingRow row = holdPendingRow(db, step);
        if (row.refusal)
            return *row.refusal;
        return decide(actor, row);
    });
}

// Ends the route of a form under review.
bool endRoute(const db::Db &db, qint64 formId, bool approved, const QString &userId) {
    return db.execAffected(QStringLiteral("UPDATE 报销单表 SET 审批通过 = ?, 审批日期 = %1, updatedate = %1, CzyDH = ? "
                                          "WHERE 报销单ID = ? AND 报批日期 IS NOT NULL AND 审批日期 IS NULL")
                               .arg(db.dialect().now()),
                           {approved ? 1 : 0, userId, formId}) == 1;
}

// Opens the step after `step` and tells whether there was one. The next step
// is found by number, so gaps in the route's numbering do not matter.
bool openNextStep(const db::Db &db, const PendingRow &r, const QString &userId) {
    const auto next = db.rows(QStringLiteral("SELECT 部门代号, 岗位代号, 审批环节序号 FROM 报销审批路径 "
                                             "WHERE 报销单ID = ? AND 审批环节序号 > ? ORDER BY 审批环节序号"),
                              {r.formId, r.step});
    if (next.empty())
        return false;
    db.exec(QStringLiteral("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 同意, CzyDH, updatedate) "
                           "VALUES (?, ?, ?, ?, 0, ?, %1)")
                .arg(db.dialect().now()),
            {r.formId, next[0].value(0), next[0].value(1), next[0].value(2), userId});
    return true;
}

}  // namespace

db::WriteResult stepNotHeld(const db::Db &db, qint64 rowId, const QString &userId, const QString &what) {
    const auto r = db.rows(QStringLiteral("SELECT f.报销单编号, a.部门代号, a.岗位代号 FROM 报销单审批 a "
                                          "INNER JOIN 报销单表 f ON f.报销单ID = a.报销单ID WHERE a.ID = ?"),
                           {rowId});
    QString step = QStringLiteral("该审批环节");
    QString why;
    if (!r.empty()) {
        const QString dept = r[0].value(1).toString(), post = r[0].value(2).toString();
        step = QStringLiteral("报销单“%1”的审批环节（%2）").arg(r[0].value(0).toString(), core::deptAndPostNames(db, dept, post));
        // Which it is: the post ended or has not started, he has left, it
        // is another's now (the standing's own words, without their "may
        // not act" and what to do, which this refusal says itself).
        if (const auto standing = core::standingRefusal(db, userId, post, dept)) {
            why = *standing;
            if (const qsizetype notActing = why.lastIndexOf(QStringLiteral("，不能")); notActing > 0 && why.indexOf(QStringLiteral("办理"), notActing) > 0)
                why.truncate(notActing);
            why.prepend(QStringLiteral("："));
        }
    }
    db::WriteResult refusal = db::WriteResult::refused(
        step + QStringLiteral("的岗位现在不由您担任%1，不能%2。\n待审报销单将重新读取。").arg(why, what));
    refusal.value = kStepNotHeldMark;
    return refusal;
}

bool isStepNotHeld(const db::WriteResult &r) {
    return r.kind == db::WriteResult::Kind::Refused && r.value.toString() == kStepNotHeldMark;
}

db::WriteResult approveStep(const db::Db &db, const core::ActingUser &user, const StepDecision &decision,
                            FirstReviewCheck *firstReview) {
    db::GuardedWrite guarded;
    return decideInTransaction(db, user, decision.step, [&](const core::Actor &actor, const PendingRow &row) {
        // Asked before the balances, so that a user who lost the post is
        // not shown the form's balance messages.
        const QString what = QStringLiteral("审批");
        if (auto refusal = undecidable(db, row, actor, what))
            return *refusal;
        // The first review's balance check is part of agreeing, never the
        // caller's choice: it reads the stored form in this transaction.
        if (row.step == 0) {
            FirstReviewCheck check = checkFirstReview(db, row.formId, core::serverDate(db).year());
            const bool passed = check.passed;
            if (firstReview)
                *firstReview = std::move(check);
            if (!passed)
                return db::WriteResult::refused(kBalanceShortMessage);
        }
        const QString opinion = decision.opinion.trimmed().isEmpty() ? QStringLiteral("同意") : decision.opinion;
        if (!decideRow(db, row.id, actor, opinion, true))
            return undecidable(db, row.id, actor, what).value_or(db::WriteResult::changedMeanwhile());
        if (!openNextStep(db, row, actor.employeeId) && !endRoute(db, row.formId, true, actor.employeeId))
            return db::WriteResult::changedMeanwhile();
        return db::WriteResult::done();
    });
}

db::WriteResult rejectStep(const db::Db &db, const core::ActingUser &user, const StepDecision &decision) {
    db::GuardedWrite guarded;
    const QString opinion = decision.opinion.trimmed();
    if (opinion.isEmpty())
        return db::WriteResult::refused(kOpinionRequiredMessage);
    return decideInTransaction(db, user, decision.step, [&](const core::Actor &actor, const PendingRow &row) {
        if (auto refusal = undecidable(db, row, actor, QStringLiteral("审批")))
            return *refusal;
        if (!decideRow(db, row.id, actor, opinion, false))
            return undecidable(db, row.id, actor, QStringLiteral("审批")).value_or(db::WriteResult::changedMeanwhile());
        if (!endRoute(db, row.formId, false, actor.employeeId))
            return db::WriteResult::changedMeanwhile();
        // Undone once the form has ended rejected: the helpers undo only
        // what a form that ended unpaid booked.
        if (row.source == kContractPaymentSource) {
            voidContractPaymentRecord(db, *row.form, actor, funds::serverNow(db), QStringLiteral("审批不同意"));
            core::ReverseContractPayments(db, *row.form);
        }
        return db::WriteResult::done();
    });
}

db::WriteResult saveOpinion(const db::Db &db, const core::ActingUser &user, const db::Image<StepRecord> &step,
                            const QString &opinion, std::optional<db::Image<StepRecord>> *saved) {
    db::GuardedWrite guarded;
    const QString trimmed = opinion.trimmed();
    if (trimmed.isEmpty())
        return db::WriteResult::refused(kOpinionMissingMessage);
    return decideInTransaction(db, user, step, [&](const core::Actor &actor, const PendingRow &row) {
        const QString what = QStringLiteral("保存审批意见");
        if (auto refusal = undecidable(db, row, actor, what))
            return *refusal;
        if (db.execAffected(QStringLiteral("UPDATE 报销单审批 SET 审批意见 = ?, updatedate = %1, CzyDH = ? "
                                           "WHERE ID = ? AND 审批日期 IS NULL AND %2")
                                .arg(db.dialect().now(), stepHeldByUser(db, QStringLiteral("报销单审批"))),
                            {trimmed, actor.employeeId, row.id, actor.employeeId}) != 1)
            return undecidable(db, row.id, actor, what).value_or(db::WriteResult::changedMeanwhile());
        if (saved)
            *saved = readStep(db, row.id);
        return db::WriteResult::done();
    });
}

}  // namespace reimbursement
