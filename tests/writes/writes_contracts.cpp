// The writes of contracts: the filing window's contract, plan rows,
// milestones and documents; the register's contracts with their life cycle,
// attachments, plans and performance plans. Contract money (payments,
// receipts, bills, reversals) is in writes_contract_money.cpp.
#include "ContractCases.h"
#include "WriteTable.h"

#include "contracts/BillData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPlanData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractState.h"
#include "contracts/PerformancePlanData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace writes {
namespace {

using namespace contracts;
using namespace contractcases;

reg::ContractEdit editOf(const reg::Contract &c) {
    reg::ContractEdit e;
    e.name = c.name;
    e.typeCode = c.typeCode;
    e.counterparty = c.counterparty;
    e.amount = c.amount;
    e.start = c.start;
    e.end = c.end;
    e.terms = c.terms;
    return e;
}

// ================================================================== filing

struct FilingCase {
    ContractRecord asRead, edit;
};

const bool kSaveContract = [] {
    Add<FilingCase> a("contracts::saveContract", "contracts", "合同信息");
    a.arrange([](World &w, FilingCase &c) {
         c.asRead = filedContract(w);
         c.edit = c.asRead;
         c.edit.name = u("改过的合同");
     })
        .act([](World &w, FilingCase &c) {
            SavedContract saved;
            return Outcome::of(saveContract(w.db, c.edit, c.asRead, {}, u("1003"), saved));
        })
        .checkDone([](World &w, FilingCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(), u("改过的合同"));
        })
        .probe(Probe::ChangedMeanwhile, u("合同金额被改"),
               [](World &w, FilingCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 合同金额 = 999 WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"),
               [](World &w, FilingCase &c) { deleteContractRow(w, c.asRead.id); })
        .probe(Probe::CodeMissing, u("经费不存在"), [](World &, FilingCase &c) { c.edit.fundCode = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("岗位不存在"), [](World &, FilingCase &c) { c.edit.postCode = u("NO-SUCH"); })
        .sound(
            Probe::CodeWithBlanks, u("岗位代号带空格"), [](World &, FilingCase &c) { c.edit.postCode = u(" 002002 "); },
            [](World &w, FilingCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 事务处理岗位 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(),
                          u("002002"));
            })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, FilingCase &c) { c.edit.amount = *Money::parse(u("100.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, FilingCase &c) { c.edit.name = longText(); })
        .na(Probe::OtherDepartment, u("the filing binds a contract to any department's handling post, as its pickers "
                                      "list every department; the user is only named as the filer"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no post: the user is only named as the filer of a new contract"))
        .na(Probe::SameRowTwice, u("writes one row"))
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<FilingCase>(a, A::EditFiling, [](FilingCase &c) { return c.asRead.id; });
    return true;
}();

struct PlanRowCase {
    ContractRecord asRead;
    PlanRow row;
    qint64 stored = 0;  // a stored row of the contract
};

// A filed contract with one stored payment row, and another row to write.
void filedWithPlan(World &w, PlanRowCase &c) {
    c.asRead = filedContract(w);
    const db::WriteResult r = insertPlanRow(w.db, c.asRead, planRowOf(w), u("1003"));
    require(r, "试写收付款计划未能保存");
    c.stored = r.value.toLongLong();
    c.row = planRowOf(w, 50);
}

template <class Ctx>
Add<Ctx> &filingPlanProbes(Add<Ctx> &a) {
    a.probe(Probe::ChangedMeanwhile, u("合同名称被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '别的名称' WHERE ID = ?"), {c.asRead.id});
            })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .na(Probe::OtherDepartment, u("the filing window's plans are kept by whoever the menu grants the filing"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no post: the user is only named as the row's writer"))
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<Ctx>(a, A::FilingPlan, [](Ctx &c) { return c.asRead.id; });
    return a;
}

const bool kInsertPlanRow = [] {
    Add<PlanRowCase> a("contracts::insertPlanRow", "contracts", "合同收付款计划表");
    a.arrange(filedWithPlan)
        .act([](World &w, PlanRowCase &c) { return Outcome::of(insertPlanRow(w.db, c.asRead, c.row, u("1003"))); })
        .probe(Probe::CodeMissing, u("科目不在经费计划中"), [](World &, PlanRowCase &c) { c.row.subjectCode = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("科目代号带空格"),
               [](World &, PlanRowCase &c) { c.row.subjectCode = u(" ") + c.row.subjectCode + u(" "); })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, PlanRowCase &c) { c.row.amount = *Money::parse(u("50.005")); })
        .sound(Probe::LongText, u("条件五千字"), [](World &, PlanRowCase &c) { c.row.condition = longText(); },
               [](World &w, PlanRowCase &c) {
                   EXPECT_EQ(scalar(w, "SELECT MAX(length(条件)) FROM 合同收付款计划表 WHERE 合同编号 = ?",
                                    {c.asRead.number}).toInt(),
                             5000);
               })
        .na(Probe::SameRowTwice, u("adds one row"));
    filingPlanProbes(a);
    return true;
}();

const bool kUpdatePlanRow = [] {
    Add<PlanRowCase> a("contracts::updatePlanRow", "contracts", "合同收付款计划表");
    a.arrange([](World &w, PlanRowCase &c) {
         filedWithPlan(w, c);
         c.row.id = c.stored;
     })
        .act([](World &w, PlanRowCase &c) { return Outcome::of(updatePlanRow(w.db, c.asRead, c.row)); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, PlanRowCase &c) {
                   w.other.exec(u("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {c.stored});
               })
        .probe(Probe::CodeMissing, u("计划行不存在"), [](World &, PlanRowCase &c) { c.row.id = -1; })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, PlanRowCase &c) { c.row.amount = *Money::parse(u("50.005")); })
        .sound(Probe::LongText, u("条件五千字"), [](World &, PlanRowCase &c) { c.row.condition = longText(); },
               [](World &w, PlanRowCase &c) {
                   EXPECT_EQ(scalar(w, "SELECT length(条件) FROM 合同收付款计划表 WHERE ID = ?", {c.stored}).toInt(), 5000);
               })
        .na(Probe::CodeWithBlanks, u("takes no code: the row keeps its subject"))
        .na(Probe::SameRowTwice, u("writes one row"));
    filingPlanProbes(a);
    return true;
}();

const bool kDeletePlanRow = [] {
    Add<PlanRowCase> a("contracts::deletePlanRow", "contracts", "合同收付款计划表");
    a.arrange(filedWithPlan)
        .act([](World &w, PlanRowCase &c) { return Outcome::of(deletePlanRow(w.db, c.asRead, c.stored)); })
        .probe(
            Probe::DeletedMeanwhile, u("计划行被删"),
            [](World &w, PlanRowCase &c) { w.other.exec(u("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {c.stored}); })
        .probe(Probe::CodeMissing, u("计划行不存在"), [](World &, PlanRowCase &c) { c.stored = -1; })
        .na(Probe::CodeWithBlanks, u("takes a row's key, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    filingPlanProbes(a);
    return true;
}();

struct MilestoneCase {
    ContractRecord asRead;
    Milestone milestone;
    qint64 stored = 0;
    // The register's performance plan deletes by the milestone's key alone.
    bool byKey = false;
    reg::Contract registered;
};

void filedWithMilestone(World &w, MilestoneCase &c) {
    c.asRead = filedContract(w);
    const db::WriteResult r = insertMilestone(w.db, c.asRead, {0, w.today, u("交付"), u("按清单交付")});
    require(r, "试写履行计划未能保存");
    c.stored = r.value.toLongLong();
    c.milestone = {c.stored, w.today.addDays(10), u("验收"), u("验收合格")};
}

const bool kInsertMilestone = [] {
    Add<MilestoneCase> a("contracts::insertMilestone", "contracts", "合同履行计划表");
    a.arrange([](World &w, MilestoneCase &c) {
         filedWithMilestone(w, c);
         c.milestone.id = 0;
     })
        .act([](World &w, MilestoneCase &c) { return Outcome::of(insertMilestone(w.db, c.asRead, c.milestone)); })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, MilestoneCase &c) { c.milestone.stage = longText(); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("adds one row"));
    filingPlanProbes(a);
    return true;
}();

const bool kUpdateMilestone = [] {
    Add<MilestoneCase> a("contracts::updateMilestone", "contracts", "合同履行计划表");
    a.arrange(filedWithMilestone)
        .act([](World &w, MilestoneCase &c) { return Outcome::of(updateMilestone(w.db, c.asRead, c.milestone)); })
        .probe(
            Probe::DeletedMeanwhile, u("节点被删"),
            [](World &w, MilestoneCase &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.stored}); })
        .probe(Probe::CodeMissing, u("节点不存在"), [](World &, MilestoneCase &c) { c.milestone.id = -1; })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, MilestoneCase &c) { c.milestone.stage = longText(); })
        .na(Probe::CodeWithBlanks, u("takes a row's key, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one row"));
    filingPlanProbes(a);
    return true;
}();

// Both ways of deleting a milestone: the filing window's (by the contract
// as read) and the register's performance plan's (by the milestone's key,
// while the register contract is not submitted).
const bool kDeleteMilestone = [] {
    Add<MilestoneCase> a("contracts::deleteMilestone", "contracts", "合同履行计划表");
    const auto onRegister = [](World &w, MilestoneCase &c) {
        c.byKey = true;
        c.registered = registered(w);
        PerformanceNode n;
        n.stage = u("交付");
        n.deadline = w.today;
        const db::WriteResult r = insertPerformanceNode(w.db, c.registered.number, n);
        require(r, "试写履行节点未能保存");
        c.stored = r.value.toLongLong();
    };
    a.arrange(filedWithMilestone)
        .act([](World &w, MilestoneCase &c) {
            return Outcome::of(c.byKey ? deleteMilestone(w.db, c.stored) : deleteMilestone(w.db, c.asRead, c.stored));
        })
        .probe(
            Probe::DeletedMeanwhile, u("节点被删"),
            [](World &w, MilestoneCase &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.stored}); })
        .probe(Probe::DeletedMeanwhile, u("登记合同的节点被删"),
               [onRegister](World &w, MilestoneCase &c) {
                   onRegister(w, c);
                   w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.stored});
               })
        .probe(Probe::CodeMissing, u("节点不存在"), [](World &, MilestoneCase &c) { c.stored = -1; })
        .na(Probe::CodeWithBlanks, u("takes a row's key, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    filingPlanProbes(a);
    for (S s : contractStates().statesRefusing(A::EditRegister))
        a.probe(Probe::StateNotOffered, u("登记合同") + stateLabel(s), [onRegister, s](World &w, MilestoneCase &c) {
            onRegister(w, c);
            putInState(w.other, w.today, c.registered.id, s);
        });
    return true;
}();

struct DocumentCase {
    ContractRecord asRead;
    qint64 document = 0;
};

const bool kDeleteDocument = [] {
    Add<DocumentCase> a("contracts::deleteDocument", "contracts", "合同信息附件");
    a.arrange([](World &w, DocumentCase &c) {
         c.asRead = filedContract(w);
         c.document = w.db.insertReturningId(
             u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, 'a.txt', '文档', ?)"),
             {c.asRead.id, c.asRead.number, QByteArray("x")});
     })
        .act([](World &w, DocumentCase &c) { return Outcome::of(deleteDocument(w.db, c.asRead, c.document)); })
        .probe(Probe::ChangedMeanwhile, u("合同名称被改"),
               [](World &w, DocumentCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '别的名称' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(
            Probe::DeletedMeanwhile, u("文档被删"),
            [](World &w, DocumentCase &c) { w.other.exec(u("DELETE FROM 合同信息附件 WHERE ID = ?"), {c.document}); })
        .probe(Probe::CodeMissing, u("另一合同的文档"),
               [](World &w, DocumentCase &c) {
                   const ContractRecord other = filedContract(w);
                   c.document = w.db.insertReturningId(
                       u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, 'b.txt', '文档', ?)"),
                       {other.id, other.number, QByteArray("y")});
               })
        .na(Probe::OtherDepartment, u("the filing window's documents are kept by whoever the menu grants the filing"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, u("takes no post"))
        .na(Probe::CodeWithBlanks, u("takes a row's key, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"))
        .na(Probe::NotGbk, u("deletes a stored document; no file receives it"));
    refusedInStates<DocumentCase>(a, A::EditFiling, [](DocumentCase &c) { return c.asRead.id; });
    return true;
}();

// ================================================================== register

struct RegisterCase {
    reg::Contract asRead;
    reg::ContractEdit edit;
    QString typeName = u("设备采购");
    QString typed, department = kDept, renewed;
    QString number;  // what an insert stored
};

const bool kInsertContract = [] {
    Add<RegisterCase> a("contracts::reg::insertContract", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.edit.name = u("新登记合同");
         c.edit.typeCode = u("HT01");
         c.edit.counterparty = u("对方单位");
         c.edit.amount = Money::fromInt(500);
         c.edit.start = w.today;
         c.edit.end = w.today.addYears(1);
         c.typed = w.unique(u("WRN"));
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(reg::insertContract(w.db, c.edit, c.typeName, c.typed, c.department, c.renewed, c.number));
        })
        .probe(Probe::StateNotOffered, u("续签的原合同已不是已中止"),
               [](World &w, RegisterCase &c) {
                   const reg::Contract renewed = registeredIn(w, S::Terminated);
                   c.renewed = renewed.number;
                   putInState(w.other, w.today, renewed.id, S::InForce);
               })
        .probe(Probe::DeletedMeanwhile, u("续签的原合同被删"),
               [](World &w, RegisterCase &c) {
                   const reg::Contract renewed = registeredIn(w, S::Terminated);
                   c.renewed = renewed.number;
                   deleteContractRow(w, renewed.id);
               })
        .probe(Probe::CodeMissing, u("部门不存在"), [](World &, RegisterCase &c) { c.department = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("合同类型不存在"),
               [](World &, RegisterCase &c) { c.edit.typeCode = u("NO-SUCH"); })
        .sound(
            Probe::CodeWithBlanks, u("部门代号带空格"), [](World &, RegisterCase &c) { c.department = u(" 002 "); },
            [](World &w, RegisterCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 对应部门 FROM 合同信息 WHERE 合同编号 = ?", {c.typed}).toString(), kDept);
            })
        .probe(Probe::CodeWithBlanks, u("合同编号带空格"),
               [](World &, RegisterCase &c) { c.typed = u(" ") + c.typed + u(" "); })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, RegisterCase &c) { c.edit.amount = *Money::parse(u("500.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, RegisterCase &c) { c.edit.name = longText(); })
        .na(Probe::ChangedMeanwhile, u("a new contract: nothing read can have changed (its renewed contract's state "
                                       "is probed as a state)"))
        .na(Probe::OtherDepartment, u("takes no acting user: the register's editor is granted by the menu, and the "
                                      "list opens it for the departments the user may show"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user or post"))
        .na(Probe::SameRowTwice, u("writes one contract"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

// The probes common to the register editor's actions on its contract.
template <class Ctx>
Add<Ctx> &editorProbes(Add<Ctx> &a, A action) {
    a.probe(Probe::ChangedMeanwhile, u("合同金额与对方单位被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同信息 SET 合同金额 = 999, 对方单位 = '另一家' WHERE ID = ?"), {c.asRead.id});
            })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .na(Probe::OtherDepartment, u("takes no acting user: the register's editor is granted by the menu, and the "
                                      "list opens it for the departments the user may show"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user or post"))
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<Ctx>(a, action, [](Ctx &c) { return c.asRead.id; });
    return a;
}

const bool kUpdateContract = [] {
    Add<RegisterCase> a("contracts::reg::updateContract", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.asRead = registered(w);
         c.edit = editOf(c.asRead);
         c.edit.name = u("改过的登记合同");
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(reg::updateContract(w.db, c.asRead.image, c.edit, c.renewed));
        })
        .checkDone([](World &w, RegisterCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(), u("改过的登记合同"));
        })
        .probe(Probe::CodeMissing, u("合同类型不存在"), [](World &, RegisterCase &c) { c.edit.typeCode = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("合同类型代号带空格"),
               [](World &, RegisterCase &c) { c.edit.typeCode = u(" HT01 "); })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, RegisterCase &c) { c.edit.amount = *Money::parse(u("500.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, RegisterCase &c) { c.edit.name = longText(); })
        .na(Probe::SameRowTwice, u("writes one contract"));
    editorProbes(a, A::EditRegister);
    return true;
}();

struct LifeCase {
    reg::Contract asRead;
    QString text;  // the signatory, the termination's reason
    reg::DeleteFrom from = reg::DeleteFrom::Editor;
};

// An entry of one life-cycle action on a contract in the state that offers it.
template <class Act>
void lifeCycle(const char *function, S offeredIn, A action, Act act, const char *longTextColumn = nullptr) {
    Add<LifeCase> a(u(function), u("contracts"), u("合同信息"));
    a.arrange([offeredIn](World &w, LifeCase &c) { c.asRead = registeredIn(w, offeredIn); })
        .act([act](World &w, LifeCase &c) { return Outcome::of(act(w, c)); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one contract"));
    if (longTextColumn) {
        const QString column = u(longTextColumn);
        a.probe(Probe::LongText, column + u("五千字"), [](World &, LifeCase &c) { c.text = longText(); });
    } else {
        a.na(Probe::LongText, u("takes no text, or one its column holds whole"));
    }
    editorProbes(a, action);
}

const bool kLifeCycle = [] {
    lifeCycle("contracts::reg::signContract", S::Passed, A::Sign, [](World &w, LifeCase &c) {
        return reg::signContract(w.db, c.asRead.image, w.today, c.text.isEmpty() ? u("乙") : c.text, u("甲"), true);
    }, "对方签约人");
    lifeCycle("contracts::reg::putIntoEffect", S::Signed, A::PutIntoEffect,
              [](World &w, LifeCase &c) { return reg::putIntoEffect(w.db, c.asRead.image, w.today); });
    lifeCycle("contracts::reg::endForRenewal", S::InForce, A::Renew,
              [](World &w, LifeCase &c) { return reg::endForRenewal(w.db, c.asRead.image, w.today); });
    lifeCycle("contracts::reg::voidContract", S::Entering, A::Void,
              [](World &w, LifeCase &c) { return reg::voidContract(w.db, c.asRead.image, w.today); });
    return true;
}();

const bool kTerminate = [] {
    Add<LifeCase> a("contracts::reg::terminateContract", "contracts", "合同信息");
    a.arrange([](World &w, LifeCase &c) {
         c.asRead = registeredIn(w, S::InForce);
         c.text = u("对方违约");
     })
        .act([](World &w, LifeCase &c) {
            return Outcome::of(reg::terminateContract(w.db, c.asRead.image, w.today, c.text));
        })
        .sound(
            Probe::LongText, u("中止原因五千字"), [](World &, LifeCase &c) { c.text = longText(); },
            [](World &w, LifeCase &c) {
                EXPECT_EQ(scalar(w, "SELECT length(中止原因) FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toInt(), 5000);
            })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one contract"));
    editorProbes(a, A::Terminate);
    return true;
}();

const bool kDeleteContract = [] {
    Add<LifeCase> a("contracts::reg::deleteContract", "contracts", "合同信息");
    a.arrange([](World &w, LifeCase &c) { c.asRead = registered(w); })
        .act([](World &w, LifeCase &c) {
            const db::RecordImage asRead = c.from == reg::DeleteFrom::Editor ? c.asRead.image : contractWithId(c.asRead.id);
            return Outcome::of(reg::deleteContract(w.db, asRead, c.from));
        })
        .probe(Probe::StateNotOffered, u("列表删除已提交的合同"),
               [](World &w, LifeCase &c) {
                   c.from = reg::DeleteFrom::List;
                   putInState(w.other, w.today, c.asRead.id, S::InCirculation);
               })
        .probe(Probe::StateNotOffered, u("列表删除会签通过后已生效的合同"),
               [](World &w, LifeCase &c) {
                   c.from = reg::DeleteFrom::List;
                   putInState(w.other, w.today, c.asRead.id, S::InForce);
                   w.other.exec(u("UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 流转通过 = 1 WHERE ID = ?"),
                                {w.today, w.today, c.asRead.id});
               })
        .probe(Probe::StateNotOffered, u("已为其预开票据"),
               [](World &w, LifeCase &c) {
                   const FreeBill bill = freshBill(w);
                   w.other.exec(u("INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 摘要, 金额, 合同ID)"
                                  " VALUES (?, ?, ?, '预开', 10, ?)"),
                                {bill.number, demoBook(w), bill.id, c.asRead.id});
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one contract with its rows"))
        .na(Probe::LongText, u("takes no text"));
    editorProbes(a, A::Delete);
    return true;
}();

// The circulation's conditional update of a contract, which carries the
// state it is offered in as its statement's condition.
const bool kConditionalUpdate = [] {
    Add<LifeCase> a("contracts::reg::conditionalUpdate", "contracts", "合同信息");
    a.arrange([](World &w, LifeCase &c) {
         c.asRead = registered(w);
         c.text = u("改名");
     })
        .act([](World &w, LifeCase &c) {
            return Outcome::of(
                reg::conditionalUpdate(w.db, c.asRead.id, u("合同名称 = ?"), reg::offeredForSave(), {c.text}));
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站提交了会签"),
               [](World &w, LifeCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 提交日期 = ? WHERE ID = ?"), {w.today, c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, LifeCase &c) { deleteContractRow(w, c.asRead.id); })
        .probe(Probe::StateNotOffered, u("已作废"),
               [](World &w, LifeCase &c) { putInState(w.other, w.today, c.asRead.id, S::Voided); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, LifeCase &c) { c.text = longText(); })
        .na(Probe::OtherDepartment, u("a helper of the circulation's writes, which take their own users"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("a helper of the circulation's writes, which take their own users"))
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code: its columns are the caller's fixed text"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one contract"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

struct AttachmentCase {
    reg::Contract asRead;
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
    QString path;
    qint64 attachment = 0;
};

void withFile(World &w, AttachmentCase &c) {
    c.asRead = registered(w);
    c.path = c.dir->filePath(u("清单.txt"));
    QFile f(c.path);
    f.open(QIODevice::WriteOnly);
    f.write("设备清单");
}

template <class Ctx>
Add<Ctx> &attachmentProbes(Add<Ctx> &a) {
    a.probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .na(Probe::ChangedMeanwhile, u("keeps no image of the contract: an attachment goes with whatever it holds "
                                       "while its state offers the editor's edits"))
        .na(Probe::OtherDepartment, u("takes no acting user: the register's editor is granted by the menu"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user or post"))
        .na(Probe::CodeWithBlanks, u("takes keys and a file's path, never typed codes"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one attachment"))
        .na(Probe::LongText, u("takes no text but a file's own name"))
        .na(Probe::NotGbk, u("the attachment's bytes are stored as they are; its working copy keeps its name"));
    refusedInStates<Ctx>(a, A::EditRegister, [](Ctx &c) { return c.asRead.id; });
    return a;
}

const bool kAddAttachment = [] {
    Add<AttachmentCase> a("contracts::reg::addAttachment", "contracts", "合同信息附件");
    a.arrange(withFile)
        .act([](World &w, AttachmentCase &c) { return Outcome::of(reg::addAttachment(w.db, c.asRead.id, c.path)); })
        .probe(Probe::CodeMissing, u("合同不存在"), [](World &, AttachmentCase &c) { c.asRead.id = -1; })
        .probe(Probe::CodeMissing, u("文件不存在"),
               [](World &, AttachmentCase &c) { c.path = c.dir->filePath(u("没有.txt")); });
    attachmentProbes(a);
    return true;
}();

const bool kDeleteAttachment = [] {
    Add<AttachmentCase> a("contracts::reg::deleteAttachment", "contracts", "合同信息附件");
    a.arrange([](World &w, AttachmentCase &c) {
         withFile(w, c);
         const db::WriteResult r = reg::addAttachment(w.db, c.asRead.id, c.path);
         require(r, "试写附件未能保存");
         c.attachment = r.value.toLongLong();
     })
        .act([](World &w, AttachmentCase &c) { return Outcome::of(reg::deleteAttachment(w.db, c.attachment)); })
        .probe(Probe::DeletedMeanwhile, u("附件被删"),
               [](World &w, AttachmentCase &c) {
                   w.other.exec(u("DELETE FROM 合同信息附件 WHERE ID = ?"), {c.attachment});
               })
        .probe(Probe::CodeMissing, u("附件不存在"), [](World &, AttachmentCase &c) { c.attachment = -1; });
    attachmentProbes(a);
    return true;
}();

// ================================================================== register plans

struct InstalmentCase {
    reg::Contract asRead;
    std::vector<PlanInstalment> rows;
    qint64 stored = 0;
};

void withInstalment(World &w, InstalmentCase &c) {
    c.asRead = registered(w);
    std::vector<PlanInstalment> first(1);
    first[0].date = w.today.addMonths(1);
    first[0].amount = Money::fromInt(300);
    first[0].balance = Money::fromInt(300);
    require(saveInstalments(w.db, PlanSide::Payment, c.asRead.number, first), "试写付款计划未能保存");
    c.stored = first[0].id;
    c.rows = first;
    c.rows[0].amount = Money::fromInt(200);
    c.rows[0].balance = Money::fromInt(200);
    PlanInstalment added;
    added.date = w.today.addMonths(2);
    added.amount = Money::fromInt(100);
    added.balance = Money::fromInt(100);
    c.rows.push_back(added);
}

template <class Ctx>
Add<Ctx> &instalmentProbes(Add<Ctx> &a) {
    a.probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .na(Probe::OtherDepartment, u("takes no acting user: the plan window is the register editor's"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user or post"))
        .na(Probe::CodeWithBlanks, u("takes keys and the contract's stored number, never typed codes"))
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<Ctx>(a, A::EditRegister, [](Ctx &c) { return c.asRead.id; });
    return a;
}

const bool kSaveInstalments = [] {
    Add<InstalmentCase> a("contracts::saveInstalments", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(saveInstalments(w.db, PlanSide::Payment, c.asRead.number, c.rows));
        })
        .probe(Probe::ChangedMeanwhile, u("收款后余额被改"),
               [](World &w, InstalmentCase &c) {
                   w.other.exec(u("UPDATE 合同付款计划表 SET 余额 = 10 WHERE ID = ?"), {c.stored});
               })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, InstalmentCase &c) { w.other.exec(u("DELETE FROM 合同付款计划表 WHERE ID = ?"), {c.stored}); })
        .probe(Probe::CodeMissing, u("合同不存在"),
               [](World &w, InstalmentCase &c) { c.asRead.number = w.unique(u("NOHT")); })
        .probe(Probe::CodeMissing, u("另一合同的计划行"),
               [](World &w, InstalmentCase &c) {
                   InstalmentCase other;
                   withInstalment(w, other);
                   c.rows[0] = other.rows[0];
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, InstalmentCase &c) { c.rows[1].amount = *Money::parse(u("100.005")); })
        .probe(Probe::ThreeDecimals, u("余额三位小数"),
               [](World &, InstalmentCase &c) { c.rows[1].balance = *Money::parse(u("100.005")); })
        .probe(Probe::SameRowTwice, u("同一行两次"),
               [](World &, InstalmentCase &c) {
                   c.rows[1] = c.rows[0];
                   c.rows[1].amount = Money::fromInt(150);
               })
        .sound(Probe::LongText, u("付款条件五千字"), [](World &, InstalmentCase &c) { c.rows[1].condition = longText(); },
               [](World &w, InstalmentCase &c) {
                   EXPECT_EQ(scalar(w, "SELECT MAX(length(付款条件)) FROM 合同付款计划表 WHERE 合同编号 = ?",
                                    {c.asRead.number}).toInt(),
                             5000);
               });
    instalmentProbes(a);
    return true;
}();

const bool kDeleteInstalment = [] {
    Add<InstalmentCase> a("contracts::deleteInstalment", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(deleteInstalment(w.db, PlanSide::Payment, c.stored));
        })
        .probe(
            Probe::DeletedMeanwhile, u("计划行被删"),
            [](World &w, InstalmentCase &c) { w.other.exec(u("DELETE FROM 合同付款计划表 WHERE ID = ?"), {c.stored}); })
        .probe(Probe::CodeMissing, u("计划行不存在"), [](World &, InstalmentCase &c) { c.stored = -1; })
        .na(Probe::ChangedMeanwhile, u("deletes by the row's key; a row with records is refused as such"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    instalmentProbes(a);
    return true;
}();

const bool kClearInstalments = [] {
    Add<InstalmentCase> a("contracts::clearInstalments", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(clearInstalments(w.db, PlanSide::Payment, c.asRead.number));
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站记了付款"),
               [](World &w, InstalmentCase &c) {
                   w.other.exec(u("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 凭证编号) VALUES (?, 10, 'X')"),
                                {c.stored});
               })
        .probe(Probe::CodeMissing, u("合同不存在"),
               [](World &w, InstalmentCase &c) { c.asRead.number = w.unique(u("NOHT")); })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes the contract's rows once"))
        .na(Probe::LongText, u("takes no text"));
    instalmentProbes(a);
    return true;
}();

struct NodeCase {
    reg::Contract asRead;
    PerformanceNode node;
    QString number;
    QString checker = u("检查人");
};

void withNode(World &w, NodeCase &c) {
    c.asRead = registered(w);
    c.number = c.asRead.number;
    c.node.stage = u("交付");
    c.node.requirement = u("按清单交付");
    c.node.deadline = w.today.addMonths(1);
    const db::WriteResult r = insertPerformanceNode(w.db, c.number, c.node);
    require(r, "试写履行节点未能保存");
    c.node.id = r.value.toLongLong();
    c.node.stage = u("验收");
}

const bool kInsertPerformanceNode = [] {
    Add<NodeCase> a("contracts::insertPerformanceNode", "contracts", "合同履行计划表");
    a.arrange(withNode)
        .act([](World &w, NodeCase &c) { return Outcome::of(insertPerformanceNode(w.db, c.number, c.node)); })
        .probe(Probe::CodeMissing, u("合同不存在"), [](World &w, NodeCase &c) { c.number = w.unique(u("NOHT")); })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, NodeCase &c) { c.node.stage = longText(); })
        .na(Probe::ChangedMeanwhile, u("adds a row under the contract by its number; its state is what is checked"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("adds one row"));
    instalmentProbes(a);
    return true;
}();

const bool kUpdatePerformanceNode = [] {
    Add<NodeCase> a("contracts::updatePerformanceNode", "contracts", "合同履行计划表");
    a.arrange(withNode)
        .act([](World &w, NodeCase &c) { return Outcome::of(updatePerformanceNode(w.db, c.node)); })
        .probe(Probe::DeletedMeanwhile, u("节点被删"),
               [](World &w, NodeCase &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.node.id}); })
        .probe(Probe::CodeMissing, u("节点不存在"), [](World &, NodeCase &c) { c.node.id = -1; })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, NodeCase &c) { c.node.stage = longText(); })
        .na(Probe::ChangedMeanwhile,
            u("the window's panel writes the milestone it shows; its state is what is checked"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one row"));
    instalmentProbes(a);
    return true;
}();

const bool kSaveCompletionCheck = [] {
    Add<NodeCase> a("contracts::saveCompletionCheck", "contracts", "合同履行计划表");
    a.arrange([](World &w, NodeCase &c) {
         withNode(w, c);
         putInState(w.db, w.today, c.asRead.id, S::InForce);
     })
        .act([](World &w, NodeCase &c) {
            return Outcome::of(saveCompletionCheck(w.db, c.node.id, u("已交付"), c.checker, w.today));
        })
        .probe(Probe::DeletedMeanwhile, u("节点被删"),
               [](World &w, NodeCase &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.node.id}); })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, NodeCase &c) { deleteContractRow(w, c.asRead.id); })
        .probe(Probe::CodeMissing, u("节点不存在"), [](World &, NodeCase &c) { c.node.id = -1; })
        .probe(Probe::LongText, u("检查人五千字"), [](World &, NodeCase &c) { c.checker = longText(); })
        .na(Probe::ChangedMeanwhile, u("a completion record is the latest check: the one saved last is the record"))
        .na(Probe::OtherDepartment, u("takes no acting user: the checker is a name the user types"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user or post"))
        .na(Probe::CodeWithBlanks, u("takes a row's key, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one row"))
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<NodeCase>(a, A::CheckCompletion, [](NodeCase &c) { return c.asRead.id; });
    return true;
}();

}  // namespace
}  // namespace writes
