// Payments of the demo contracts, posted as a user posts them, with their
// generated forms on every leg of their road: one left unsubmitted, one paid
// by the cashier, one returned by him and one voided by its maker (the last
// two leave their plan rows due again).
#include "admin/Demo.h"
#include "contracts/ContractPaymentData.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/PaymentData.h"

#include <QSqlRecord>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A form of the maker's list, as his entry window acts on it.
db::ListHandle<reimbursement::FormRecord> listedForm(const db::Db &db, qint64 formId) {
    const std::optional<reimbursement::FormListRow> row = reimbursement::readListRow(db, formId);
    if (!row)
        throw db::DbError(-1, u("演示合同付款单不存在"));
    return *row->handle;
}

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
// its maker, then agreed at each step by the holder of the step's post from
// his in-tray, so that it stands approved with its frozen route and its
// approval rows.
void approveAlongRoute(const db::Db &db, qint64 formId, const core::ActingUser &maker) {
    requireDone(reimbursement::submitForm(db, maker, listedForm(db, formId)), u("演示合同付款单无法提交"));
    for (;;) {
        const auto pending = db.rows(u("SELECT a.ID, p.工号, a.部门代号, a.岗位代号 FROM 报销单审批 a"
                                       " JOIN 岗位信息new p ON p.岗位代号 = a.岗位代号"
                                       " WHERE a.报销单ID = ? AND a.审批日期 IS NULL"),
                                     {formId});
        if (pending.empty())
            return;
        const QSqlRecord &step = pending.front();
        const QString holder = step.value(1).toString();
        const core::ActingUser approver = loggedIn(db, holder, step.value(2).toString(), step.value(3).toString());
        std::optional<db::Image<reimbursement::StepRecord>> listed;
        for (const reimbursement::InTrayItem &item : reimbursement::loadInTray(db, holder))
            if (item.stepId == step.value(0).toLongLong())
                listed = item.image;
        if (!listed)
            throw db::DbError(-1, u("演示合同付款单不在审批人的待审清单中"));
        requireDone(reimbursement::approveStep(db, approver, {*listed, u("同意")}),
                    u("演示合同付款单无法审批"));
    }
}

// The form as the cashier's pending list of online-bank forms holds it.
db::ListHandle<reimbursement::FormRecord> pendingForm(const db::Db &db, qint64 formId) {
    for (const reimbursement::PendingForm &f :
         reimbursement::pendingForms(db, {reimbursement::PaymentMethod::OnlineBank, QDate::currentDate(), QString()}))
        if (f.id == formId)
            return *f.handle;
    throw db::DbError(-1, u("演示合同付款单不在出纳的待付款清单中"));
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

    const core::ActingUser cashier = loggedIn(db, u("1004"), u("002"), u("002003"));  // 刘洋, the cashier

    // Paid: the cashier confirms the approved form, stamping the record.
    const contracts::PaymentMade paid = payRow(db, schoolContract, 0, loggedIn(db, u("1005"), u("003"), u("003001")));
    approveAlongRoute(db, paid.formId, loggedIn(db, u("1005"), u("003"), u("003001")));
    reimbursement::Confirmation c;
    c.method = reimbursement::PaymentMethod::OnlineBank;
    c.paymentDay = QDate::currentDate();
    c.forms = {pendingForm(db, paid.formId)};
    if (!reimbursement::confirmPayment(db, cashier, c).result.isDone())
        throw db::DbError(-1, u("演示合同付款未能支付"));

    // Returned by the cashier: the record is void, the row due again.
    const contracts::PaymentMade returned = payRow(db, researchContract, 0, loggedIn(db, u("1002"), u("004"), u("004001")));
    approveAlongRoute(db, returned.formId, loggedIn(db, u("1002"), u("004"), u("004001")));
    requireDone(reimbursement::returnToSubmitter(db, cashier,
                                                 {pendingForm(db, returned.formId), u("对方帐号有误，请核对后重新付款")}),
                u("演示合同付款单无法退回"));

    // Unsubmitted, and voided by its maker.
    payRow(db, specialContract, 0, loggedIn(db, u("1003"), u("002"), u("002002")));
    const contracts::PaymentMade voided = payRow(db, specialContract, 1, loggedIn(db, u("1003"), u("002"), u("002002")));
    requireDone(reimbursement::voidForm(db, loggedIn(db, u("1003"), u("002"), u("002002")), listedForm(db, voided.formId)),
                u("演示合同付款单无法作废"));

    out << QStringLiteral("合同付款: 4 笔（待提交、已支付、出纳退回、已作废各一）\n");
}

}  // namespace admin::demo
