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

// The budget execution analyses count with a rule of their own, over a
// form and its lines (报销单明细): a line counts when its form is approved
// with an approval date (审批通过 = 1, 审批日期 set) or still pending
// (审批通过 = 0, 审批日期 empty), is not voided and not returned by the
// cashier (出纳退回 = 0), and the line's 报销类型 is set and neither
// "向公司借款" nor "非预算". A "冲成本" line counts negatively
// (signedLineAmount). The month a line counts in is its form's 报批日期; the
// readers bound it themselves.
struct ExecutionRule {
    // Apportionment forms (报销单类型 "分摊") are left out: the analyses
    // that show one plan's actual amounts agree on this.
    bool leaveOutApportionment = true;
    // Only forms whose payment the cashier confirmed (财务支付确认日期 set).
    bool paidOnly = false;
};

// The rule as " AND ..." over the form table `form` and the line table
// `line` (names or aliases, plain names only, else std::invalid_argument).
// Holds no bound value.
QString executionCondition(const ExecutionRule &rule, const QString &form, const QString &line);
// A line's amount as whole ten-thousandths, negative for a "冲成本" line:
// the term to SUM.
QString signedLineUnits(const QString &line);

// The fund kinds as 报销单表.报销单类别 names them; 经费类别 then holds the
// fund within the kind (category code, 专项编号, 课题编号, 代管编号 or the
// quota plan's 编号).
enum class FundKind { School, Special, Research, Managed, Quota };
QString kindWord(FundKind kind);

}  // namespace ledger
