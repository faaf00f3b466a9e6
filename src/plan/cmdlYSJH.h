#pragma once
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanWrites.h"
#include "plan/PlanApproval.h"

#include <QSqlRecord>

// Data access of department plans: lists of plans and their lines, the lines
// a new plan takes from its budget system, numbering and creating a plan and
// its lines, and submitting it to its approval path (through PlanApproval).
// Acts for the user it was made for (the operator stamped on what it writes),
// on the plans of the departments he may keep (plan::mayKeepPlansOf).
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
    // Submits the plan ("" when done, else the message to show).
    QString TJSH(const QString &strJHBH) const;
    // The budget system rows of that name.
    std::vector<QSqlRecord> GetTXInfoByTXMC(const QString &strName) const;
    // Creates a plan (Done with its number).
    db::WriteResult InsertYSJH(int intYear, const QString &strName, const QString &strDepNum) const {
        return plan::createDeptPlan(db_, intYear, strName, strDepNum, userId_);
    }
    // Deletes a plan's lines while it is not submitted.
    db::WriteResult DeleteYSJHDetail(const QString &strJHBH) const {
        return plan::deletePlanLines(db_, strJHBH, userId_);
    }
    // Takes the next plan number of the key in a transaction of its own
    // (Done with the number; refused as plan::takePlanNumberFor).
    db::WriteResult GetLSH(int intYear, const QString &strDepNum, const QString &strJHZ) const {
        return plan::takePlanNumberFor(db_, intYear, strDepNum, strJHZ, userId_);
    }
    // Appends a line to a plan not yet submitted.
    db::WriteResult InsertYSJHDetail(const QString &strJHBH, const plan::NewPlanLine &line) const {
        return plan::addPlanLine(db_, strJHBH, line, userId_);
    }
};
