// The contracts' kinds, tried on the compiler: each CASE but 0 hands a write
// an image it must not take, or a helper an actor, right or handler it must
// not take from its caller; CASE 0, the readers' own way, must compile.
// Compiled by check.py, never linked. `held` stands for the hold a receipt's
// own write made, which no other code can make.
#include "contracts/BillData.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPlanData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/PerformancePlanData.h"
#include "contracts/ContractTypes.h"
#include "core/LargeObjects.h"

void tryContractKinds(const db::Db &db, const core::ActingUser &user, const contracts::ReceiptHold &held) {
    const contracts::reg::Contract registered = *contracts::reg::loadContract(db, 1);
    const contracts::ContractRecord filed = *contracts::loadContract(db, QStringLiteral("HT-1"));
    contracts::reg::ContractEdit edit;
    const contracts::BillIssue issue =
        contracts::issueBy(QDate(), QString(), Money(), QString(), contracts::MoneyReceived::WithIssue);
    const core::Right right{QStringLiteral("frm报销单处理"), QStringLiteral("报销单处理")};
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
#elif CASE == 9  // a receipt's hold made by hand, not by the receipt's own hold
    const contracts::ReceiptHold own(db::WriteResult::done());
#elif CASE == 10  // a contract held for a receipt by other code than the receipt's write
    const auto receivable = contracts::loadReceivableContract(db, QStringLiteral("HT-1"));
    const contracts::ReceiptHold own = contracts::ReceiptHold::hold(db, user, contracts::ReceiptWindow::Register,
                                                                    *receivable->image);
#elif CASE == 11  // a bill issued by an actor the caller hands over beside the receipt's hold
    const contracts::FreeBill bill = contracts::ListUnissuedBills(db, QStringLiteral("B1")).front();
    contracts::issueContractBill(db, held, held.actor(), *bill.image, issue, contracts::BillLine{});
#elif CASE == 12  // a contract held by a bare key, with no image, handle or list image
    db::holdListed(db, contracts::wholeContract(), QVariant(1), db::Lock::Update);
#elif CASE == 13  // a document streamed through the hold of the contract it is under
    core::appendFileToField(db, held.contract(), core::LargeObjectField{QStringLiteral("合同信息附件"), QStringLiteral("附件"), 1},
                            QStringLiteral("f"));
#elif CASE == 14  // a type's step moved with no image of the path the window showed
    const contracts::types::TypeRow type = contracts::types::listTypes(db).front();
    const contracts::types::TypeStep step = contracts::types::typePath(db, type.code).steps.front();
    contracts::types::moveTypeStep(db, user, *type.image, *step.image, +1);
#elif CASE == 15  // a type's path image made by hand
    const contracts::types::TypeRow type = contracts::types::listTypes(db).front();
    const db::ListImage<contracts::types::TypePathStep> path(type.code, {});
    (void)path;
#elif CASE == 16  // a contract held for a bill with a right the caller names (his own, of reimbursement entry)
    const contracts::ReceiptHold own = contracts::holdForReceipt(db, user, right, *registered.image);
#elif CASE == 17  // a bill naming a handler the caller filled in, with no standing checked
    contracts::BillIssue named = issue;
    named.handler = core::Named{std::nullopt, QStringLiteral("不存在的人"), {}};
#elif CASE == 18  // the rows under a contract held by code that is not the contract's delete
    if (const db::HoldOutcome held = db::holdAsRead(db, *registered.image, db::Lock::Update); held.held)
        contracts::reg::RegisteredContract::holdRowsGoingWith(db, *held.held);
#else  // the readers' own way
    contracts::reg::updateContract(db, user, *registered.image, edit);
    contracts::reg::deleteContract(db, user, contracts::reg::registerList(db, {}).front());
    contracts::SavedContract saved;
    contracts::saveContract(db, user, *filed.image, filed, {}, saved);
    const contracts::Milestone milestone = contracts::loadMilestones(db, filed.number).front();
    contracts::deleteMilestone(db, user, *filed.image, *milestone.image);
    const contracts::PerformanceNode node = contracts::loadPerformancePlan(db, registered.number).front();
    contracts::deletePerformanceNode(db, user, *registered.image, *node.image);
    const contracts::FreeBill bill = contracts::ListUnissuedBills(db, QStringLiteral("B1")).front();
    contracts::BillIssue handled = issue;
    handled.handlerId = QStringLiteral("1002");
    contracts::issueContractBill(db, held, *bill.image, handled, contracts::BillLine{});
    const auto receivable = contracts::loadReceivableContract(db, QStringLiteral("HT-1"));
    contracts::bookContractReceipt(
        db, user, *receivable->image,
        contracts::ContractReceipt{*bill.image, QStringLiteral("1002"), {}, {}, QDate(), Money(), {}, {}});
    (void)right;
    const db::HoldOutcome document = db::holdInserted<contracts::reg::RegisterAttachment>(db, 1);
    core::appendFileToField(db, *document.held, QStringLiteral("附件"), QStringLiteral("f"));
    const contracts::types::TypeRow type = contracts::types::listTypes(db).front();
    const contracts::types::TypePath path = contracts::types::typePath(db, type.code);
    contracts::types::moveTypeStep(db, user, *type.image, *path.image, *path.steps.front().image, +1);
#endif
}
