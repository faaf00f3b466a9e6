#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/FormData.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Whether the fund a form spends still holds its amounts: the check that the
// first review must pass before it agrees, and the balances the approval
// window shows beside the form.
//
// Everything is read from the stored form (its kind, fund, number, date and
// lines, through readFormHeader and readFormLines), never from what a window
// shows. The form's lines are summed per
// subject before they are weighed against the subject's balance, so that two
// lines of one subject cannot each pass on a balance that holds only one of
// them; every line counts, also one whose subject is not a finance subject.
// The used amounts of other forms follow the shared counting rule without
// the forms the cashier returned, and never count the form itself.
namespace reimbursement {

// One subject of the form.
struct SubjectBalance {
    QString code;
    QString text;                  // "code name", or the code flagged as unknown
    bool knownSubject = true;      // the code is a finance subject
    Money formAmount;              // the sum of the form's lines on it
    std::optional<Money> balance;  // none: the fund holds nothing on it (no plan row, receipt or project plan row)
    bool covered() const { return balance && *balance >= formAmount; }
};

enum class BalanceIssue {
    None,
    NoLines,        // the form has no line
    NoStartedPlan,  // school funds: the year has no started annual plan
    NoBalances,     // a kind without balances (quota forms)
};

struct FundBalances {
    BalanceIssue issue = BalanceIssue::None;
    int year = 0;                          // school funds: the plan year
    std::vector<SubjectBalance> subjects;  // in the order of each subject's first line
    // Every subject has a balance that covers it; false with an issue.
    bool allCovered() const;
};

// School funds of a category: per subject of the year's started annual plan,
// carried over + budget − used by forms dated in the year − allocated to
// research projects in the year − quota plans of the year already started.
FundBalances schoolFundBalances(const db::Db &db, const FormHeader &form, int year);
// A special fund: per subject received on it − used, over all years.
FundBalances specialFundBalances(const db::Db &db, const FormHeader &form);
// A research project: per subject of its plan, received + allocated − used,
// over all years.
FundBalances researchFundBalances(const db::Db &db, const FormHeader &form);
// By the form's kind; school funds of `schoolYear`.
FundBalances fundBalances(const db::Db &db, const FormHeader &form, int schoolYear);

// Whether a date's month lies in the fund's months (start month to end
// month, both included; an empty end never ends, an empty start never
// begins late). A fund that does not exist is never open.
bool specialFundOpenOn(const db::Db &db, const QString &fund, const QDate &date);
bool researchProjectOpenOn(const db::Db &db, const QString &project, const QDate &date);

inline const QString kNotThisYearMessage =
    QStringLiteral("您所审批的报销单不是本年度的的报销单，不能审批通过！");
inline const QString kNoLinesMessage = QStringLiteral("报销单没有填写具体的科目，请核对");
QString noPlanMessage(int year);

// The outcome of the first review's check. `message` is what the approver is
// told before the general refusal (empty when only that applies).
struct FirstReviewCheck {
    bool passed = false;
    QString message;
    FundBalances balances;
};

// The first review's check of a form in the current year (the server's),
// which approveStep runs at step 0:
// school funds only of the current year; special funds and research projects
// only in their period; every subject covered. Quota and other kinds fail.
FirstReviewCheck checkFirstReview(const db::Db &db, qint64 formId, int currentYear);

}  // namespace reimbursement
