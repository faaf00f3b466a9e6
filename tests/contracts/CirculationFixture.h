// Contracts ready for countersign: two departments, four posts whose holders
// are E1 (who also holds P4), E2 and E3, a parallel and a sequential type.
// Every post may submit, answer and use the register; only P1 may edit
// paths and attachments. The session is E1's at P1.
#pragma once
#include "contracts/ContractCirculation.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <map>
#include <stdexcept>

namespace circ {

using drive::s;
namespace cc = contracts::circulation;

class CirculationTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("职能部门类别"), s("岗位类别"), s("职能部门new"), s("上级部门new"), s("岗位信息new"),
                     s("员工档案"), s("合同信息"), s("合同类型"), s("合同类型流转路径设置"), s("合同流转信息表"),
                     s("合同实际流转路径设置"), s("合同附件"), s("专项审核权限表"), s("GroupPrivilege"),
                     s("岗位权限设置"), s("岗位员工new")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("合同处"));
        org.department(s("D2"), s("财务处"));
        org.employee(s("E1"), s("张三"), s("x"));
        org.employee(s("E2"), s("李四"), s("x"));
        org.employee(s("E3"), s("王五"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P2"), s("科长"), s("D1"), s("E2"));
        org.post(s("P3"), s("会计"), s("D2"), s("E3"));
        org.post(s("P4"), s("出纳"), s("D2"), s("E1"));
        org.assign(s("E1"), s("P1"), true);
        org.assign(s("E2"), s("P2"), true);
        org.assign(s("E3"), s("P3"), true);
        org.assign(s("E1"), s("P4"), false);
        db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES"
                    " ('T1', '采购', '付款合同', '501', 'FK', 1), ('T2', '服务', '收款合同', '601', 'SK', 0)"));
        // E1's P1 may edit paths and attachments; the other posts may not.
        org.privilege(s("GC"), s("frm合同流转路径修改"), true);
        org.privilege(s("GC"), s("frm合同附件处理"), true);
        org.grant(s("GC"), s("P1"));
        for (const char *control : {"frm合同提交流转", "frm合同流转信息", "frm合同管理"})
            org.privilege(s("GA"), s(control), true);
        for (const char *post : {"P1", "P2", "P3", "P4"})
            org.grant(s("GA"), s(post));
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
    }
    void TearDown() override {
        drive::unloadAll();
        core::endSession();
    }

    static void addContract(const char *number, const char *type = "T1") {
        db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同签订日期, 合同金额)"
                    " VALUES (?, ?, ?, '对方', 'D1', '签约中', ?, 1000)"),
                  {s(number), s(number) + s("名称"), s(type), QDate(2026, 3, 1)});
    }
    // A user logged in under a post, as data functions are told.
    static core::LogonContext user(const char *id, const char *post) {
        core::LogonContext who;
        who.LogonUserId = s(id);
        who.LogonPostCode = s(post);
        return who;
    }
    static QString departmentOf(const char *post) {
        return QString::fromUtf8(post) == s("P3") || QString::fromUtf8(post) == s("P4") ? s("D2") : s("D1");
    }
    // The employee logged in at his post (E1 at P1 unless told).
    static core::ActingUser as(const char *id, const char *post = nullptr) {
        static const std::map<QString, const char *> first{{s("E1"), "P1"}, {s("E2"), "P2"}, {s("E3"), "P3"}};
        const char *at = post ? post : first.at(s(id));
        return test::logIn(db(), s(id), s("x"), departmentOf(at), s(at));
    }
    // The contract as the circulation windows read it.
    static db::Image<cc::CirculatedContract> asRead(const char *number, const db::Db &on = db()) {
        const std::optional<cc::ContractHead> head = cc::contractHead(on, s(number));
        if (!head)
            throw std::runtime_error("no such contract");
        return *head->image;
    }
    // Submitted from the submission window by the session's user.
    static db::WriteResult submit(const char *number, const std::vector<cc::Step> &steps, cc::Mode mode,
                                  const db::Db &on = db()) {
        return cc::submit(on, core::actingUser(), asRead(number, on), steps, mode, cc::SubmittedFrom::SubmissionWindow);
    }
    // The user's in-tray entry of the pending record of `post` on `number`.
    static std::optional<db::ListHandle<cc::CountersignRecord>> listed(const core::ActingUser &who, const char *number,
                                                                      const char *post) {
        const qint64 record = pending(number, post);
        for (const cc::InTrayEntry &e : cc::inTray(db(), who.employeeId()))
            if (e.recordId == record)
                return e.record;
        return std::nullopt;
    }
    static cc::Step step(const char *dept, const char *post, bool right = false) {
        return {s(dept), s(post), right};
    }
    // The pending record of `post` on `number` (0 when none).
    static qint64 pending(const char *number, const char *post) {
        return db().scalar(s("SELECT MIN(ID) FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ? AND 日期 IS NULL"),
                           {s(number), s(post)})
            .toLongLong();
    }
    // The holder's answer to the record of `post`, as his in-tray lists it,
    // logged in at that post when it is one of his.
    static db::WriteResult answer(const char *number, const char *post, const char *user, bool agree,
                                  const db::Db &on = db()) {
        const core::ActingUser who = as(user, (s(user) == s("E1") && s(post) == s("P4")) ? "P4" : nullptr);
        const auto record = listed(who, number, post);
        if (!record)
            throw std::runtime_error("the record is not in the user's in-tray");
        return cc::answer(on, who, *record, agree ? cc::Answer::Agree : cc::Answer::Disagree,
                          agree ? QString() : s("不同意"));
    }
    static int records(const char *number) {
        return db().scalar(s("SELECT COUNT(*) FROM 合同流转信息表 WHERE 合同编号 = ?"), {s(number)}).toInt();
    }
};

}  // namespace circ
