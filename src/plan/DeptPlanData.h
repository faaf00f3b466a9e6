#pragma once
#include "plan/PlanLookUps.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/util/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// What the department plan windows and data access classes read: plans that
// departments draw up under a budget system (预算计划 rows whose numbers
// never begin with "JH-"), their lines, the approvers of their steps, and the
// comparison of two plans. Writing plans and their approval is
// DeptPlanNumbering's, cmdlYSJH's and PlanApproval's work.
namespace plan {

// States of a department plan (预算计划.审核状态).
inline const QString kPlanNotSubmitted = QStringLiteral("未审核");
inline const QString kPlanInApproval = QStringLiteral("审核中");
inline const QString kPlanApproved = QStringLiteral("审核通过");
inline const QString kPlanRefused = QStringLiteral("审核未通过");
// The budget control under which the plan windows hide the month columns.
inline const QString kYearlyControl = QStringLiteral("年度控制");

struct DeptPlan {
    qint64 id = 0;
    QString number;       // 计划编号
    QString system;       // 预算体系编号
    QString type;         // 预算类型
    QString dept;         // 部门代号
    int year = 0;
    QString state;        // 审核状态
    bool passed = false;  // 审核通过
    QDateTime ended;      // 审核完成日期: invalid while the approval runs
    int step = 0;         // 审批环节序号
    db::RecordImage image;  // as read, for the writes on it (planShape)

    // "number(state)", as the plan lists show a plan.
    QString listText() const;
};

// The plan number of a list item "number(state)": the text before its first "(".
QString planNumberOfItem(const QString &item);

struct DeptPlanLine {
    qint64 id = 0;
    int seq = 0;              // 序
    QString plan;             // 计划编号
    QString subject;          // 科目代码
    QString subjectName;
    QString dept;             // the plan's department
    int year = 0;             // the plan's year
    QString control;          // 预算控制 of the plan's budget system
    QString type;             // 预算类型 of the plan
    Money total;              // 年度预算总额
    std::array<Money, 12> months{};
    QString formula;
    QString source;           // 数据来源
    QString remark;

    bool isFormulaLine() const { return !formula.isEmpty(); }
};

// Plans, by plan number (one department's, all of them, or a range of years).
std::vector<DeptPlan> plansOfDepartment(const db::Db &db, const QString &dept, const QString &state = {});
std::vector<DeptPlan> plansOfDepartmentInYears(const db::Db &db, int fromYear, int toYear, const QString &dept);
// Every plan when `dept` is empty, else the department's.
std::vector<DeptPlan> allPlans(const db::Db &db, const QString &dept = {});
std::optional<DeptPlan> findPlan(const db::Db &db, const QString &number);

// The lines of a plan in the order they were written (ID), each once, with
// the subject's name as the plan's own budget system names it (empty when it
// names it nowhere), the plan's department and year and the system's control.
std::vector<DeptPlanLine> planLines(const db::Db &db, const QString &number);
// The lines of a plan (of every plan when `number` is empty) in 序 order,
// with the subject's name from 财务科目: a line whose subject is not there
// is left out, as the plan data class has always read them.
std::vector<DeptPlanLine> planLinesBySeq(const db::Db &db, const QString &number);

// The comparison of two plans: for every subject both contain, the lines of
// both, by subject and plan number, identical lines once; the subject's name
// from 财务科目 (a subject not there is left out) and each plan's control.
std::vector<DeptPlanLine> comparePlans(const db::Db &db, const QString &current, const QString &other);
// The same comparison stored for the plan data class's readers
// (预算比较结果表, refilled whole in one transaction) and read back with
// subject names.
void storeComparison(const db::Db &db, const QString &current, const QString &other);
std::vector<DeptPlanLine> storedComparison(const db::Db &db);

// One row of 预算计划审批.
struct PlanApprovalRow {
    qint64 id = 0;
    QString plan;       // 计划编码
    int step = 0;       // 环节序号
    QString dept;
    QString post;
    QString opinion;    // 审批记录
    bool agreed = false;
    QDateTime decided;  // 审核日期: invalid while pending
    QString holderName; // who held the post then (for the readers that ask)
    QString deptName;   // of the approving department (for the readers that ask)

    bool isPending() const { return !decided.isValid(); }
};

// A plan's approval rows by step (then ID); every plan's when `plan` is empty.
std::vector<PlanApprovalRow> approvalRows(const db::Db &db, const QString &plan);

// The name of the employee who held `post` at `when`: entered on or before
// it and not left before it, the latest entry first; empty when nobody did.
QString postHolderAt(const db::Db &db, const QString &post, const QDateTime &when);

// A plan waiting for the user, at the department and post of its pending row.
struct WaitingPlan {
    DeptPlan plan;
    QString dept, post;
};
// The plans waiting for the user: one entry per pending row of a plan still
// under approval whose post he holds now (core::heldByUser), whichever
// post he logged in with, by plan number and step. What is listed is what
// he may decide.
std::vector<WaitingPlan> plansWaitingFor(const db::Db &db, const QString &userId);

// The opinion of a plan's row for a department and post ("" when none).
QString approverOpinion(const db::Db &db, const QString &plan, const QString &dept, const QString &post);

// Whether the plan's budget system approves in parallel (平行审批 true); a
// NULL flag is sequential, as the budget system window shows it. Empty when
// the plan or its system does not exist.
std::optional<bool> approvesInParallel(const db::Db &db, const QString &plan);

// What both plan data access classes (cmdlYSSP, cmdlYSJH) offer alike: the
// look-ups, the combo box items and a department's plans, for the user they
// act for.
class PlanDataAccess {
public:
    PlanDataAccess(const db::Db &db, const QString &userId) : db_(db), userId_(userId) {}

    QStringList FillComboBoxFromSQL(const QString &strTableName, const QString &strField,
                                    const QString &strFilter = {}, const QString &strIndexText = {}) const {
        return listValues(db_, strTableName, strField, strFilter, strIndexText);
    }
    // strReturnField of the first row of strTable whose strField is the
    // value ("" when none); the table and columns must be ones the system
    // looks up (lookUpValue).
    QString GetNumByName(const QString &strTable, const QString &strField, const QString &strName,
                         const QString &strReturnField) const {
        return lookUpValue(db_, strTable, strField, strName, strReturnField);
    }
    QString GetNameByNum(const QString &strTable, const QString &strField, const QString &strNum,
                         const QString &strReturnField) const {
        return lookUpValue(db_, strTable, strField, strNum, strReturnField);
    }
    // A department's plans by number, of one state when strCheckStatus is not empty.
    std::vector<DeptPlan> GetYSJHInfo(const QString &strDepNum, const QString &strCheckStatus = {}) const {
        return plansOfDepartment(db_, strDepNum, strCheckStatus);
    }

protected:
    db::Db db_;
    QString userId_;
};

}  // namespace plan
