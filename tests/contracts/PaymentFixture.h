// The filing fixture's institution with what payments read besides: the
// subjects' kinds, the reimbursement tables, budget plans, adjustments and
// income of the department.
#pragma once
#include "FilingFixture.h"
#include "contracts/ContractPaymentData.h"

namespace payment {

using drive::s;

class PaymentTest : public filing::FilingTest {
protected:
    void SetUp() override {
        FilingTest::SetUp();
        clearTables({s("报销单表"), s("报销单明细"), s("报销附件"), s("预算调整审批单"), s("预算调整详细"), s("收入凭证"),
                     s("收入凭证明细")});
        // 501 a budget subject of office costs, 502 a non-budget one.
        db().exec(s("UPDATE 财务科目 SET 预算 = 1, 费用类别 = '管理费用' WHERE 科目代号 = '501'"));
        db().exec(s("UPDATE 财务科目 SET 非预算 = 1, 费用类别 = '其他' WHERE 科目代号 = '502'"));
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

    static contracts::ContractPayment paymentOf(const char *number, std::vector<contracts::PaymentLine> lines,
                                                const char *date = "2026-03-05") {
        contracts::ContractPayment p;
        p.contractNumber = s(number);
        p.dateText = s(date);
        p.method = s("银行-网上银行");
        p.invoice = s(" FP-1 ");
        p.payee = s("某公司");
        p.payeeBank = s("某银行");
        p.payeeAccount = s("6222");
        p.lines = std::move(lines);
        p.userId = s("E1");
        p.departmentCode = s("D1");
        return p;
    }
    static std::vector<contracts::PaymentMade> pay(const contracts::ContractPayment &p, db::WriteResult *out = nullptr) {
        std::vector<contracts::PaymentMade> made;
        const db::WriteResult r = contracts::payContract(db(), p, made);
        if (out)
            *out = r;
        else
            EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return made;
    }
    static Money money(const char *text) { return *Money::parse(s(text)); }
};

}  // namespace payment
