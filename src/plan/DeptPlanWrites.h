#pragma once
#include "core/ActingUser.h"
#include "plan/DeptPlanData.h"
#include "plan/PlanYears.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <vector>

// Department plans made under a budget system: their numbers, the plan row
// and its lines. Every write takes the acting user the log-in made: he acts
// while he stands at his post and it is granted the department plan
// window's right (planMakingRight), and only on plans of departments his
// post may keep (mayKeepPlansOf); what he stores is stamped with his number
// from the archive.
namespace plan {

// The number of a department plan: year, department, plan word and running
// number; the running number keeps its text when it has two digits and gets
// a "0" in front otherwise (01, 10, 99, 0100). It never begins with "JH-",
// the annual plan's form.
QString deptPlanNumber(int year, const QString &dept, const QString &word, qint64 running);

// The kind of right (专项审核权限表.类型) that lets the posts of a department
// (all of them, or the one the row names) keep every department's plans.
inline const QString kPlanKeepingRight = QStringLiteral("预算计划");

// The menu control of the department plan window, whose right every write
// of department plans names (granted through the privilege groups as every
// window's is).
inline const QString kPlanMakingControl = QStringLiteral("frm部门预算计划");

// What a write of department plans needs of whoever acts: the department
// plan window's right at the post he stands at; the department is checked
// apart.
const core::Right &planMakingRight();

// Whether the post the user acts at may keep the department's plans: it is
// one of the department's posts, or one that has the plan-keeping right
// (for every department). Every write of a department plan (creating,
// numbering, lines, submission) checks it, inside its transaction and after
// the user's standing (core::actAs).
bool mayKeepPlansOf(const db::Db &db, const core::Actor &actor, const QString &dept);
// The same for a reader that acts for the user (no write: his standing is
// the log-in's).
bool mayKeepPlansOf(const db::Db &db, const core::ActingUser &user, const QString &dept);

// Takes the next running number of (year, plan word, department) from
// 预算流水号 and gives its plan number, in a transaction of its own: the
// counter row is created with 1 for the key's first number and then counted
// on, stepping over numbers that a plan already holds; two workstations
// taking one key at once wait for each other. Done with the number; Refused,
// with no counter written, when the year is not four digits, the department
// is not one in force, the user may not keep its plans, or no budget system
// has that plan word. The codes are taken without blanks around them.
db::WriteResult takePlanNumberFor(const db::Db &db, const core::ActingUser &user, int year, const QString &dept,
                                  const QString &word);

// A new plan "未审核" of `dept` for `year` under the budget system named
// `systemName` (its code and type copied), numbered and stored in one
// transaction, tried again with the next number when another workstation
// took it: a creation that fails uses no number. The system is held, shared,
// until the plan is stored (a delete or renumbering of it waits, or comes
// first). Done with the plan number; Refused when the year is not four
// digits, no system has that name, the department (its code taken without
// blanks around it) is not one in force or the user may not keep its plans.
db::WriteResult createDeptPlan(const db::Db &db, const core::ActingUser &user, int year, const QString &systemName,
                               const QString &dept);

// One line of a budget system, as a new plan takes it over.
struct SystemLine {
    QString subject;      // 明细科目代号
    QString subjectName;
    QString formula;      // the row's own 公式, else its copy in 公式表
    QString source;       // 数据来源
    bool hasFormula = false;
    QString monthlyInput; // 月度预算输入方式
    QString remark;
};

// The lines of the named system in force, in row order (the numbering its
// formulas name rows by); a row not marked as having a formula brings none.
std::vector<SystemLine> systemLines(const db::Db &db, const QString &systemName);

struct NewPlanLine {
    QString subject;
    Money total;
    std::array<Money, 12> months{};
    QString formula;
    QString source;
    QString remark;
};

// Appends a line to the plan as read (not yet submitted), numbered 序 after
// its last line, its subject code stored without blanks around it. Gone when
// the plan no longer exists; ChangedMeanwhile when it is no longer as read;
// Refused when it has been
// submitted, when the user may not keep the plan's department's plans, when
// an amount has a third decimal or goes beyond what a box takes, when the
// data source is given and is none of plan::budgetsystem::kRowSources, when
// the formula fails the budget system's own check over the plan's lines
// (does not parse, names its own line or a row that neither the plan, this
// line included, nor its system in force has, divides by a plain zero or
// closes a loop), or when the subject is neither a finance subject nor a row
// of the plan's system.
db::WriteResult addPlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan,
                            const NewPlanLine &line);

// Deletes the lines of the plan as read (not yet submitted), each line as
// read (planLines reads every line): ChangedMeanwhile, deleting none, when a
// line changed or went meanwhile or the plan holds a line not among them (one
// added meanwhile); a line of another plan, or the same line twice, is
// refused. Otherwise Gone and Refused as addPlanLine.
db::WriteResult deletePlanLines(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan,
                                const std::vector<db::Image<DepartmentPlanLine>> &lines);

inline const QString kPlanLinesLocked = QStringLiteral("预算计划已提交审批，不能修改其明细！");

// The refusals of a department or plan the user may not write.
QString notPlanKeeperOf(const QString &dept);
QString departmentMissing(const QString &dept);

}  // namespace plan
