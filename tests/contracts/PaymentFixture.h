// The filing fixture's institution with what payments read besides: the
// subjects' kinds, the reimbursement tables, budget plans, adjustments and
// income of the department. E1 pays at P1 of D1, whose post is granted the
// affairs dashboard.
#pragma once
#include "FilingFixture.h"
#include "contracts/ContractPaymentData.h"
#include "contracts/ContractActing.h"
#include "support/LogIn.h"

#include <stdexcept>

namespace payment {

using drive::s;

class PaymentTest : public filing::FilingTest {
protected:
    void SetUp() override {
        FilingTest::SetUp();
        clearTables({s("报销单表"), s("报销单明细"), s("报销附件"), s("预算调整审批单"), s("预算调整详细"), s("收入凭证"),
                     s("收入凭证明细"), s("岗位员工new"), s("岗位权限设置"), s("GroupPrivilege"), s("专项审核权限表")});
        test::OrgBuilder org(db());
        org.assign(s("E1"), s("P1"), true);
        org.privilege(s("GP"), contracts::kAffairsControl, true);
        org.grant(s("GP"), s("P1"));
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
        // 501 a budget subject of office costs, 502 a non-budget one.
        db().exec(s("UPDATE 财务科目 SET 预算 = 1, 费用类别 = '管理费用' WHERE 科目代号 = '501'"));
        db().exec(s("UPDATE 财务科目 SET 非预算 = 1, 费用类别 = '其他' WHERE 科目代号 = '502'"));
    }

    void TearDown() override {
        FilingTest::TearDown();
        core::endSession();
    }

    // A stored contract in force since 2025-01-01, which payment needs.
    static qint64 contractInForce(const char *number) { return addContract(number, QDate(2025, 1, 1)); }

    // A plan row of the contract on `date` (payment unless `receipt`).
    static qint64 planRow(const char *number, const char *amount, const QDate &date, const char *subject = "501",
                          int receipt = 0) {
        return db().insertReturningId(
            s("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号, 科目名称) VALUES (?, ?, ?, ?, ?, '科目')"),
            {receipt, s(number), date, s(amount), s(subject)});
    }
    static void record(qint64 planId, const char *amount, int voided = 0, int receipt = 0) {
        db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 收款, 作废) VALUES (?, ?, ?, ?, ?)"),
                  {planId, QDate(2025, 7, 1), s(amount), receipt, voided});
    }

    // The contract and its payment rows as the payment window reads them.
    static db::Image<contracts::ContractToPay> contractAsRead(const char *number, const db::Db &on = db()) {
        const auto c = contracts::loadPayableContract(on, s(number));
        if (!c)
            throw std::runtime_error("no such contract");
        return *c->image;
    }
    static db::Image<contracts::PlanRowToPay> rowAsRead(qint64 id, const db::Db &on = db()) {
        const QString number = on.scalar(s("SELECT 合同编号 FROM 合同收付款计划表 WHERE ID = ?"), {id}).toString();
        for (const contracts::PaymentPlanRow &r : contracts::loadPaymentPlan(on, number))
            if (r.id == id)
                return *r.image;
        throw std::runtime_error("no such payment row");
    }
    static contracts::PaymentLine line(qint64 row, const char *amount) { return {rowAsRead(row), *Money::parse(s(amount))}; }

    static contracts::ContractPayment paymentOf(std::vector<contracts::PaymentLine> lines, const char *date = "2026-03-05") {
        contracts::ContractPayment p;
        p.dateText = s(date);
        p.method = s("银行-网上银行");
        p.invoice = s(" FP-1 ");
        p.payee = s("某公司");
        p.payeeBank = s("某银行");
        p.payeeAccount = s("6222");
        p.lines = std::move(lines);
        return p;
    }
    // Pays the contract by the session's user.
    static std::vector<contracts::PaymentMade> pay(const char *number, const contracts::ContractPayment &p,
                                                   db::WriteResult *out = nullptr,
                                                   const core::ActingUser &who = core::actingUser()) {
        std::vector<contracts::PaymentMade> made;
        const db::WriteResult r = contracts::payContract(db(), who, contractAsRead(number), p, made);
        if (out)
            *out = r;
        else
            EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return made;
    }
    static Money money(const char *text) { return *Money::parse(s(text)); }
};

}  // namespace payment
