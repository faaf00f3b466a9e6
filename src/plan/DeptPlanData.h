#pragma once
#include "core/ActingUser.h"
#include "plan/PlanLookUps.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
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

struct DeptPlan;
struct DeptPlanLine;
struct WaitingPlan;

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

// The plans waiting for the user: one entry per pending row of a plan still
// under approval whose post he holds now (core::heldByUser), whichever
// post he logged in with, by plan number and step. What is listed is what
// he may decide.
std::vector<WaitingPlan> plansWaitingFor(const db::Db &db, const QString &userId);

// A department plan as its lists read it: its state, the step it stands at,
// its department, budget system and year. A write on the plan from a window
// that shows it (its lines, its submission) compares this image; an in-tray's
// decision names the plan by its list handle, which the in-tray's reader
// makes. Only the readers above make them.
class DepartmentPlan {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(DepartmentPlan)
    friend std::vector<DeptPlan> plansOfDepartment(const db::Db &, const QString &, const QString &);
    friend std::vector<DeptPlan> plansOfDepartmentInYears(const db::Db &, int, int, const QString &);
    friend std::vector<DeptPlan> allPlans(const db::Db &, const QString &);
    friend std::optional<DeptPlan> findPlan(const db::Db &, const QString &);
    friend std::vector<WaitingPlan> plansWaitingFor(const db::Db &, const QString &);
};

// A line of a department plan (预算详细), a row under its plan: every
// column a line holds is compared when the lines are written over.
class DepartmentPlanLine : public db::RowUnderKey<DepartmentPlan, u"计划编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(DepartmentPlanLine)
    friend std::vector<DeptPlanLine> planLines(const db::Db &, const QString &);
    friend std::vector<DeptPlanLine> planLinesBySeq(const db::Db &, const QString &);
};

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
    std::optional<db::Image<DepartmentPlan>> image;  // as read, for the writes on it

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
    // As read by planLines or planLinesBySeq; none for a comparison's lines.
    std::optional<db::Image<DepartmentPlanLine>> image;

    bool isFormulaLine() const { return !formula.isEmpty(); }
};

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

struct PlanApprovals;

// An approval row (预算计划审批) as the approval window shows it, a row
// under its plan: who decided, his opinion, the result. A decision or an
// opinion compares the user's rows of the plan as the window read them (from
// the list image of approvalsOf): an opinion or a decision saved meanwhile
// on another workstation is never written over.
class PlanApprovalEntry : public db::RowUnderKey<DepartmentPlan, u"计划编码"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PlanApprovalEntry)
    friend PlanApprovals approvalsOf(const db::Db &, const QString &);
};

// One plan's approval rows as approvalRows reads them, with the list image
// of the same read, which decisions and opinions take.
struct PlanApprovals {
    std::vector<PlanApprovalRow> rows;
    db::ListImage<PlanApprovalEntry> image;

    // The opinion of the rows of a department and post: its pending row's
    // first (a post may stand at two steps of one path), else its first
    // row's by step; "" when none.
    QString opinionOf(const QString &dept, const QString &post) const;
};
PlanApprovals approvalsOf(const db::Db &db, const QString &plan);

// The name of the employee who held `post` at `when`: entered on or before
// it and not left before it, the latest entry first; empty when nobody did.
QString postHolderAt(const db::Db &db, const QString &post, const QDateTime &when);

// A plan waiting for the user, at the department and post of its pending
// row; its handle is what a decision from the in-tray takes.
struct WaitingPlan {
    DeptPlan plan;
    QString dept, post;
    db::ListHandle<DepartmentPlan> handle;
};

// The opinion of a plan's row for a department and post ("" when none).
QString approverOpinion(const db::Db &db, const QString &plan, const QString &dept, const QString &post);

// Whether the plan's budget system approves in parallel (平行审批 true); a
// NULL flag is sequential, as the budget system window shows it. Empty when
// the plan or its system does not exist.
std::optional<bool> approvesInParallel(const db::Db &db, const QString &plan);

// What both plan data access classes (cmdlYSSP, cmdlYSJH) offer alike: the
// look-ups, the combo box items and a department's plans, for the user they
// act for (the acting user the log-in made, whose act their writes are).
class PlanDataAccess {
public:
    PlanDataAccess(const db::Db &db, const core::ActingUser &user) : db_(db), user_(user) {}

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
    core::ActingUser user_;
};

}  // namespace plan
