#pragma once
#include "platform/db/Db.h"

#include <QTextStream>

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

}  // namespace admin::demo
