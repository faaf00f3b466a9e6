// Generated forms on their road: a managed fund's forms go to the fund's
// approvers; a rejection or the cashier's acts reach the payment record.
#include "PaymentFixture.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/SignIn.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/PaymentData.h"

#include <QSqlRecord>
#include "support/CashierBuilder.h"

namespace payment {
namespace {

// Every test here starts from contract M1, charged to managed fund DG1, whose approvers are E1 and
// then E2. payOne makes a form by paying M1. The other helpers turn that form's id into what the
// reimbursement calls take: listed for submitting and for the cashier, decision for approving and
// rejecting.
class GeneratedFormRoad : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        // One test counts all rows of 报销审批路径 without a filter, so rows left by an earlier test
        // would break its count of zero.
        clearTables({s("DG代管经费报销审批路径"), s("报销审批路径"), s("报销单审批"), s("报销支付确认单"), s("ZX专项经费报销审批路径")});
        test::OrgBuilder org(db());
        org.employee(s("E2"), s("李四"), s("x"));
        org.employee(s("E3"), s("王五"), s("x"));
        org.post(s("P2"), s("科长"), s("D11"), s("E2"));
        org.post(s("P5"), s("副处长"), s("D1"), s("E2"));  // E2's second post: P2 comes first
        // Order 2 is inserted before order 1, so a route built in insertion order would put E2
        // first and fail the route check.
        approver("DG1", 2, "E2", "李四");
        approver("DG1", 1, "E1", "张三");
        contractInForce("M1");
        // The fund has to be set before payOne runs, because the generated form takes its category
        // from the contract, and the first test expects 代管经费 on it.
        db().exec(s("UPDATE 合同信息 SET 对应经费类别 = '代管经费', 对应经费编号 = 'DG1' WHERE 合同编号 = 'M1'"));
    }
    static void approver(const char *fund, int order, const char *id, const char *name) {
        db().exec(s("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名) VALUES (?, ?, ?, ?)"),
                  {s(fund), order, s(id), s(name)});
    }
    // The query has no ORDER BY, so its answer is definite only while the form has a single
    // undated step.
    static qint64 pendingRow(qint64 formId) {
        return db().scalar(s("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {formId}).toLongLong();
    }
    // The pending step of the form as the user's in-tray lists it.
    static reimbursement::StepDecision decision(qint64 formId, const char *user, const char *opinion = "同意") {
        // The in-tray may list steps of other forms too, so the entry is matched by the id of this
        // form's undated step.
        for (const reimbursement::InTrayItem &i : reimbursement::loadInTray(db(), s(user)))
            if (i.stepId == pendingRow(formId))
                return {*i.image, s(opinion)};
        // Throwing ends the test when the step waits for another user, so a wrong approver never
        // gets as far as a decision.
        throw db::DbError(-1, s("the step is not in the in-tray"));
    }
    // E1 at P1, E2 at his first post P2: the makers and the approvers.
    static core::ActingUser user(const char *id) {
        // Any id but E1 is signed in at P2, which is E2's post. Both rights are granted because E1
        // submits the form and also approves it.
        return reimbursement_test::signedIn(db(), s(id), s(id) == s("E1") ? s("P1") : s("P2"),
                                            {reimbursement::kEntryRight.control, reimbursement::kApprovalRight.control});
    }
    static db::ListHandle<reimbursement::FormRecord> listed(qint64 formId) {
        // The handle is read anew on each call, so it shows the form as it stands then. It is
        // dereferenced unchecked: the form must exist.
        return *reimbursement::readListRow(db(), formId)->handle;
    }
    static contracts::PaymentMade payOne(const char *contract, const char *amount) {
        // Each call adds a plan row of exactly the amount paid, so that row's balance is zero
        // afterwards. If the payment was refused and nothing was made, at(0) throws.
        const qint64 row = planRow(contract, amount, QDate(2026, 1, 5));
        const auto made = pay(contract, paymentOf({line(row, amount)}));
        return made.at(0);
    }
};

TEST_F(GeneratedFormRoad, AManagedFundFormGoesToTheFundsApproversAndIsPaidByTheCashier) {
    const auto made = payOne("M1", "100");
    EXPECT_EQ(db().scalar(s("SELECT 报销单类别 FROM 报销单表 WHERE 报销单ID = ?"), {made.formId}).toString(), s("代管经费"));
    const db::WriteResult submitted = reimbursement::submitForm(db(), user("E1"), listed(made.formId));
    ASSERT_TRUE(submitted.isDone()) << submitted.reason.toStdString();
    QStringList route;
    for (const QSqlRecord &r : db().rows(s("SELECT 审批环节序号, 部门代号, 岗位代号 FROM 报销审批路径 WHERE 报销单ID = ? "
                                           "ORDER BY 审批环节序号"),
                                         {made.formId}))
        route << r.value(0).toString() + s(":") + r.value(1).toString() + s("/") + r.value(2).toString();
    // The steps follow 序, not insertion order, and E2, who holds P2 and P5, appears once, at P2.
    EXPECT_EQ(route, (QStringList{s("1:D1/P1"), s("2:D11/P2")}));

    ASSERT_TRUE(reimbursement::approveStep(db(), user("E1"), decision(made.formId, "E1")).isDone());
    // The second decision is read after the first approval, so it is taken from the in-tray as
    // that approval left it.
    ASSERT_TRUE(reimbursement::approveStep(db(), user("E2"), decision(made.formId, "E2")).isDone());
    EXPECT_EQ(db().scalar(s("SELECT 审批通过 FROM 报销单表 WHERE 报销单ID = ?"), {made.formId}).toInt(), 1);

    reimbursement::Confirmation c;
    c.method = reimbursement::PaymentMethod::OnlineBank;
    c.paymentDay = QDate(2026, 3, 9);
    // The form is listed again here, after the last approval, so the cashier acts on its approved
    // state and not on the one that was submitted.
    c.forms = {listed(made.formId)};
    const auto confirmed = reimbursement::confirmPayment(db(), test::cashierNamed(db(), s("出纳")), c);
    ASSERT_TRUE(confirmed.result.isDone()) << confirmed.result.reason.toStdString();
    EXPECT_EQ(db().scalar(s("SELECT 支付确认单编号 FROM 合同收付款记录 WHERE ID = ?"), {made.recordId}).toString(),
              confirmed.sheetNumber);
}

TEST_F(GeneratedFormRoad, AManagedFundFormIsNotSubmittedWithoutApproversWhoHoldAPost) {
    const auto made = payOne("M1", "100");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString refusal;
    };
    // The cases build on each other in one database: the first adds a third approver without a
    // post, the second deletes all three.
    const Case cases[] = {
        {"an approver without a post", [] { approver("DG1", 3, "E3", "王五"); },
         s("代管经费 DG1 的审批人 王五（E3）没有岗位，暂时无法提交")},
        {"no approvers", [] { db().exec(s("DELETE FROM DG代管经费报销审批路径")); },
         s("代管经费 DG1 没有设置审批人，暂时无法提交")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const db::WriteResult r = reimbursement::submitForm(db(), user("E1"), listed(made.formId));
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(r.reason, c.refusal);
        // A refusal must leave neither route rows nor a submission date. The next case relies on
        // this, since it submits the same form again.
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销审批路径"), 0);
        EXPECT_TRUE(db().rows(s("SELECT 报批日期 FROM 报销单表 WHERE 报销单ID = ?"), {made.formId})[0].isNull(0));
    }
}

TEST_F(GeneratedFormRoad, ARejectionOrTheCashiersReturnVoidsTheRecordAndTheRowIsOwedAgain) {
    const auto rejected = payOne("M1", "100");
    ASSERT_TRUE(reimbursement::submitForm(db(), user("E1"), listed(rejected.formId)).isDone());
    // E1 holds the first step, so the form is rejected before E2 has anything to decide.
    ASSERT_TRUE(reimbursement::rejectStep(db(), user("E1"), decision(rejected.formId, "E1", "不同意")).isDone());
    const auto rec = db().rows(s("SELECT 作废, 作废原因 FROM 合同收付款记录 WHERE ID = ?"), {rejected.recordId});
    EXPECT_EQ(rec[0].value(0).toInt(), 1);
    EXPECT_TRUE(rec[0].value(1).toString().endsWith(s(" 由 张三 审批不同意")));

    // This payment gets a plan row of its own, so the rejected and the returned form are checked
    // on separate records.
    const auto returned = payOne("M1", "50");
    ASSERT_TRUE(reimbursement::submitForm(db(), user("E1"), listed(returned.formId)).isDone());
    reimbursement::approveStep(db(), user("E1"), decision(returned.formId, "E1"));
    reimbursement::approveStep(db(), user("E2"), decision(returned.formId, "E2"));
    ASSERT_TRUE(reimbursement::returnToSubmitter(db(), test::cashierNamed(db(), s("出纳")),
                                                 {listed(returned.formId), s("账号错误")})
                    .isDone());
    EXPECT_TRUE(db().scalar(s("SELECT 作废原因 FROM 合同收付款记录 WHERE ID = ?"), {returned.recordId})
                    .toString()
                    .endsWith(s(" 由 出纳 支付确认时退单")));
    // Both rows, 100 and 50, must show their full amount as balance again, which means voided
    // records no longer count as paid.
    for (const auto &row : contracts::loadPaymentPlan(db(), s("M1")))
        EXPECT_EQ(row.balance(), row.amount);
}

}  // namespace
}  // namespace payment
