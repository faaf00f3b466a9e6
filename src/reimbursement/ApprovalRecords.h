#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The travel of a submitted form along its frozen route (报销审批路径),
// recorded in 报销单审批: one row per step reached, pending while its
// 审批日期 is empty. Written once here for every window that decides a step.
//
// Each decision runs in one transaction with everything that follows from
// it, and marks its row only while the row is still pending and its post is
// held by the deciding user: of two workstations deciding the same row at
// once, the second is told that it changed meanwhile and writes nothing; a
// user whose post was given to someone else after he read his in-tray is
// refused.
namespace reimbursement {

struct InTrayItem;

// The menu item of the approval window, whose right every decision and
// saved opinion needs.
inline const core::Right kApprovalRight{QStringLiteral("Frm报销审批处理"), QStringLiteral("报销审批处理")};

// A step of a form's approval (报销单审批) as the approval window read it:
// the window shows the opinion stored on it, so a saved opinion and a
// decision take the step's image and compare it, and an opinion another
// workstation saved meanwhile is never written over.
class StepRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(StepRecord)
    friend std::vector<InTrayItem> loadInTray(const db::Db &db, const QString &userId);
    friend std::optional<db::Image<StepRecord>> readStep(const db::Db &db, qint64 stepId);
};

// The step as stored now, for the window that shows its opinion; nothing
// when it is gone.
std::optional<db::Image<StepRecord>> readStep(const db::Db &db, qint64 stepId);
// The opinion the step's image holds (empty when none).
QString opinionOf(const db::Image<StepRecord> &step);

// The condition that the user holds the post of a step now
// (core::heldByUser: the post in force, standing in the step's
// department, names him as its holder). The in-tray lists, and a decision or
// a saved opinion writes, only the steps it takes. `step` is the alias (or
// name) of 报销单审批 in the caller's statement; the condition binds the
// user's 工号.
QString stepHeldByUser(const db::Db &db, const QString &step);

// The refusal of a write on a step whose post the user no longer holds (the
// message names the form and the step, and why: the post ended or has not
// started, he has left, it is another's); the window then reads its in-tray
// again. `what` is the act refused ("审批", "保存审批意见").
db::WriteResult stepNotHeld(const db::Db &db, qint64 rowId, const QString &userId, const QString &what);
bool isStepNotHeld(const db::WriteResult &r);

// A decision of the acting user (stored as CzyDH, his archived name as
// 审批人) on a pending step of his in-tray.
struct StepDecision {
    db::Image<StepRecord> step;
    QString opinion;
};

inline const QString kBalanceShortMessage = QStringLiteral("报销经费余额不足，无法报销");
inline const QString kOpinionRequiredMessage = QStringLiteral("审批意见不能为空！");

struct FirstReviewCheck;

// Agrees to the pending row, as the acting user with the approval window's
// right (refused when he may not act now): it is marked agreed (an opinion of blanks only
// is stored as "同意"), then the route's next step (the smallest step number
// greater than this one) gets a new pending row, or, when there is none, the
// form is approved (审批通过 = 1, 审批日期 set). Gone when the row does not
// exist; ChangedMeanwhile when it was decided or its opinion saved
// meanwhile (it no longer reads as the window read it); stepNotHeld when
// the user does not hold the step's post now. At the first review (step 0)
// the form must pass checkFirstReview in the server's current year, run
// here inside the transaction whoever calls: Refused with
// kBalanceShortMessage otherwise, the check's outcome kept in *firstReview
// (when given) for the caller's messages.
db::WriteResult approveStep(const db::Db &db, const core::ActingUser &user, const StepDecision &decision,
                            FirstReviewCheck *firstReview = nullptr);

// Rejects the form at its pending row: the row is marked not agreed with the
// trimmed opinion (refused with kOpinionRequiredMessage when it is blank),
// the contract payments booked under a contract-payment form's number are
// undone, and the form gets 审批通过 = 0 and 审批日期 set. No row is opened
// for the remaining steps. Gone, ChangedMeanwhile and stepNotHeld as for
// approveStep.
db::WriteResult rejectStep(const db::Db &db, const core::ActingUser &user, const StepDecision &decision);

inline const QString kOpinionMissingMessage = QStringLiteral("请输入审批意见！");

// Stores the trimmed opinion on the step the window read (`step`), of the
// acting user's in-tray, while it is still pending and as read (Refused
// with kOpinionMissingMessage when it is blank, and when the user may not
// act now with the approval window's right; stepNotHeld when he does not
// hold the step's post now; ChangedMeanwhile when the step was decided, or
// its opinion saved, meanwhile: neither is written over; Gone when the step
// does not exist).
// `saved`, when given, receives the step as this save stored it, read
// inside the save before it committed.
db::WriteResult saveOpinion(const db::Db &db, const core::ActingUser &user, const db::Image<StepRecord> &step,
                            const QString &opinion,
                            std::optional<db::Image<StepRecord>> *saved = nullptr);

}  // namespace reimbursement
