#pragma once
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include "platform/util/Money.h"

#include <QTextStream>
#include <array>
#include <vector>

// The demonstration data of a small institution, loaded by `tessaly-admin demo`.
namespace admin::demo {

// The password of every demo employee.
inline const QString kDemoPassword = QStringLiteral("123456");

// Fills an empty database in one transaction and says what it added.
void fill(const db::Db &db, QTextStream &out);

// Each area adds its own rows; they run in this order, each may use the
// rows of the ones before it.
void fillOrganisation(const db::Db &db, QTextStream &out);
void fillSubjects(const db::Db &db, QTextStream &out);    // finance subjects, invoice-subject mapping
void fillCategories(const db::Db &db, QTextStream &out);  // fund categories
void fillRoutes(const db::Db &db, QTextStream &out);      // approval routes of the school funds
void fillPlan(const db::Db &db, QTextStream &out);        // annual budget plans
void fillBudgetSystems(const db::Db &db, QTextStream &out);  // budget systems and their rows
void fillDeptPlans(const db::Db &db, QTextStream &out);   // department plans and their approval
void fillFunds(const db::Db &db, QTextStream &out);       // funds, quotas, reimbursements
void fillReceipts(const db::Db &db, QTextStream &out);    // receipts and allocations of the funds
void fillPayments(const db::Db &db, QTextStream &out);    // bank data of the forms, payment sheets
void fillContracts(const db::Db &db, QTextStream &out);   // contracts with their plans, milestones, documents
void fillContractPlans(const db::Db &db, QTextStream &out);  // register contracts' receipt and payment plans
void fillContractRegister(const db::Db &db, QTextStream &out);  // register contracts, types, suppliers
void fillContractPayments(const db::Db &db, QTextStream &out);  // contract payments and their forms
void fillBudgetExecution(const db::Db &db, QTextStream &out);  // offices, property fees, plans the execution table shows
void fillContractReceipts(const db::Db &db, QTextStream &out);  // bill stock, receipt plans and receipts
void fillBudgetStatus(const db::Db &db, QTextStream &out);     // department plans with formula and extraction lines
void fillBudgetReport(const db::Db &db, QTextStream &out);     // plans of 002 and 004 the execution report shows
void fillContractCirculation(const db::Db &db, QTextStream &out);  // countersign types, paths, answers, attachments

// The value of a write the demonstration cannot do without; a refusal
// stops the load, saying what was being done ("what") and why.
QVariant requireDone(const db::WriteResult &r, const QString &what);

// A demo employee logged in at his post in the department with the demo
// password, as the log-in makes the acting user of the program's writes.
core::ActingUser loggedIn(const db::Db &db, const QString &employeeId, const QString &dept, const QString &post);
// The head of the finance office (1002 王芳 at 002001), in whose name the
// demonstration submits and approves its contracts.
core::ActingUser financeHead(const db::Db &db);


// A line of a demo department plan: 序 is its place in the list.
struct DemoPlanLine {
    QString subject;
    QString source;      // 数据来源
    QString formula;     // "" for none
    QString extraction;  // 数据代号, "" for none
    QVariant share;      // 提取比例 as stored (Null for none)
    std::array<Money, 12> months{};  // what a line without formula or extraction plans
};

// Writes the lines under the plan as the program writes them: a formula or
// extraction line gets the months its formula or share gives, and every
// line 年度预算总额, the sum of its months.
void insertPlanLines(const db::Db &db, const QString &plan, const std::vector<DemoPlanLine> &lines);

}  // namespace admin::demo
