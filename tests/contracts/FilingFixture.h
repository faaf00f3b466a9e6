// A small institution for the contract filing window: departments (one under
// an ended parent), posts with and without holder, a fund of every kind in
// use and out of use, their plans, the annual plan of this year and a
// department plan of the same year, and a stored contract to open.
#pragma once
#include "contracts/ContractActing.h"
#include "contracts/ContractFilingWindow.h"
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace filing {

using drive::s;

class FilingTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("职能部门类别"), s("岗位类别"), s("职能部门new"), s("上级部门new"), s("岗位信息new"), s("员工档案"),
                     s("财务科目"), s("经费类别设置"), s("KT课题信息"), s("KT课题经费计划"), s("ZX专项信息"),
                     s("ZX专项经费计划"), s("DG代管经费信息"), s("DG代管经费计划"), s("预算计划"), s("预算详细"),
                     s("合同信息"), s("合同信息附件"), s("合同收付款计划表"), s("合同履行计划表"), s("合同收付款记录"),
                     s("岗位员工new"), s("岗位权限设置"), s("GroupPrivilege")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D11"), s("出纳室"), s("D1"));
        org.department(s("D9"), s("旧处"), QString(), QDate(2020, 1, 1));  // ended
        org.department(s("D91"), s("旧科"), s("D9"));                      // under an ended parent
        org.employee(s("E1"), s("张三"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P4"), s("空岗"), s("D1"));
        // 张三 files contracts: his post is granted the filing.
        org.assign(s("E1"), s("P1"), true);
        org.grant(s("G1"), s("P1"));
        org.privilege(s("G1"), contracts::kFilingRight.control, true);
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
        today = QDate::currentDate();
        year = today.year();
        const QDate thisMonth(year, today.month(), 1);
        for (const auto &[code, name] : {std::pair{"501", "办公费"}, {"502", "差旅费"}, {"503", "设备费"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
        db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学经费')"));
        db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 终止日期) VALUES ('02', '旧经费', ?)"),
                  {QDate(2020, 1, 1)});
        // The annual plan of the year, started, and a department plan of the
        // same year that must never be taken for it.
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
                  {s("JH-%1").arg(year), year, QDate(year, 1, 2)});
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期, 部门代号) VALUES ('BM-1', ?, ?, 'D1')"),
                  {year, QDate(year, 1, 2)});
        db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 经费名称, 年度预算总额) VALUES (?, '01', 'A1', '教材费', 5000)"),
                  {s("JH-%1").arg(year)});
        db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 经费名称, 年度预算总额) VALUES ('BM-1', '01', 'X9', '部门行', 1)"));
        // Special funds: in use, ended this month, ended last month, not started.
        const auto special = [&](const char *code, const QVariant &started, const QVariant &ended) {
            db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 执行日期, 终止日期) VALUES (?, ?, ?, ?)"),
                      {s(code), s(code) + s("专项"), started, ended});
        };
        special("ZX1", QDate(2024, 1, 1), QVariant());
        special("ZX2", QDate(2024, 1, 1), thisMonth);
        special("ZX3", QDate(2024, 1, 1), thisMonth.addDays(-1));
        special("ZX4", QVariant(), QVariant());
        db().exec(s("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费) VALUES ('ZX1', '501', 1000), ('ZX1', '502', 2000)"));
        db().exec(s("INSERT INTO KT课题信息 (课题编号, 课题名称, 锁定) VALUES ('KT1', '课题一', 1), ('KT2', '课题二', 0)"));
        db().exec(s("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) VALUES ('KT1', '503', 300)"));
        db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 执行) VALUES ('DG1', '代管一', 1), ('DG2', '代管二', 0)"));
        db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 执行, 终止日期) VALUES ('DG3', '代管三', 1, ?)"),
                  {thisMonth.addDays(-1)});
        db().exec(s("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费) VALUES ('DG1', '501', 10)"));
    }

    void TearDown() override {
        drive::unloadAll();
        core::endSession();
    }

    // 张三 at his post, as the log-in made him.
    static const core::ActingUser &user() { return core::actingUser(); }

    // A stored contract bound to ZX1 and post P1.
    static qint64 addContract(const char *number, const QVariant &effective = QVariant(), const char *amount = "100",
                              const char *type = "付款合同") {
        return db().insertReturningId(
            s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同签订日期, 合同生效日期,"
              " 合同金额, 签约人, 对方签约人, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位, 合同状态, 合同建档人)"
              " VALUES (?, '名称', ?, '对方', ?, ?, ?, ?, '甲', '乙', '专项经费', 'ZX1', 'D1', 'P1', '履行中', 'E1')"),
            {s(number), s(type), QDate(2025, 1, 1), QDate(2025, 1, 1), effective, s(amount)});
    }
    static qint64 addPlanRow(const char *number, const char *amount, const char *subject = "501", int receipt = 0) {
        return db().insertReturningId(
            s("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号, 科目名称) VALUES (?, ?, ?, ?, ?, '科目')"),
            {receipt, s(number), QDate(2025, 6, 1), s(amount), s(subject)});
    }
    static void addMilestone(const char *number, const char *stage, const QDate &d = QDate(2025, 3, 1)) {
        db().exec(s("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求, 完成情况, 检查人) VALUES (?, ?, ?, '要求', '已完成', '检')"),
                  {s(number), d, s(stage)});
    }

    // A new filing window, shown.
    static frm合同建档处理 *newFiling() { return contracts::openContractFiling(QString()); }

    // Fills every box of the main panel validly and binds ZX1 and P1.
    static void fillValid(frm合同建档处理 *w, const char *number) {
        drive::type(w->Text1[0], s(number));
        drive::type(w->Text1[1], s("采购合同"));
        drive::type(w->Text1[2], s("某公司"));
        drive::type(w->Text1[3], s("2025-01-01"));
        drive::type(w->Text1[5], s("2025-01-02"));
        drive::type(w->Text1[6], s("100.00"));
        drive::type(w->Text1[7], s("甲"));
        drive::type(w->Text1[8], s("乙"));
        bindFund(w, 1, "ZX1");
        bindPost(w, "$D1", "处长");
    }
    static void bindFund(frm合同建档处理 *w, int kind, const char *code) {
        drive::click(w->Option1[kind]);
        drive::click(w->Command6);
        drive::clickItem(w->List1, s(code));
    }
    static void bindPost(frm合同建档处理 *w, const char *node, const char *post) {
        drive::click(w->Command1);
        drive::clickNode(w->TreeView1, s(node));
        drive::clickItem(w->List2, s(post));
    }

    QDate today;
    int year = 0;
};

}  // namespace filing
