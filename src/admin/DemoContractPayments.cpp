// Payments of the demo contracts, posted as a user posts them, with their
// generated forms on every leg of their road: one left unsubmitted, one paid
// by the cashier, one returned by him and one voided by its maker (the last
// two leave their plan rows due again).
#include "admin/Demo.h"
#include "contracts/ContractPaymentData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/PaymentData.h"

#include <QSqlRecord>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Pays the contract's plan row of `index` (by date) in full as its handler.
contracts::PaymentMade payRow(const db::Db &db, const QString &contract, int index, const core::ActingUser &handler) {
    const auto payable = contracts::loadPayableContract(db, contract);
    const auto rows = contracts::loadPaymentPlan(db, contract);
    if (!payable || int(rows.size()) <= index)
        throw db::DbError(-1, u("演示合同没有付款计划：") + contract);
    contracts::ContractPayment p;
    p.dateText = QDate::currentDate().toString(u("yyyy-MM-dd"));
    p.method = u("银行-网上银行");
    p.invoice = u("FP%1%2").arg(contract.right(3)).arg(index + 1);
    p.payee = u("合同对方单位");
    p.payeeBank = u("中国银行上海分行");
    p.payeeAccount = u("4567%1").arg(contract.right(3));
    p.lines = {{*rows[size_t(index)].image, rows[size_t(index)].balance()}};
    std::vector<contracts::PaymentMade> made;
    const db::WriteResult r = contracts::payContract(db, handler, *payable->image, p, made);
    if (!r.isDone())
        throw db::DbError(-1, u("演示合同付款未能完成：") + r.reason);
    return made.front();
}

// Sends the form along its route as the approval window does: submitted by
// its maker, then agreed at each step by the holder of the step's post, so
// that it stands approved with its frozen route and its approval rows.
void approveAlongRoute(const db::Db &db, qint64 formId, const QString &maker) {
    requireDone(reimbursement::submitForm(db, formId, maker), u("演示合同付款单无法提交"));
    for (;;) {
        const auto pending = db.rows(u("SELECT a.ID, p.工号 FROM 报销单审批 a"
                                       " JOIN 岗位信息new p ON p.岗位代号 = a.岗位代号"
                                       " WHERE a.报销单ID = ? AND a.审批日期 IS NULL"),
                                     {formId});
        if (pending.empty())
            return;
        const QSqlRecord &step = pending.front();
        requireDone(reimbursement::approveStep(
                        db, {step.value(0).toLongLong(), u("同意"), step.value(1).toString()},
                        reimbursement::firstReviewGuard(QDate::currentDate().year(), nullptr)),
                    u("演示合同付款单无法审批"));
    }
}

}  // namespace

void fillContractPayments(const db::Db &db, QTextStream &out) {
    const int year = QDate::currentDate().year();
    const QString schoolContract = u("HT-%1-001").arg(year);
    const QString researchContract = u("HT-%1-003").arg(year);
    const QString specialContract = u("HT-%1-005").arg(year);
    if (!db.scalar(u("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 IN (?, ?, ?)"),
                   {schoolContract, researchContract, specialContract})
             .toInt())
        return;

    // Paid: the cashier confirms the approved form, stamping the record.
    const contracts::PaymentMade paid = payRow(db, schoolContract, 0, loggedIn(db, u("1005"), u("003"), u("003001")));
    approveAlongRoute(db, paid.formId, u("1005"));
    reimbursement::Confirmation c;
    c.method = reimbursement::PaymentMethod::OnlineBank;
    c.paymentDay = QDate::currentDate();
    c.cashier = {u("1004"), u("002003")};  // 刘洋, the cashier
    c.formIds = {paid.formId};
    if (!reimbursement::confirmPayment(db, c).result.isDone())
        throw db::DbError(-1, u("演示合同付款未能支付"));

    // Returned by the cashier: the record is void, the row due again.
    const contracts::PaymentMade returned = payRow(db, researchContract, 0, loggedIn(db, u("1002"), u("004"), u("004001")));
    approveAlongRoute(db, returned.formId, u("1002"));
    reimbursement::returnToSubmitter(db, {returned.formId, u("对方帐号有误，请核对后重新付款"), {u("1004"), u("002003")}});

    // Unsubmitted, and voided by its maker.
    const core::ActingUser accountant = loggedIn(db, u("1003"), u("002"), u("002002"));
    payRow(db, specialContract, 0, accountant);
    const contracts::PaymentMade voided = payRow(db, specialContract, 1, accountant);
    reimbursement::voidForm(db, voided.formId, u("1003"));

    out << QStringLiteral("合同付款: 4 笔（待提交、已支付、出纳退回、已作废各一）\n");
}

}  // namespace admin::demo
