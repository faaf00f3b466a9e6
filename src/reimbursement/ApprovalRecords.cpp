#include "reimbursement/ApprovalRecords.h"

#include "core/VoucherReversal.h"
#include "funds/FundTables.h"
#include "core/PostHolders.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormStates.h"

#include <optional>

namespace reimbursement {

QString stepHeldByUser(const db::Db &db, const QString &step) {
    return core::heldByUser(db, step + QStringLiteral(".岗位代号"), step + QStringLiteral(".部门代号"));
}

namespace {

struct PendingRow {
    qint64 formId = 0;
    int step = 0;
};

// The row and its form; empty when the row is gone. The form is then held
// for the decision (holdForm), against a second one.
std::optional<PendingRow> lockPendingRow(const db::Db &db, qint64 rowId) {
    const auto rows = db.rows(QStringLiteral("SELECT 报销单ID, 审批环节序号 FROM 报销单审批 WHERE ID = ?"), {rowId});
    if (rows.empty())
        return std::nullopt;
    return PendingRow{rows[0].value(0).toLongLong(), rows[0].value(1).toInt()};
}

const QString kStepNotHeldMark = QStringLiteral("step-not-held");

// Marks the row decided while it is still pending and its post is the
// deciding user's.
bool decideRow(const db::Db &db, const StepDecision &d, const QString &opinion, bool agreed) {
    return db.execAffected(QStringLiteral("UPDATE 报销单审批 SET 审批意见 = ?, 同意 = ?, 审批日期 = %1, 审批人 = ?, "
                                          "updatedate = %1, CzyDH = ? WHERE ID = ? AND 审批日期 IS NULL AND %2")
                               .arg(db.dialect().now(), stepHeldByUser(db, QStringLiteral("报销单审批"))),
                           {opinion, agreed ? 1 : 0, core::employeeName(db, d.userId), d.userId, d.rowId, d.userId}) == 1;
}

// Why the row cannot be decided by the user now: decided meanwhile, or its
// post is not his; nothing when it can.
std::optional<db::WriteResult> undecidable(const db::Db &db, const StepDecision &d) {
    const auto r = db.rows(QStringLiteral("SELECT a.审批日期, CASE WHEN %1 THEN 1 ELSE 0 END FROM 报销单审批 a WHERE a.ID = ?")
                               .arg(stepHeldByUser(db, QStringLiteral("a"))),
                           {d.userId, d.rowId});
    if (r.empty())
        return db::WriteResult::gone();
    if (!r[0].isNull(0))
        return db::WriteResult::changedMeanwhile();
    if (r[0].value(1).toInt() != 1)
        return stepNotHeld(db, d.rowId, QStringLiteral("审批"));
    return std::nullopt;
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

db::WriteResult stepNotHeld(const db::Db &db, qint64 rowId, const QString &what) {
    const auto r = db.rows(QStringLiteral("SELECT f.报销单编号, a.部门代号, a.岗位代号 FROM 报销单审批 a "
                                          "INNER JOIN 报销单表 f ON f.报销单ID = a.报销单ID WHERE a.ID = ?"),
                           {rowId});
    const QString step =
        r.empty() ? QStringLiteral("该审批环节")
                  : QStringLiteral("报销单“%1”的审批环节（%2）")
                        .arg(r[0].value(0).toString(),
                             core::deptAndPostNames(db, r[0].value(1).toString(), r[0].value(2).toString()));
    db::WriteResult refusal = db::WriteResult::refused(
        step + QStringLiteral("的岗位现在不由您担任，不能%1。\n待审报销单将重新读取。").arg(what));
    refusal.value = kStepNotHeldMark;
    return refusal;
}

bool isStepNotHeld(const db::WriteResult &r) {
    return r.kind == db::WriteResult::Kind::Refused && r.value.toString() == kStepNotHeldMark;
}

db::WriteResult approveStep(const db::Db &db, const StepDecision &decision, const BalanceGuard &guard) {
    // The first review's balance check is part of agreeing, not a choice of
    // the caller: a caller that brings none decides nothing.
    if (!guard)
        return db::WriteResult::refused(kNoBalanceGuardMessage);
    db::Transaction tx(db);
    const std::optional<PendingRow> row = lockPendingRow(db, decision.rowId);
    if (!row)
        return db::WriteResult::gone();
    if (const HeldForm held = holdForm(db, row->formId, FormAction::Decide); !held)
        return *held.refusal;
    // Asked before the balances, so that a user who lost the post is not
    // shown the form's balance messages.
    if (auto refusal = undecidable(db, decision))
        return *refusal;
    if (row->step == 0 && !guard(db, row->formId))
        return db::WriteResult::refused(kBalanceShortMessage);
    const QString opinion = decision.opinion.trimmed().isEmpty() ? QStringLiteral("同意") : decision.opinion;
    if (!decideRow(db, decision, opinion, true))
        return undecidable(db, decision).value_or(db::WriteResult::changedMeanwhile());
    if (!openNextStep(db, *row, decision.userId) && !endRoute(db, row->formId, true, decision.userId))
        return db::WriteResult::changedMeanwhile();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult rejectStep(const db::Db &db, const StepDecision &decision) {
    db::GuardedWrite guard;
    const QString opinion = decision.opinion.trimmed();
    if (opinion.isEmpty())
        return db::WriteResult::refused(kOpinionRequiredMessage);
    db::Transaction tx(db);
    const std::optional<PendingRow> row = lockPendingRow(db, decision.rowId);
    if (!row)
        return db::WriteResult::gone();
    if (const HeldForm held = holdForm(db, row->formId, FormAction::Decide); !held)
        return *held.refusal;
    if (!decideRow(db, decision, opinion, false))
        return undecidable(db, decision).value_or(db::WriteResult::changedMeanwhile());
    const auto form =
        db.rows(QStringLiteral("SELECT 报销单编号, 报销单来源 FROM 报销单表 WHERE 报销单ID = ?"), {row->formId});
    if (form[0].value(1).toString() == kContractPaymentSource) {
        voidContractPaymentRecord(db, form[0].value(0).toString(), funds::serverNow(db), core::employeeName(db, decision.userId),
                                  QStringLiteral("审批不同意"));
        core::ReverseContractPayments(db, form[0].value(0).toString());
    }
    if (!endRoute(db, row->formId, false, decision.userId))
        return db::WriteResult::changedMeanwhile();
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace reimbursement
