#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"

#include <QString>
#include <vector>

// Submitting a reimbursement form: its stored lines are checked against
// their receipts (a quota form also against what is left of the quota), and
// its approval route is frozen into 报销审批路径: the first review of the
// kind of fund as step 0, then the configured steps of the fund numbered
// 1 … n in their 序 order. The first step gets the form's first pending
// 报销单审批 row and the form its 报批日期, all in one transaction and only
// while the form is still unsubmitted and not voided.
namespace reimbursement {

// One step of a frozen route.
struct FrozenStep {
    int number = 0;  // 审批环节序号: 0 for the first review
    QString departmentCode;
    QString postCode;
    bool operator==(const FrozenStep &) const = default;
};

// An amount as plain number text, without trailing zeros: 1234.5, 600, -3.25.
QString plainNumber(Money m);

// Submits the form of the maker's list, the acting user being its maker.
// Refused (nothing written) with the message for the user:
// - a user who may not act now with the entry window's right (core::actAs);
// - a form without lines;
// - a quota form whose amount is 0 or below, or above the quota left to the
//   form's maker (the message names the plan and the remainder);
// - a line whose receipts do not add up to its amount (for quota forms: add
//   up to less), the refusal's `value` then holds the line's index (0 for
//   the first line) so that the window can make it the active line;
// - a managed-fund form (contract payment makes them): a fund without
//   approvers, or an approver who holds no post now; its route is the
//   fund's approvers as steps 1 … n, without a first review;
// - no first review for the fund ("未找到初审环节，暂时无法提交"); a
//   school-funds category whose first-review department is empty routes
//   without step 0, as quota forms do;
// - no configured step; for school funds none or several live templates of
//   the category whose band takes the largest line (the message names them);
// - a step without department or post (the message names the step);
// - a step whose post has no holder now, or is not in the step's department
//   (the message names the step): nobody could decide it;
// - a form that is not the user's (报销人 is another employee), or of a
//   department where he holds no post now.
// Gone when the form does not exist; ChangedMeanwhile when it was submitted
// or voided meanwhile. Done carries the number of steps frozen.
db::WriteResult submitForm(const db::Db &db, const core::ActingUser &user, const db::ListHandle<FormRecord> &form);
// The same for the form as its maker's window showed it: ChangedMeanwhile
// also when its header, or a line it showed, is no longer as shown.
db::WriteResult submitForm(const db::Db &db, const core::ActingUser &user, const ShownForm &form);

// The route a form of this kind and fund would be frozen with now, with
// `largestLine` choosing the school-funds template; step 0 first. Reads only;
// refused as submitForm for the route's own reasons (whether its posts have
// holders now is submitForm's check).
struct RoutePlan {
    db::WriteResult result;  // Done when the route is complete
    std::vector<FrozenStep> steps;
};
// `kind` is the form's 报销单类别 word (ledger::kindWord).
RoutePlan planRoute(const db::Db &db, const QString &kind, const QString &fundCode, Money largestLine);

}  // namespace reimbursement
