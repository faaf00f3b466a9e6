// Register contracts of three types (paying without a countersign path,
// receiving with one, one without a prefix), a department with two posts,
// and builders for contracts in any state.
#pragma once
#include "contracts/ContractActing.h"
#include "contracts/ContractRegisterData.h"
#include "core/ActingUser.h"
#include "funds/WindowDriving.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace registerdata {

using drive::s;

// A contract's stored life-cycle columns.
struct Stage {
    // A null pointer here is stored as NULL, so a test can also build a contract that has no state
    // at all.
    const char *state = "签约中";
    bool submitted = false, ended = false;
    // Left invalid it is stored as NULL, which keeps "no outcome yet" distinct from a stored 0 or
    // 1.
    QVariant passed{};
    QDate signing{}, effective{}, terminated{};
};

// Base for the register's tests. Each test starts from emptied tables, the same small organisation
// and a live session; contracts are left to the test, which adds them with addContract or
// describes them with edit.
class RegisterTest : public test::DbTest {
public:
    // 张三 at his post, as the log-in made him.
    static core::ActingUser user() { return core::actingUser(); }

protected:
    void SetUp() override {
        clearTables({s("职能部门类别"), s("岗位类别"), s("职能部门new"), s("上级部门new"), s("岗位信息new"),
                     s("员工档案"), s("合同信息"), s("合同类型"), s("合同类型流转路径设置"), s("合同流转信息表"),
                     s("合同单元信息"), s("合同信息附件"), s("合同付款计划表"), s("合同收款计划表"),
                     s("合同付款记录"), s("合同收款记录"), s("合同履行计划表"), s("供方信息"), s("供方单位基本信息"),
                     s("供方对应部门"), s("专项审核权限表"), s("合同收付款计划表"), s("合同收付款记录"),
                     s("合同实际流转路径设置"), s("收款计划表"), s("实际收款表"), s("岗位员工new"),
                     s("岗位权限设置"), s("GroupPrivilege")});
        // P1 is held by E1, while P2 is given no employee and D2 no post, so tests have a vacant
        // post and an empty department to work with.
        test::OrgBuilder org(db());
        org.department(s("D1"), s("合同处"));
        org.department(s("D2"), s("后勤处"));
        org.employee(s("E1"), s("张三"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P2"), s("科员"), s("D1"));
        // 张三 keeps the register, its plans and attachments, and the types.
        org.assign(s("E1"), s("P1"), true);
        // Rights reach 张三 indirectly: the group G1 is granted to his post P1, and the loop below
        // gives G1 each right by its control name.
        org.grant(s("G1"), s("P1"));
        for (const core::Right &r : {contracts::kRegisterRight, contracts::kTypesRight, contracts::kAttachmentsRight,
                                     contracts::kCountersignRight})
            org.privilege(s("G1"), r.control, true);
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
        // T1 and T2 carry both a subject and a prefix. T3 has an empty subject and a NULL prefix,
        // which covers types that cannot supply either.
        db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字) VALUES"
                    " ('T1', '采购', '付款合同', '501', 'FK'), ('T2', '服务', '收款合同', '601', 'SK'),"
                    " ('T3', '无字', '付款合同', '', NULL)"));
        // Only T2 gets a default path, a single step at P1 with the decision right; T1 and T3 have
        // none.
        db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号)"
                    " VALUES ('T2', 'D1', 'P1', 1, 1)"));
    }
    // Windows are unloaded while the session still exists, so nothing they do on closing runs
    // without a user.
    void TearDown() override {
        drive::unloadAll();
        core::endSession();
    }


    // Writes the row directly with SQL instead of going through the register, so a test can set up
    // any combination of columns, even one the life cycle would not reach. Returns the new row's
    // ID, which state() takes.
    static qint64 addContract(const char *number, const Stage &st = {}, const char *type = "T1",
                              const char *dept = "D1", const QDate &end = QDate(2026, 12, 31)) {
        // Fixed times keep results repeatable: a submitted contract dates from 5 January 2026, an
        // ended circulation from 9 January.
        const QDateTime submitted(QDate(2026, 1, 5), QTime(9, 0));
        return db().insertReturningId(
            s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 对应部门,"
              " 合同状态, 提交日期, 流转结束日期, 流转通过, 合同签订日期, 合同生效日期, 合同中止日期, 合同金额)"
              " VALUES (?, '名称', ?, '对方', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1000)"),
            {s(number), s(type), QDate(2026, 1, 1), end, s(dept), st.state ? QVariant(s(st.state)) : QVariant(),
             st.submitted ? QVariant(submitted) : QVariant(), st.ended ? QVariant(QDate(2026, 1, 9)) : QVariant(),
             st.passed, db::orNull(st.signing), db::orNull(st.effective), db::orNull(st.terminated)});
    }
    // A filled-in edit for tests to vary: they change the one field they are about and leave the
    // rest. The dates match addContract's defaults, the whole of 2026.
    static contracts::reg::ContractEdit edit(const char *name = "新合同", const char *type = "T1") {
        contracts::reg::ContractEdit e;
        e.name = s(name);
        e.typeCode = s(type);
        e.counterparty = s("某公司");
        e.start = QDate(2026, 1, 1);
        e.end = QDate(2026, 12, 31);
        return e;
    }
    // Reads the column afresh from the database, so it shows what was really stored. NULL comes
    // back as an empty string.
    static QString state(qint64 id) {
        return db().scalar(s("SELECT 合同状态 FROM 合同信息 WHERE ID = ?"), {id}).toString();
    }
};

}  // namespace registerdata
