// Forms waiting for the cashier and the rows around them: departments with
// and without a bank account, subjects, approval steps, contract records.
#pragma once
#include "platform/util/Dates.h"
#include "platform/util/Money.h"
#include "reimbursement/EntryData.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>
#include <QString>

namespace paytest {

inline QString s(const char *text) { return QString::fromUtf8(text); }

// One form as the cashier meets it; the defaults give an approved, unpaid
// cash form of department D1.
struct FormSpec {
    QString number;
    QString method = s("现金");
    QString dept = s("D1");
    QDate date = QDate(2026, 3, 10);
    QString amount = s("100.00");  // empty: NULL
    QString reimburser = s("张三");
    QString summary = s("办公用品");
    QString bank = s("工商银行");
    QString card = s("6222000011112222");  // empty: NULL
    QString payee, payeeAccount, payeeBank;
    QString source;
    bool submitted = true, decided = true, approved = true;
    bool paid = false, returned = false, voided = false;
};

class PaymentTest : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(s("D1"), s("教务处"));
        org.department(s("D2"), s("财务处"));
        org.department(s("D3"), s("教研室"), s("D1"));
        org.employee(s("1001"), s("张三"), s("x"));  // the maker of the forms
        org.post(s("PD1"), s("干事"), s("D1"), s("1001"));
        db().exec(s("UPDATE 职能部门new SET 帐号 = '1001200300' WHERE 职能部门编号 = 'D1'"));
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5010201', '办公费'), ('5010203', '差旅费')"));
    }

    void SetUp() override {
        clearTables({s("报销单表"), s("报销单明细"), s("报销附件"), s("报销单审批"), s("报销支付确认单"),
                     s("报销支付确认清单"), s("合同收付款记录"), s("系统设置")});
    }

    static qint64 addForm(FormSpec f) {
        static int serial = 0;
        ++serial;
        // Numbers far above those the program gives next, which a test may
        // take beside these forms.
        if (f.number.isEmpty())
            f.number = QStringLiteral("BX2026-9%1").arg(serial, 5, 10, QLatin1Char('0'));
        const bool cash = f.method == s("现金");
        return db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销单类别, 报销日期, 摘要, 金额, 付款方式, 发卡银行, "
              "银行卡号, 对方单位名称, 对方帐号, 对方银行, 报销人姓名, 报销人, 报批日期, 审批日期, 审批通过, 报销支付单编号, "
              "财务支付确认日期, 出纳退回, 作废日期, 报销单来源) "
              "VALUES (?, ?, ?, '办学经费', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1001', ?, ?, ?, ?, ?, ?, ?, ?)"),
            {f.number, serial, f.dept, f.date, f.summary, f.amount.isEmpty() ? QVariant() : QVariant(f.amount), f.method,
             cash ? db::orNull(f.bank) : QVariant(), cash ? db::orNull(f.card) : QVariant(),
             db::orNull(f.payee), db::orNull(f.payeeAccount), db::orNull(f.payeeBank), f.reimburser,
             f.submitted ? QVariant(f.date.addDays(1)) : QVariant(), f.decided ? QVariant(f.date.addDays(2)) : QVariant(),
             f.approved ? 1 : 0, f.paid ? QVariant(s("现金-2026-000099")) : QVariant(),
             f.paid ? QVariant(f.date.addDays(3)) : QVariant(), f.returned ? 1 : 0,
             f.voided ? QVariant(f.date.addDays(4)) : QVariant(), db::orNull(f.source)},
            s("报销单ID"));
    }

    // The form as a list read it (the cashier's pending lists, or another
    // that listed it before it changed).
    static db::ListHandle<reimbursement::FormRecord> listed(qint64 id) {
        return *reimbursement::readListRow(db(), id)->handle;
    }
    static std::vector<db::ListHandle<reimbursement::FormRecord>> listedForms(const std::vector<qint64> &ids) {
        std::vector<db::ListHandle<reimbursement::FormRecord>> out;
        for (qint64 id : ids)
            out.push_back(listed(id));
        return out;
    }

    static FormSpec bankForm(const char *payee = "东方公司", const char *amount = "5.20") {
        FormSpec f;
        f.method = s("银行-网上银行");
        f.payee = s(payee);
        f.payeeAccount = s("310066001");
        f.payeeBank = s("建设银行");
        f.amount = s(amount);
        return f;
    }

    static QString formColumn(qint64 id, const char *column) {
        return db().scalar(QStringLiteral("SELECT %1 FROM 报销单表 WHERE 报销单ID = ?").arg(s(column)), {id}).toString();
    }
    static int count(const char *sql, const QVariantList &params = {}) {
        return db().scalar(s(sql), params).toInt();
    }
};

}  // namespace paytest
