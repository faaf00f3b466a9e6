// The contracts' kinds, tried on the compiler: each CASE but 0 hands a write
// an image it must not take; CASE 0, the readers' own way, must compile.
// Compiled by check.py, never linked.
#include "contracts/BillData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPlanData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/PerformancePlanData.h"

void tryContractKinds(const db::Db &db, const core::ActingUser &user) {
    const contracts::reg::Contract registered = *contracts::reg::loadContract(db, 1);
    const contracts::ContractRecord filed = *contracts::loadContract(db, QStringLiteral("HT-1"));
    contracts::reg::ContractEdit edit;
    const contracts::BillIssue issue =
        contracts::issueBy(QDate(), QString(), Money(), QString(), contracts::MoneyReceived::WithIssue);
#if CASE == 1  // the filing window's contract where the register's goes
    contracts::reg::updateContract(db, user, *filed.image, edit);
#elif CASE == 2  // the register's contract where the filing's goes
    contracts::SavedContract saved;
    contracts::saveContract(db, user, *registered.image, filed, {}, saved);
#elif CASE == 3  // a plan row of the filing where a milestone goes
    const contracts::PlanRow row = contracts::loadPlanRows(db, filed.number).front();
    contracts::deleteMilestone(db, user, *filed.image, *row.image);
#elif CASE == 4  // a milestone under the register's contract for the filing's rows
    const contracts::PerformanceNode node = contracts::loadPerformancePlan(db, registered.number).front();
    contracts::deleteMilestone(db, user, *filed.image, *node.image);
#elif CASE == 5  // the list's handle where the editor's image is compared
    contracts::reg::voidContract(db, user, *contracts::reg::registerList(db, {}).front().c.handle, QDate());
#elif CASE == 6  // a contract named by its key alone
    contracts::reg::deleteContract(db, user, contracts::contractWithId(1));
#elif CASE == 7  // the write's own record without the image the window read
    contracts::reg::updateContract(db, user, registered.id, edit);
#elif CASE == 8  // a bill for a contract named by its key, by whoever the caller names
    const contracts::FreeBill bill = contracts::ListUnissuedBills(db, QStringLiteral("B1")).front();
    contracts::issueContractBill(db, 999999, *bill.image, issue, contracts::BillLine{});
#else  // the readers' own way
    contracts::reg::updateContract(db, user, *registered.image, edit);
    contracts::reg::deleteContract(db, user, *contracts::reg::registerList(db, {}).front().c.handle);
    contracts::SavedContract saved;
    contracts::saveContract(db, user, *filed.image, filed, {}, saved);
    const contracts::Milestone milestone = contracts::loadMilestones(db, filed.number).front();
    contracts::deleteMilestone(db, user, *filed.image, *milestone.image);
    const contracts::PerformanceNode node = contracts::loadPerformancePlan(db, registered.number).front();
    contracts::deletePerformanceNode(db, user, *registered.image, *node.image);
    const contracts::FreeBill bill = contracts::ListUnissuedBills(db, QStringLiteral("B1")).front();
    const contracts::ReceiptHold held = contracts::holdForReceipt(db, *registered.image);
    const core::Acting acting = core::actAs(db, user, core::Right{QStringLiteral("frm"), QStringLiteral("x")});
    contracts::issueContractBill(db, held, acting.actor, *bill.image, issue, contracts::BillLine{});
#endif
}
