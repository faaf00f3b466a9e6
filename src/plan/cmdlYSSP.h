#pragma once
#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "platform/db/GuardedWrite.h"

#include <QSqlRecord>

// Data access of department plan approval and of the plan query window: the
// plans, their lines and approval rows, look-ups in the organisation tables,
// and the moves of a plan along its approval path. The moves and the opinion
// go through PlanApproval, as the approval window's do, acting for the user
// the class was made for: a decision is his only on a pending row of his
// department and post.
//
// Readers return the rows (an empty list when nothing matches); database
// failures travel as DbError, which the window shows.
class cmdlYSSP : public plan::PlanDataAccess {
public:
    using PlanDataAccess::PlanDataAccess;

    // Every department plan.
    std::vector<plan::DeptPlan> GetYSJH() const { return plan::allPlans(db_); }
    // A department's plans of the years intStartYear to intEndYear (none when
    // the start lies after the end).
    std::vector<plan::DeptPlan> GetYSJHInfoByDepNumAndYear(int intStartYear, int intEndYear,
                                                          const QString &strDepNum) const {
        return plan::plansOfDepartmentInYears(db_, intStartYear, intEndYear, strDepNum);
    }
    // A plan's lines, each once, named by the plan's own budget system.
    std::vector<plan::DeptPlanLine> GetYSXX(const QString &strNum) const { return plan::planLines(db_, strNum); }
    // A plan's approval rows (every plan's when strNum is empty) by step,
    // each with the name of its post's holder now.
    std::vector<plan::PlanApprovalRow> GetYSJHSPInfo(const QString &strNum = {}) const;
    // The opinion of the plan's row for a department and post ("" when none).
    QString GetYSJHSPByDepNumAndWorkNum(const QString &strNum, const QString &strDepNum,
                                        const QString &strWorkNum) const {
        return plan::approverOpinion(db_, strNum, strDepNum, strWorkNum);
    }
    // Department and post code of every post the general manager (employee
    // "GM-001") holds or held.
    std::vector<QSqlRecord> GetDNumAndWNumByENum() const;
    // The employee number of the post's holder: the current one, else the
    // last ("" when the post never had one).
    QString GetENumByDNumAndWNum(const QString &strDepNum, const QString &strWorkNum) const;

    // Stores the opinion on the user's pending row of the plan at step strNum,
    // the plan named by the handle of the user's in-tray (plan::plansWaitingFor),
    // its approval rows as the caller read them (plan::approvalsOf).
    // "" when stored; otherwise the text to show (kOpinionRowMissing when
    // there is no such row, the refusal or conflict otherwise).
    QString UpdateYSSP(const db::ListHandle<plan::DepartmentPlan> &plan,
                       const db::ListImage<plan::PlanApprovalEntry> &approvals, const QString &strDepNum,
                       const QString &strWorkNum, const QString &strOpinion, int strNum) const;
    // Whether the plan's approval has ended or gone past this post's step.
    bool CheckPassed(const QString &strJHBH, const QString &strDepNum, const QString &strWorkNum) const {
        return plan::approvalPassed(db_, strJHBH, strDepNum, strWorkNum);
    }
    // The user's pending step of the plan (his in-tray's entry, its approval
    // rows as read) refuses / agrees, keeping its opinion.
    db::WriteResult SetUnChecked(const db::ListHandle<plan::DepartmentPlan> &plan,
                                 const db::ListImage<plan::PlanApprovalEntry> &approvals, const QString &strDepNum,
                                 const QString &strWorkNum) const {
        db::GuardedWrite guard;
        return plan::decidePlan(db_, user_, plan, approvals, {strDepNum, strWorkNum}, false);
    }
    db::WriteResult SetChecked(const db::ListHandle<plan::DepartmentPlan> &plan,
                               const db::ListImage<plan::PlanApprovalEntry> &approvals, const QString &strDepNum,
                               const QString &strWorkNum) const {
        db::GuardedWrite guard;
        return plan::decidePlan(db_, user_, plan, approvals, {strDepNum, strWorkNum}, true);
    }

    // The last comparison of two plans, with subject names.
    std::vector<plan::DeptPlanLine> GetJHBJJGInfo() const { return plan::storedComparison(db_); }
};

// Turns a write result of the approval into the text the class's callers
// show ("" for Done).
QString planWriteMessage(const db::WriteResult &r, const QString &plan);
