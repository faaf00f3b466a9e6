#pragma once
#include <QString>

// The reimbursement counting rule: which lines of 报销单明细 count as money
// used on a fund. Every report and check that weighs use against a plan
// takes its condition from here, so the rule is written once.
//
// A line counts when its form (报销单表, joined on 报销单ID)
//   - has been submitted: 报批日期 set, and
//   - is pending or approved: 审批日期 empty, or set with 审批通过 = 1.
// Unsubmitted and rejected forms never count. 作废日期 is not tested by the
// base rule: a form is voided only while unsubmitted, so condition one
// leaves it out already. The date of the form, its payment and its source
// are not part of the rule; readers add their own date bounds.
namespace ledger {

// What a reader leaves out beyond the base rule.
struct CountingRule {
    // Forms the cashier returned (出纳退回日期 set): left out by the funds
    // running report and the quota used amounts; they still count in the
    // fund usage grids.
    bool leaveOutCashierReturned = false;
    // Voided forms (作废日期 set), for readers that test it although the
    // base rule already leaves them out.
    bool leaveOutVoided = false;
};

// The running report's and the quota used amounts' variant.
inline constexpr CountingRule kWithoutCashierReturned{.leaveOutCashierReturned = true};

// The rule as text to append to a WHERE clause: " AND ...", over the form
// table named `form` in the statement (its name or alias; letters, digits
// and '_' only, anything else throws std::invalid_argument). Holds no bound
// value.
QString countedCondition(const CountingRule &rule = {}, const QString &form = QStringLiteral("报销单表"));

// The fund kinds as 报销单表.报销单类别 names them; 经费类别 then holds the
// fund within the kind (category code, 专项编号, 课题编号, 代管编号 or the
// quota plan's 编号).
enum class FundKind { School, Special, Research, Managed, Quota };
QString kindWord(FundKind kind);

}  // namespace ledger
