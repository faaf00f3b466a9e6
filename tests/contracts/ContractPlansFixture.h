// Register contracts with receipt and payment plans, performance nodes and
// records booked against instalments, for the plan windows and statistics.
#pragma once
#include "contracts/ContractActing.h"
#include "contracts/ContractPlanWindow.h"
#include "contracts/PerformancePlanWindow.h"
#include "core/ActingUser.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace plans {

using drive::s;

class ContractPlansTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("合同信息"), s("合同类型"), s("合同收款计划表"), s("合同付款计划表"), s("合同收款记录"), s("合同付款记录"),
                     s("合同履行计划表"), s("专项审核权限表"), s("职能部门new"), s("上级部门new"), s("职能部门类别"),
                     s("岗位类别"), s("岗位信息new"), s("员工档案"), s("岗位员工new"), s("岗位权限设置"),
                     s("GroupPrivilege"), s("合同流转信息表")});
        // 计划员 keeps the register's contracts of 计划处, with their plans.
        test::OrgBuilder org(db());
        org.department(s("DP"), s("计划处"));
        org.employee(s("EP"), s("计划员"), s("x"));
        org.post(s("PP"), s("计划岗"), s("DP"), s("EP"));
        org.assign(s("EP"), s("PP"), true);
        org.grant(s("GP"), s("PP"));
        org.privilege(s("GP"), contracts::kRegisterRight.control, true);
        test::startSessionAs(db(), s("EP"), s("x"), s("DP"), s("PP"));
        db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 字) VALUES"
                    " ('TS', '服务', '收款合同', 'S'), ('TF', '采购', '付款合同', 'F')"));
        addContract("HT-1");
    }
    void TearDown() override {
        drive::unloadAll();
        core::endSession();
    }
    // 计划员 at his post, as the log-in made him.
    static const core::ActingUser &user() { return core::actingUser(); }

    static qint64 addInstalment(const char *table, const char *number, const QDate &d, const char *amount,
                                const QVariant &balance) {
        const QString t = s(table);
        const QString word = t.contains(s("收款")) ? s("收款") : s("付款");
        return db().insertReturningId(s("INSERT INTO %1 (合同编号, %2日期, %2金额, 余额) VALUES (?, ?, ?, ?)").arg(t, word),
                                      {s(number), d, s(amount), balance});
    }
    static qint64 addReceipt(const char *number, const QDate &d, const char *amount) {
        return addInstalment("合同收款计划表", number, d, amount, s(amount));
    }
    static qint64 addPayment(const char *number, const QDate &d, const char *amount) {
        return addInstalment("合同付款计划表", number, d, amount, s(amount));
    }
    static void bookReceipt(const db::Db &on, qint64 planId, const char *amount) {
        on.exec(s("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额) VALUES (?, ?, ?)"),
                {planId, QDate(2025, 1, 1), s(amount)});
        on.exec(s("UPDATE 合同收款计划表 SET 余额 = 余额 - ? WHERE ID = ?"), {s(amount), planId});
    }
    static void bookPayment(qint64 planId, const char *amount) {
        db().exec(s("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额) VALUES ('V1', ?, ?)"), {planId, s(amount)});
    }

    // The register contract of 计划处 the plans belong to, stored with its
    // amount (a 付款合同 until a receipt plan is opened on it).
    static void addContract(const char *number, const char *amount = "10000") {
        if (drive::count("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ?", {s(number)}) == 0)
            db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态, 合同金额)"
                        " VALUES (?, '采购合同', 'TF', 'DP', '签约中', ?)"),
                      {s(number), s(amount)});
    }

    // The plan window of a contract, shown as the contract editor shows it:
    // `amount` is the stored amount, `typed` the editor's box (the stored
    // one when null).
    static frm合同收付款计划设置 *openPlan(const char *caption, const char *number = "HT-1", const char *amount = "10000",
                                        const char *typed = nullptr) {
        addContract(number, amount);
        // The editor shows the receipt plan of a 收款合同 only.
        db().exec(s("UPDATE 合同信息 SET 合同类型 = ? WHERE 合同编号 = ?"),
                  {s(caption) == s("合同收款计划设置") ? s("TS") : s("TF"), s(number)});
        auto *w = form<frm合同收付款计划设置>();
        w->setContract(s(number), s("采购合同"), s(typed ? typed : amount));
        w->setCaption(s(caption));
        w->Show();
        return w;
    }

    static QStringList gridRows(FlexGrid *g, int fromCol, int toCol) {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c = fromCol; c <= toCol; ++c)
                cells << g->TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

}  // namespace plans
