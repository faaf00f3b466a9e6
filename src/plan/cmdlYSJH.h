#pragma once
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanWrites.h"
#include "plan/PlanApproval.h"
#include "platform/db/GuardedWrite.h"

#include <QSqlRecord>

// Data access of department plans: lists of plans and their lines, the lines
// a new plan takes from its budget system, numbering and creating a plan and
// its lines, and submitting it to its approval path (through PlanApproval).
// Acts for the user it was made for (the acting user the log-in made, whose
// archived number is stamped on what it writes), on the plans of the
// departments his post may keep (plan::mayKeepPlansOf).
//
// Readers return rows (an empty list when nothing matches); writers report
// through db::WriteResult; database failures travel as DbError.
class cmdlYSJH : public plan::PlanDataAccess {
public:
    using PlanDataAccess::PlanDataAccess;

    // Every department plan, or one department's.
    std::vector<plan::DeptPlan> GetYSJHInfoByDepNum(const QString &strDepNum = {}) const {
        return plan::allPlans(db_, strDepNum);
    }
    // A plan's lines (every plan's when strNum is empty) in 序 order, with
    // subject names from 财务科目 and the plan's 预算类型: only those of
    // departments whose plans the user may keep (mayKeepPlansOf).
    std::vector<plan::DeptPlanLine> GetYSJHByNum(const QString &strNum = {}) const;
    // The lines a new plan of the named system starts from: every line of
    // the system, in its order, with the formula of the row (else its copy).
    std::vector<plan::SystemLine> GetNewYSJH(const QString &strTXMC) const { return plan::systemLines(db_, strTXMC); }
    // A plan's approval rows (every plan's when strNum is empty) by step,
    // with their departments' names.
    std::vector<plan::PlanApprovalRow> GetYSJHSPInfo(const QString &strNum = {}) const {
        return plan::approvalRows(db_, strNum);
    }
    // The plan's ID, 0 when no department plan has the number.
    qint64 GetYSJHIDByJHBH(const QString &strJHBH) const;
    // Submits the plan as read ("" when done, else the message to show).
    QString TJSH(const db::Image<plan::DepartmentPlan> &plan) const;
    // The budget system rows of that name.
    std::vector<QSqlRecord> GetTXInfoByTXMC(const QString &strName) const;
    // Creates a plan (Done with its number).
    db::WriteResult InsertYSJH(int intYear, const QString &strName, const QString &strDepNum) const {
        db::GuardedWrite guard;
        return plan::createDeptPlan(db_, user_, intYear, strName, strDepNum);
    }
    // Deletes the lines of the plan as read, each as read, while it is not
    // submitted (plan::deletePlanLines).
    db::WriteResult DeleteYSJHDetail(const db::Image<plan::DepartmentPlan> &plan,
                                     const std::vector<db::Image<plan::DepartmentPlanLine>> &lines) const {
        db::GuardedWrite guard;
        return plan::deletePlanLines(db_, user_, plan, lines);
    }
    // Takes the next plan number of the key in a transaction of its own
    // (Done with the number; refused as plan::takePlanNumberFor).
    db::WriteResult GetLSH(int intYear, const QString &strDepNum, const QString &strJHZ) const {
        db::GuardedWrite guard;
        return plan::takePlanNumberFor(db_, user_, intYear, strDepNum, strJHZ);
    }
    // Appends a line to the plan as read, not yet submitted.
    db::WriteResult InsertYSJHDetail(const db::Image<plan::DepartmentPlan> &plan, const plan::NewPlanLine &line) const {
        db::GuardedWrite guard;
        return plan::addPlanLine(db_, user_, plan, line);
    }
};
