// The writes of contracts: the filing window's contract, plan rows,
// milestones and documents; the register's contracts with their life cycle,
// attachments, plans and performance plans. Contract money (payments,
// receipts, bills, reversals) is in writes_contract_money.cpp.
#include "ContractCases.h"
#include "WriteTable.h"

#include "admin/Demo.h"
#include "contracts/BillData.h"
#include "contracts/ContractActing.h"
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

// Copies the fields an editor can change out of a contract as read. The qualified flag and the
// supplier code aren't carried over, so an edit built here leaves both at ContractEdit's own
// defaults until a case sets them. insertRenewal's and updateContract's entries start from it and
// then change the name, so what they write differs from what was read.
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

// The head of the finance office, logged in once: she files and registers
// the contracts the cases start from.
const core::ActingUser &financeHead(World &w) {
    // The static is filled on the first call with that call's database. Later calls return the
    // same user whatever World they pass, so the argument counts once.
    static const core::ActingUser user = admin::demo::financeHead(w.db);
    return user;
}

// A user of the case whose post the menu grants the filing.
Actor filingClerk(World &w) { return w.actor(kDept, {kFilingRight.control}); }

// A new contract's record, of a number of its own.
ContractRecord newFiling(World &w) {
    // Starts from a contract that filedContract has just filed, so every field holds a storable
    // value. That contract stays in the database under its own number; the copy loses id and image
    // and takes a fresh number, which makes it a record that was not read from any row.
    ContractRecord r = filedContract(w);
    r.id = 0;
    r.number = w.unique(u("WHN"));
    r.image.reset();
    return r;
}

// A fund category of its own that ended in 2020: the pickers no longer
// offer it.
QString endedCategory(World &w) {
    // Goes in through w.other, the connection that plays the other workstation. The unique code
    // keeps repeated calls from colliding, and the end date 2020-12-31 is what sets this category
    // apart: its code does exist, unlike the NO-SUCH codes of the other probes.
    const QString code = w.unique(u("WE"));
    w.other.exec(u("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 终止日期) VALUES (?, ?, ?)"),
                 {code, u("已终止类别") + code, QDate(2020, 12, 31)});
    return code;
}

// Reason given where a probe does not apply. It is a namespace-scope object read while the entries
// below register themselves, and such objects are initialised in the order they are written, so it
// has to stay above the first lambda that uses it.
const QString kAnyPost = u("the filing binds a contract to any department's handling post, as its pickers list every "
                           "department; the filer acts for the institution");
// Must also stay above the entries, for the same initialisation order.
const QString kNewContract = u("a new contract: nothing of it was read");

// The state one filing case hands from arrange through a probe to the act and its check.
// fileContract's entry leaves asRead untouched, while saveContract's entry needs asRead.image,
// which tells the save which row to write.
struct FilingCase {
    Actor who;
    ContractRecord asRead, edit;
    std::vector<NewDocument> documents;
    // QTemporaryDir cannot be copied; the shared pointer lets the case be copied, and the
    // directory is removed when the last copy goes. Paths built from it must not outlive the case.
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
    qint64 other = 0;  // another contract a probe names
};

// The probes of the filing save's values, common to a new and a stored
// contract.
template <class Ctx>
Add<Ctx> &filingValueProbes(Add<Ctx> &a) {
    // Ctx must have edit, documents, dir and who. The probes run after arrange, so they overwrite
    // single values of an otherwise complete edit, and a refusal can then be put down to the one
    // value changed.
    a.probe(Probe::CodeMissing, u("经费不存在"), [](World &, Ctx &c) { c.edit.fundCode = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("岗位不存在"), [](World &, Ctx &c) { c.edit.postCode = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("经费类别已于2020年终止"),
               [](World &w, Ctx &c) {
                   // The kind is set together with the code, because the code made here is one of
                   // 经费类别设置. With the kind left as arranged, the code might be looked up as
                   // something else and fail for a reason other than its end date.
                   c.edit.fundKind = fundKindWord(FundKind::School);
                   c.edit.fundCode = endedCategory(w);
               })
        .probe(Probe::CodeMissing, u("电子文档不存在"),
               [](World &, Ctx &c) { c.documents = {{c.dir->filePath(u("没有.doc")), false}}; })
        .sound(
            Probe::CodeWithBlanks, u("岗位代号带空格"), [](World &, Ctx &c) { c.edit.postCode = u(" 002002 "); },
            [](World &w, Ctx &c) {
                // " 002002 " has to arrive as "002002": the save strips the blanks before it
                // stores the post. The row is found by edit.number, which both a new and a stored
                // contract carry, so the check serves both entries.
                EXPECT_EQ(scalar(w, "SELECT 事务处理岗位 FROM 合同信息 WHERE 合同编号 = ?", {c.edit.number}).toString(),
                          u("002002"));
            })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, Ctx &c) { c.edit.amount = *Money::parse(u("100.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, Ctx &c) { c.edit.name = longText(); })
        .actor(&Ctx::who)
        .na(Probe::OtherDepartment, kAnyPost)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    // Handing back the same object lets a caller go on chaining; the callers here use it as a
    // plain statement instead.
    return a;
}

// Each entry of the table has this form: a lambda called on the spot, which registers the write
// while the program's static objects are initialised. The bool exists to give that call a place to
// run, and nothing reads it. The callbacks take a World that does not exist yet at that time, so
// they run later, and must not capture locals of the lambda by reference.
const bool kFileContract = [] {
    Add<FilingCase> a("contracts::fileContract", "contracts", "合同信息");
    a.arrange([](World &w, FilingCase &c) {
         c.who = filingClerk(w);
         c.edit = newFiling(w);
         c.edit.name = u("新建档合同");
     })
        .act([](World &w, FilingCase &c) {
            SavedContract saved;
            return Outcome::of(fileContract(w.db, c.who.acting(), c.edit, c.documents, saved));
        })
        .checkDone([](World &w, FilingCase &c) {
            // The filer stored is the one who acted.
            EXPECT_EQ(scalar(w, "SELECT 合同建档人 FROM 合同信息 WHERE 合同编号 = ?", {c.edit.number}).toString(),
                      c.who.userId);
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站已建同编号合同"),
               [](World &w, FilingCase &c) {
                   // Nothing was read for a new contract, so the nearest thing to a change
                   // meanwhile is a clash of numbers. The other workstation files a copy with the
                   // same number under another name; working on the copy leaves c.edit as the case
                   // arranged it, and the act then meets a number already taken.
                   SavedContract saved;
                   ContractRecord theirs = c.edit;
                   theirs.name = u("别人的合同");
                   require(fileContract(w.other, financeHead(w), theirs, {}, saved), "另一工作站的合同未能建档");
               })
        .na(Probe::DeletedMeanwhile, kNewContract)
        .na(Probe::OtherRowImage, u("takes no image: a new contract (a stored one is saveContract's)"))
        .na(Probe::StateNotOffered, u("a new contract has no state yet"));
    // Called as a statement after the chain, so the entry gets its own probes first and then those
    // it shares with saveContract.
    filingValueProbes(a);
    return true;
}();

// The act passes the image read and the edited record separately. The image decides which row is
// written and what it must still look like; the record supplies the new values. The probes below
// pull the two apart to show that the image wins.
const bool kSaveContract = [] {
    Add<FilingCase> a("contracts::saveContract", "contracts", "合同信息");
    a.arrange([](World &w, FilingCase &c) {
         c.who = filingClerk(w);
         c.asRead = filedContract(w);
         c.edit = c.asRead;
         c.edit.name = u("改过的合同");
     })
        .act([](World &w, FilingCase &c) {
            SavedContract saved;
            return Outcome::of(saveContract(w.db, c.who.acting(), *c.asRead.image, c.edit, c.documents, saved));
        })
        .checkDone([](World &w, FilingCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(), u("改过的合同"));
        })
        .probe(Probe::ChangedMeanwhile, u("合同金额被改"),
               [](World &w, FilingCase &c) {
                   // Goes through the other connection after arrange has read the contract. The
                   // edit changes the name and not the amount, so a save comparing just its own
                   // changed field would miss this; the image has to be compared.
                   w.other.exec(u("UPDATE 合同信息 SET 合同金额 = 999 WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"),
               [](World &w, FilingCase &c) { deleteContractRow(w, c.asRead.id); })
        // The record names another, voided contract: the save writes the
        // row of its image, never the record's.
        .sound(
            Probe::OtherRowImage, u("记录的ID和编号是另一份已作废的合同"),
            [](World &w, FilingCase &c) {
                // The record now carries the voided contract's id and number while asRead.image
                // still belongs to the case's own. If the save went by the record, the voided row
                // would be renamed; the check expects it to read "已作废|试写合同" still, and the case's
                // own row to have the new name.
                const ContractRecord voided = filedContract(w);
                putInState(w.db, w.today, voided.id, S::Voided);
                c.other = voided.id;
                c.edit.id = voided.id;
                c.edit.number = voided.number;
            },
            [](World &w, FilingCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 合同状态 || '|' || 合同名称 FROM 合同信息 WHERE ID = ?", {c.other}).toString(),
                          u("已作废|试写合同"));
                EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(),
                          u("改过的合同"));
            })
        .sound(
            Probe::OtherRowImage, u("另一份合同的图像"),
            [](World &w, FilingCase &c) {
                // The reverse of the probe above: the edit keeps the first contract's id and
                // number, and the image is that of a second one. The new name must land on the
                // second, and the first must keep 试写合同, the name filedContract gave it.
                const ContractRecord mine = c.asRead;
                c.asRead = filedContract(w);
                c.other = mine.id;
            },
            [](World &w, FilingCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.other}).toString(), u("试写合同"));
                EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(),
                          u("改过的合同"));
            });
    filingValueProbes(a);
    // The getter is run after arrange and reads the id from the case at that moment, so the
    // contract put into a refusing state is the one the act will write.
    refusedInStates<FilingCase>(a, A::EditFiling, [](FilingCase &c) { return c.asRead.id; });
    return true;
}();

// A plan row is written under two images: that of the contract, asRead.image, and, for a stored
// row, that of the row itself, stored.image. The row member holds values only; it is what an
// insert adds or an update puts in place of stored.
struct PlanRowCase {
    Actor who;
    ContractRecord asRead;
    std::optional<ContractRecord> first;  // the case's own contract, when a probe names another
    PlanRow row;     // the values written
    PlanRow stored;  // a stored row of the contract, as read
};

// A filed contract with one stored payment row, and another row to write.
void filedWithPlan(World &w, PlanRowCase &c) {
    // The stored row is written by the finance head and not by c.who, so a check on who wrote a
    // row can tell the arranged row from the act's. The contract was filed a moment ago, so
    // front() is the one row just inserted. The row to write has the amount 50, by which the
    // checks find it again.
    c.who = filingClerk(w);
    c.asRead = filedContract(w);
    require(insertPlanRow(w.db, financeHead(w), *c.asRead.image, planRowOf(w)), "试写收付款计划未能保存");
    c.stored = loadPlanRows(w.db, c.asRead.number).front();
    c.row = planRowOf(w, 50);
}

// Another filed contract with a plan row of its own.
PlanRow rowOfAnotherContract(World &w) {
    // Runs the whole arrangement on a throwaway case, which files a second contract with a row of
    // its own, and keeps just that row with its id and image.
    PlanRowCase other;
    filedWithPlan(w, other);
    return other.stored;
}

// The probes at contract level for whatever hangs under a filed contract. They change or delete
// the contract's row and leave the plan row, milestone or document alone, so a write that compared
// only the image of the row under it would miss them. Ctx needs asRead and who.
template <class Ctx>
Add<Ctx> &filingUnderProbes(Add<Ctx> &a) {
    a.probe(Probe::ChangedMeanwhile, u("合同名称被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '别的名称' WHERE ID = ?"), {c.asRead.id});
            })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .actor(&Ctx::who)
        .na(Probe::OtherDepartment, u("the filing window's plans are kept by whoever the menu grants the filing"))
        .na(Probe::NotGbk, kNoFile);
    return a;
}

// Adds the states in which a plan may not be edited. deleteDocument calls filingUnderProbes
// directly, because documents go by the action EditFiling and not by FilingPlan.
template <class Ctx>
Add<Ctx> &filingPlanProbes(Add<Ctx> &a) {
    filingUnderProbes(a);
    refusedInStates<Ctx>(a, A::FilingPlan, [](Ctx &c) { return c.asRead.id; });
    return a;
}

// The first entry for a row below a contract. An insert has no row image to compare, so the
// contract's image is the one thing that ties the new row to what the window showed.
const bool kInsertPlanRow = [] {
    Add<PlanRowCase> a("contracts::insertPlanRow", "contracts", "合同收付款计划表");
    a.arrange(filedWithPlan)
        .act([](World &w, PlanRowCase &c) {
            return Outcome::of(insertPlanRow(w.db, c.who.acting(), *c.asRead.image, c.row));
        })
        .checkDone([](World &w, PlanRowCase &c) {
            // The amount 50 picks out the act's row, since the arranged row under the same
            // contract was stored by the finance head. CzyDH must be the acting user.
            EXPECT_EQ(scalar(w, "SELECT CzyDH FROM 合同收付款计划表 WHERE 合同编号 = ? AND 金额 = 50", {c.asRead.number})
                          .toString(),
                      c.who.userId);
        })
        .sound(
            Probe::OtherRowImage, u("另一份合同的图像"),
            [](World &w, PlanRowCase &c) {
                // The second contract starts without rows. Written correctly, the first keeps its
                // one arranged row and the second gets the new one, so both counts are 1. A write
                // that went to the first contract would give 2 and 0.
                c.first = c.asRead;
                c.asRead = filedContract(w);
            },
            [](World &w, PlanRowCase &c) {
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同收付款计划表 WHERE 合同编号 = ?", {c.first->number}).toInt(), 1);
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同收付款计划表 WHERE 合同编号 = ?", {c.asRead.number}).toInt(), 1);
            })
        .probe(Probe::CodeMissing, u("科目不在经费计划中"), [](World &, PlanRowCase &c) { c.row.subjectCode = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("科目代号带空格"),
               [](World &, PlanRowCase &c) { c.row.subjectCode = u(" ") + c.row.subjectCode + u(" "); })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, PlanRowCase &c) { c.row.amount = *Money::parse(u("50.005")); })
        .sound(Probe::LongText, u("条件五千字"), [](World &, PlanRowCase &c) { c.row.condition = longText(); },
               [](World &w, PlanRowCase &c) {
                   // MAX is needed because the contract also holds the arranged row with its own
                   // condition. The longest one must have all 5000 characters, which shows that
                   // the text was stored whole and not cut.
                   EXPECT_EQ(scalar(w, "SELECT MAX(length(条件)) FROM 合同收付款计划表 WHERE 合同编号 = ?",
                                    {c.asRead.number}).toInt(),
                             5000);
               })
        .na(Probe::SameRowTwice, u("adds one row"));
    filingPlanProbes(a);
    return true;
}();

// The probes of a write of a stored plan row: the row changed, deleted or
// of another contract.
template <class Ctx>
Add<Ctx> &storedPlanRowProbes(Add<Ctx> &a) {
    // These act on the row itself, where filingPlanProbes acts on the contract above it. An entry
    // that calls both has ChangedMeanwhile and DeletedMeanwhile tried at both levels. Ctx needs a
    // stored member with id and image.
    a.probe(Probe::ChangedMeanwhile, u("计划行的金额被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同收付款计划表 SET 金额 = 77 WHERE ID = ?"), {c.stored.id});
            })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, Ctx &c) { w.other.exec(u("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {c.stored.id}); })
        .probe(Probe::OtherRowImage, u("另一份合同的计划行"),
               [](World &w, Ctx &c) { c.stored = rowOfAnotherContract(w); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("names the row by the image it read; takes no code"));
    return a;
}

// Three things go in: the contract's image, the row's image and the new values. c.row was built
// apart from c.stored and has no id of its own to go by, so the stored image names the row to
// change.
const bool kUpdatePlanRow = [] {
    Add<PlanRowCase> a("contracts::updatePlanRow", "contracts", "合同收付款计划表");
    a.arrange(filedWithPlan)
        .act([](World &w, PlanRowCase &c) {
            return Outcome::of(updatePlanRow(w.db, c.who.acting(), *c.asRead.image, *c.stored.image, c.row));
        })
        .checkDone([](World &w, PlanRowCase &c) {
            // Looked up by the stored row's id, so an update that added a new row with 50 and left
            // the old one alone would fail here. The comparison is made as Money, not as the text
            // the database returns.
            EXPECT_EQ(moneyOf(w, "SELECT 金额 FROM 合同收付款计划表 WHERE ID = ?", {c.stored.id}), Money::fromInt(50));
        })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, PlanRowCase &c) { c.row.amount = *Money::parse(u("50.005")); })
        .sound(Probe::LongText, u("条件五千字"), [](World &, PlanRowCase &c) { c.row.condition = longText(); },
               [](World &w, PlanRowCase &c) {
                   EXPECT_EQ(scalar(w, "SELECT length(条件) FROM 合同收付款计划表 WHERE ID = ?", {c.stored.id}).toInt(), 5000);
               })
        .na(Probe::SameRowTwice, kOneRow);
    storedPlanRowProbes(a);
    filingPlanProbes(a);
    return true;
}();

// Takes no values, so the probes on amounts and texts are marked as not applying, each with its
// reason. What remains to try are the two images and whether the row is still free to go.
const bool kDeletePlanRow = [] {
    Add<PlanRowCase> a("contracts::deletePlanRow", "contracts", "合同收付款计划表");
    a.arrange(filedWithPlan)
        .act([](World &w, PlanRowCase &c) {
            return Outcome::of(deletePlanRow(w.db, c.who.acting(), *c.asRead.image, *c.stored.image));
        })
        .checkDone([](World &w, PlanRowCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同收付款计划表 WHERE ID = ?", {c.stored.id}).toInt(), 0);
        })
        .probe(Probe::StateNotOffered, u("计划行已有收付款记录"),
               [](World &w, PlanRowCase &c) {
                   // The record refers to the plan row by its id, and 作废 is 0, so it is a live
                   // one. The contract and the row still look as they were read; the refusal has
                   // to come from finding the record and not from comparing images.
                   w.other.exec(u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 收款, 作废) VALUES (?, ?, 10, 0, 0)"),
                                {c.stored.id, w.today});
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    storedPlanRowProbes(a);
    filingPlanProbes(a);
    return true;
}();

// Built like PlanRowCase: milestone holds the values to write and stored the row they may replace.
// A case in which a probe swaps asRead keeps the contract it began with in first, so that the
// check can look at both.
struct MilestoneCase {
    Actor who;
    ContractRecord asRead;
    std::optional<ContractRecord> first;
    Milestone milestone;  // the values written
    Milestone stored;     // a stored milestone of the contract, as read
};

// The stored milestone is 交付 today and the one to write is 验收 in ten days, so the update's check
// on the stage can tell a written row from an untouched one. The leading 0 and the trailing empty
// member stand for no id and no image.
void filedWithMilestone(World &w, MilestoneCase &c) {
    c.who = filingClerk(w);
    c.asRead = filedContract(w);
    require(insertMilestone(w.db, financeHead(w), *c.asRead.image, {0, w.today, u("交付"), u("按清单交付"), {}}),
            "试写履行计划未能保存");
    c.stored = loadMilestones(w.db, c.asRead.number).front();
    c.milestone = {0, w.today.addDays(10), u("验收"), u("验收合格"), {}};
}

// Shared by the update and the delete. The two differ on long text and on the same row twice, so
// those are left to the entries themselves.
template <class Ctx>
Add<Ctx> &storedMilestoneProbes(Add<Ctx> &a) {
    a.probe(Probe::ChangedMeanwhile, u("节点的要求被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同履行计划表 SET 要求 = '另一要求' WHERE ID = ?"), {c.stored.id});
            })
        .probe(Probe::DeletedMeanwhile, u("节点被删"),
               [](World &w, Ctx &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.stored.id}); })
        .probe(Probe::OtherRowImage, u("另一份合同的节点"),
               [](World &w, Ctx &c) {
                   // A second full arrangement gives a milestone that was really read, with a
                   // valid image, under another contract. Only its stored row is taken over; the
                   // contract image passed to the act stays the case's own.
                   MilestoneCase other;
                   filedWithMilestone(w, other);
                   c.stored = other.stored;
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("names the milestone by the image it read; takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount);
    return a;
}

// No row image is passed here, so the probes at contract level from filingPlanProbes cover what
// can change meanwhile.
const bool kInsertMilestone = [] {
    Add<MilestoneCase> a("contracts::insertMilestone", "contracts", "合同履行计划表");
    a.arrange(filedWithMilestone)
        .act([](World &w, MilestoneCase &c) {
            return Outcome::of(insertMilestone(w.db, c.who.acting(), *c.asRead.image, c.milestone));
        })
        .sound(
            Probe::OtherRowImage, u("另一份合同的图像"),
            [](World &w, MilestoneCase &c) {
                // Counted as for the plan rows: the first contract keeps its arranged milestone
                // and the second gets the new one, 1 and 1. With the milestone put under the wrong
                // contract it would be 2 and 0.
                c.first = c.asRead;
                c.asRead = filedContract(w);
            },
            [](World &w, MilestoneCase &c) {
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同履行计划表 WHERE 合同编号 = ?", {c.first->number}).toInt(), 1);
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同履行计划表 WHERE 合同编号 = ?", {c.asRead.number}).toInt(), 1);
            })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, MilestoneCase &c) { c.milestone.stage = longText(); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("adds one row"));
    filingPlanProbes(a);
    return true;
}();

// The row is named by stored.image, and the check reads the same id back: 交付 must have become 验收
// in place.
const bool kUpdateMilestone = [] {
    Add<MilestoneCase> a("contracts::updateMilestone", "contracts", "合同履行计划表");
    a.arrange(filedWithMilestone)
        .act([](World &w, MilestoneCase &c) {
            return Outcome::of(updateMilestone(w.db, c.who.acting(), *c.asRead.image, *c.stored.image, c.milestone));
        })
        .checkDone([](World &w, MilestoneCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 阶段 FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toString(), u("验收"));
        })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, MilestoneCase &c) { c.milestone.stage = longText(); })
        .na(Probe::SameRowTwice, kOneRow);
    storedMilestoneProbes(a);
    filingPlanProbes(a);
    return true;
}();

// Uses both images, as the update does, but c.milestone goes unused; the arrangement is shared for
// the sake of its stored row.
const bool kDeleteMilestone = [] {
    Add<MilestoneCase> a("contracts::deleteMilestone", "contracts", "合同履行计划表");
    a.arrange(filedWithMilestone)
        .act([](World &w, MilestoneCase &c) {
            return Outcome::of(deleteMilestone(w.db, c.who.acting(), *c.asRead.image, *c.stored.image));
        })
        .checkDone([](World &w, MilestoneCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toInt(), 0);
        })
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    storedMilestoneProbes(a);
    filingPlanProbes(a);
    return true;
}();

// Needs no second contract member, because its one probe with another contract swaps the document
// and leaves asRead as it was.
struct DocumentCase {
    Actor who;
    ContractRecord asRead;
    StoredDocument document;
};

// A filed contract with one stored document.
void filedWithDocument(World &w, DocumentCase &c) {
    // The row is inserted by plain SQL, so no file is needed on disk. It is then read back through
    // loadDocuments, because the delete needs the image that comes with reading; the id returned
    // by the insert is not used.
    c.who = filingClerk(w);
    c.asRead = filedContract(w);
    w.db.insertReturningId(
        u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, 'a.txt', '文档', ?)"),
        {c.asRead.id, c.asRead.number, QByteArray("x")});
    c.document = loadDocuments(w.db, c.asRead.number).front();
}

// Joins filingUnderProbes with the states of EditFiling, so a document can be deleted in the same
// states in which the filing itself can be edited.
const bool kDeleteDocument = [] {
    Add<DocumentCase> a("contracts::deleteDocument", "contracts", "合同信息附件");
    a.arrange(filedWithDocument)
        .act([](World &w, DocumentCase &c) {
            return Outcome::of(deleteDocument(w.db, c.who.acting(), *c.asRead.image, *c.document.image));
        })
        .checkDone([](World &w, DocumentCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同信息附件 WHERE ID = ?", {c.document.id}).toInt(), 0);
        })
        .probe(Probe::ChangedMeanwhile, u("文档被改名"),
               [](World &w, DocumentCase &c) {
                   // Changes just the name, not the stored bytes. The delete still has to notice,
                   // since the user chose the document by the name the list showed.
                   w.other.exec(u("UPDATE 合同信息附件 SET 名称 = 'b.txt' WHERE ID = ?"), {c.document.id});
               })
        .probe(Probe::DeletedMeanwhile, u("文档被删"),
               [](World &w, DocumentCase &c) { w.other.exec(u("DELETE FROM 合同信息附件 WHERE ID = ?"), {c.document.id}); })
        .probe(Probe::OtherRowImage, u("另一份合同的文档"),
               [](World &w, DocumentCase &c) {
                   DocumentCase other;
                   filedWithDocument(w, other);
                   c.document = other.document;
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("names the document by the image it read; takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    filingUnderProbes(a);
    refusedInStates<DocumentCase>(a, A::EditFiling, [](DocumentCase &c) { return c.asRead.id; });
    return true;
}();

// ================================================================== register

// A user of the case whose post the menu grants the register, in the
// department whose contracts it keeps.
Actor registerClerk(World &w, const QString &dept = kDept) { return w.actor(dept, {kRegisterRight.control}); }

// A register contract of the department in a state, as the editor reads it.
reg::Contract registeredInDept(World &w, const QString &dept, S state) {
    // The order matters: the contract is inserted, moved into its state, and loaded last. Loaded
    // before putInState, its image would already be out of date, and each write on it would look
    // like a change made meanwhile. r.value carries the id of the new row; the number handed back
    // through the last argument is not needed.
    reg::ContractEdit e;
    e.name = u("别的部门的合同");
    e.typeCode = u("HT01");
    e.counterparty = u("对方单位");
    e.amount = Money::fromInt(1000);
    e.start = w.today;
    e.end = w.today.addYears(1);
    QString number;
    const db::WriteResult r =
        reg::insertContract(w.db, financeHead(w), e, u("设备采购"), w.unique(u("WRD")), dept, number);
    require(r, "试写登记合同未能保存");
    putInState(w.db, w.today, r.value.toLongLong(), state);
    return *reg::loadContract(w.db, r.value.toLongLong());
}

// The current supplier the demo lists first.
QString aSupplier(World &w) { return scalar(w, "SELECT MIN(供应商编号) FROM 供方信息 WHERE 结束日期 IS NULL", {}).toString(); }

// One case type for the register's contract writes. Each entry fills what its act reads: typed is
// the number entered for a new contract, typeName and department go to the insert, text to signing
// and terminating, and row is for the delete from the list. Members that an act does not read have
// no effect on it.
struct RegisterCase {
    Actor who;
    reg::Contract asRead;
    std::optional<reg::Contract> first;  // the case's own contract, when a probe names another
    reg::ContractEdit edit;
    QString typeName = u("设备采购");
    QString typed, department = kDept;
    QString number;  // what an insert stored
    QString text;    // the signatory, the termination's reason
    std::optional<reg::ListRow> row;  // the register list's row of the contract, as listed
};

// Nothing is read beforehand, so the case has no image. What the write can check are the codes,
// the typed number, and whether the acting user may register for the department named.
const bool kInsertContract = [] {
    Add<RegisterCase> a("contracts::reg::insertContract", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.who = registerClerk(w);
         c.edit.name = u("新登记合同");
         c.edit.typeCode = u("HT01");
         c.edit.counterparty = u("对方单位");
         c.edit.amount = Money::fromInt(500);
         c.edit.start = w.today;
         c.edit.end = w.today.addYears(1);
         c.typed = w.unique(u("WRN"));
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(
                reg::insertContract(w.db, c.who.acting(), c.edit, c.typeName, c.typed, c.department, c.number));
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站已用此编号"),
               [](World &w, RegisterCase &c) {
                   // The same typed number is used first on the other connection. The local
                   // variable takes the number that insert stored, so c.number stays free for the
                   // act under test.
                   QString number;
                   require(reg::insertContract(w.other, financeHead(w), c.edit, c.typeName, c.typed, kDept, number),
                           "另一工作站的合同未能保存");
               })
        .probe(Probe::OtherDepartment, u("别的部门的合同"), [](World &, RegisterCase &c) { c.department = kOtherDept; })
        .actor(&RegisterCase::who)
        .probe(Probe::CodeMissing, u("部门不存在"), [](World &, RegisterCase &c) { c.department = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("合同类型不存在"),
               [](World &, RegisterCase &c) { c.edit.typeCode = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("合格供方不存在"),
               [](World &, RegisterCase &c) {
                   // The supplier code is set along with the qualified flag, so that the code is
                   // one the contract claims to use. The same pair is set in the probe with blanks
                   // below.
                   c.edit.qualified = true;
                   c.edit.supplierCode = u("NO-SUPPLIER");
               })
        .sound(
            Probe::CodeWithBlanks, u("合格供方代号带空格"),
            [](World &w, RegisterCase &c) {
                c.edit.qualified = true;
                c.edit.supplierCode = u(" ") + aSupplier(w) + u(" ");
            },
            [](World &w, RegisterCase &c) {
                // The stored code must equal the one aSupplier gives, without the blanks put
                // around it. aSupplier runs its query again here, so the two agree as long as the
                // first current supplier is the same as in the probe.
                EXPECT_EQ(scalar(w, "SELECT 合格供方代码 FROM 合同信息 WHERE 合同编号 = ?", {c.typed}).toString(),
                          aSupplier(w));
            })
        .probe(Probe::CodeWithBlanks, u("合同编号带空格"),
               [](World &, RegisterCase &c) { c.typed = u(" ") + c.typed + u(" "); })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, RegisterCase &c) { c.edit.amount = *Money::parse(u("500.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, RegisterCase &c) { c.edit.name = longText(); })
        .na(Probe::DeletedMeanwhile, u("a new contract: nothing of it was read (its type and department are codes)"))
        .na(Probe::OtherRowImage, u("takes no image: a new contract (a renewal's renewed contract is insertRenewal's)"))
        .na(Probe::StateNotOffered, u("a new contract has no state yet"))
        .na(Probe::SameRowTwice, u("writes one contract"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

// The image of another contract in the same state: the write goes to it,
// as its image says, and leaves the case's own contract as it was.
template <class Ctx>
Add<Ctx> &otherContractWritten(Add<Ctx> &a, S state) {
    // Judges the write by images alone, so it serves writes that touch different columns, and
    // deletions too. After the act the first contract must still match its image, and the second
    // must no longer match. The state is captured by copy, because the callbacks run after this
    // function has returned.
    return a.sound(
        Probe::OtherRowImage, u("另一份合同的图像"),
        [state](World &w, Ctx &c) {
            c.first = c.asRead;
            c.asRead = registeredIn(w, state);
        },
        [](World &w, Ctx &c) {
            EXPECT_TRUE(c.first->image->stillAsRead(w.db)) << "the case's own contract was written";
            EXPECT_FALSE(c.asRead.image->stillAsRead(w.db)) << "the contract of the image was not written";
        });
}

// The probes common to the register editor's writes on its contract (and
// on the rows under it): another workstation's change or deletion, a
// contract of another department, the acting user, each state the action
// is not offered in.
template <class Ctx>
Add<Ctx> &editorProbes(Add<Ctx> &a, A action, S offeredIn) {
    // offeredIn must be a state in which the action is offered. The contract of the other
    // department is put into it, so the department is the one thing left to refuse. Given a wrong
    // state, that probe could be refused for the state and would show nothing about departments.
    // Ctx needs asRead and who.
    a.probe(Probe::ChangedMeanwhile, u("合同金额与对方单位被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同信息 SET 合同金额 = 999, 对方单位 = '另一家' WHERE ID = ?"), {c.asRead.id});
            })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, Ctx &c) { deleteContractRow(w, c.asRead.id); })
        .probe(Probe::OtherDepartment, u("别的部门的合同"),
               [offeredIn](World &w, Ctx &c) { c.asRead = registeredInDept(w, kOtherDept, offeredIn); })
        .actor(&Ctx::who)
        .na(Probe::NotGbk, kNoFile);
    refusedInStates<Ctx>(a, action, [](Ctx &c) { return c.asRead.id; });
    return a;
}

// Writes two rows: the new contract, and the link on the contract it renews. The image is that of
// the renewed contract, which has to be Terminated; the new one has no image yet.
const bool kInsertRenewal = [] {
    Add<RegisterCase> a("contracts::reg::insertRenewal", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.who = registerClerk(w);
         c.asRead = registeredIn(w, S::Terminated);
         c.edit = editOf(c.asRead);
         c.edit.name = u("续签合同");
         c.typed = w.unique(u("WRR"));
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(
                reg::insertRenewal(w.db, c.who.acting(), *c.asRead.image, c.edit, c.typeName, c.typed, c.number));
        })
        .checkDone([](World &w, RegisterCase &c) {
            // Reads the old contract's row, not the new one's: its 对应续约合同编号 must hold the number
            // typed for the renewal, which shows that the link was written together with the
            // contract.
            EXPECT_EQ(scalar(w, "SELECT 对应续约合同编号 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(), c.typed);
        })
        .probe(Probe::CodeMissing, u("合同类型不存在"), [](World &, RegisterCase &c) { c.edit.typeCode = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("合同编号带空格"),
               [](World &, RegisterCase &c) { c.typed = u(" ") + c.typed + u(" "); })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, RegisterCase &c) { c.edit.amount = *Money::parse(u("500.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, RegisterCase &c) { c.edit.name = longText(); })
        .na(Probe::SameRowTwice, u("writes one contract and one link"));
    otherContractWritten(a, S::Terminated);
    editorProbes(a, A::LinkRenewal, S::Terminated);
    return true;
}();

// The contract comes from registered(w), and the helpers below are told S::Entering, the state in
// which the register's editor may change it.
const bool kUpdateContract = [] {
    Add<RegisterCase> a("contracts::reg::updateContract", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.who = registerClerk(w);
         c.asRead = registered(w);
         c.edit = editOf(c.asRead);
         c.edit.name = u("改过的登记合同");
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(reg::updateContract(w.db, c.who.acting(), *c.asRead.image, c.edit));
        })
        .checkDone([](World &w, RegisterCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 合同名称 FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toString(), u("改过的登记合同"));
        })
        // The payment rows of a plan vanish from a 收款合同's plan window.
        .probe(Probe::StateNotOffered, u("有付款计划时改为收款合同的类型"),
               [](World &w, RegisterCase &c) {
                   // The plan row is put in first, and then the type is switched to the lowest
                   // type code whose kind is 收款合同. The code exists, so the refusal has to come
                   // from the payment plan and not from a missing code.
                   w.other.exec(u("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, 100, 100)"),
                                {c.asRead.number, w.today});
                   c.edit.typeCode = scalar(w, "SELECT MIN(合同类型编号) FROM 合同类型 WHERE 合同类别 = '收款合同'", {})
                                         .toString();
               })
        .probe(Probe::CodeMissing, u("合同类型不存在"), [](World &, RegisterCase &c) { c.edit.typeCode = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, u("合格供方不存在"),
               [](World &, RegisterCase &c) {
                   c.edit.qualified = true;
                   c.edit.supplierCode = u("NO-SUPPLIER");
               })
        .probe(Probe::CodeWithBlanks, u("合同类型代号带空格"),
               [](World &, RegisterCase &c) { c.edit.typeCode = u(" HT01 "); })
        .probe(Probe::ThreeDecimals, u("合同金额三位小数"),
               [](World &, RegisterCase &c) { c.edit.amount = *Money::parse(u("500.005")); })
        .probe(Probe::LongText, u("合同名称五千字"), [](World &, RegisterCase &c) { c.edit.name = longText(); })
        .na(Probe::SameRowTwice, u("writes one contract"));
    otherContractWritten(a, S::Entering);
    editorProbes(a, A::EditRegister, S::Entering);
    return true;
}();

// An entry of one life-cycle action on a contract in the state that offers it.
template <class Act>
void lifeCycle(const char *function, S offeredIn, A action, Act act, const char *longTextColumn = nullptr) {
    // Takes the place of one written-out entry for each action. act gets the World and the case,
    // and returns what Outcome::of accepts. longTextColumn names the column for a text that is to
    // be tried too long; with nullptr the probe is marked as not applying. An act registered with
    // a column has to read c.text, or the probe would change nothing.
    Add<RegisterCase> a(u(function), u("contracts"), u("合同信息"));
    a.arrange([offeredIn](World &w, RegisterCase &c) {
         c.who = registerClerk(w);
         c.asRead = registeredIn(w, offeredIn);
     })
        .act([act](World &w, RegisterCase &c) { return Outcome::of(act(w, c)); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one contract"));
    if (longTextColumn) {
        const QString column = u(longTextColumn);
        a.probe(Probe::LongText, column + u("五千字"), [](World &, RegisterCase &c) { c.text = longText(); });
    } else {
        a.na(Probe::LongText, u("takes no text, or one its column holds whole"));
    }
    otherContractWritten(a, offeredIn);
    editorProbes(a, action, offeredIn);
}

// Each action is paired with the state that offers it: Passed is signed, Signed is put into
// effect, InForce is ended for renewal, and Entering can be voided. A pair that does not match
// would have the plain case itself refused.
const bool kLifeCycle = [] {
    lifeCycle("contracts::reg::signContract", S::Passed, A::Sign, [](World &w, RegisterCase &c) {
        // c.text is empty in the plain case, so 乙 signs for the other party. The long-text probe
        // fills c.text with 5000 characters, and these then go in as 对方签约人. The third signing
        // argument stays 甲 in both.
        return reg::signContract(w.db, c.who.acting(), *c.asRead.image, w.today, c.text.isEmpty() ? u("乙") : c.text,
                                 u("甲"), true);
    }, "对方签约人");
    lifeCycle("contracts::reg::putIntoEffect", S::Signed, A::PutIntoEffect, [](World &w, RegisterCase &c) {
        return reg::putIntoEffect(w.db, c.who.acting(), *c.asRead.image, w.today);
    });
    lifeCycle("contracts::reg::endForRenewal", S::InForce, A::Renew, [](World &w, RegisterCase &c) {
        return reg::endForRenewal(w.db, c.who.acting(), *c.asRead.image, w.today);
    });
    lifeCycle("contracts::reg::voidContract", S::Entering, A::Void, [](World &w, RegisterCase &c) {
        return reg::voidContract(w.db, c.who.acting(), *c.asRead.image, w.today);
    });
    return true;
}();

// Not registered through lifeCycle, since its reason text is stored whole: it needs a sound case
// with a check of the length, where lifeCycle offers a plain probe or none. c.text is filled in
// arrange, because the act passes it on as it is, without a fallback.
const bool kTerminate = [] {
    Add<RegisterCase> a("contracts::reg::terminateContract", "contracts", "合同信息");
    a.arrange([](World &w, RegisterCase &c) {
         c.who = registerClerk(w);
         c.asRead = registeredIn(w, S::InForce);
         c.text = u("对方违约");
     })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(reg::terminateContract(w.db, c.who.acting(), *c.asRead.image, w.today, c.text));
        })
        .sound(
            Probe::LongText, u("中止原因五千字"), [](World &, RegisterCase &c) { c.text = longText(); },
            [](World &w, RegisterCase &c) {
                EXPECT_EQ(scalar(w, "SELECT length(中止原因) FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toInt(), 5000);
            })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one contract"));
    otherContractWritten(a, S::InForce);
    editorProbes(a, A::Terminate, S::InForce);
    return true;
}();

// A bill issued ahead for the contract, by another workstation.
void billIssuedFor(World &w, RegisterCase &c) {
    // Has the form of a probe callback, and both delete entries pass it by name. It reads
    // c.asRead.id, so it must run after arrange. The contract's own row is left unchanged, so
    // comparing the image cannot find the bill; the delete has to look for it.
    const FreeBill bill = freshBill(w);
    w.other.exec(u("INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 摘要, 金额, 合同ID) VALUES (?, ?, ?, '预开', 10, ?)"),
                 {bill.number, demoBook(w), bill.id, c.asRead.id});
}

// The register list's row of a contract, as its list reads it.
reg::ListRow listed(World &w, const reg::Contract &c) {
    // The filter All keeps a contract's state from hiding it, and its own department is used
    // because the list is drawn up per department. A contract that is not found throws, so that a
    // broken arrangement stops the case at once and does not hand an empty row to the delete.
    reg::ListQuery q;
    q.filter = reg::ListFilter::All;
    q.department = c.department;
    q.today = w.today;
    for (const reg::ListRow &r : reg::registerList(w.db, q))
        if (r.c.id == c.id)
            return r;
    throw db::DbError(-1, u("合同不在登记列表中"));
}

// The editor deletes the contract it read, as read.
const bool kDeleteContract = [] {
    Add<RegisterCase> a("contracts::reg::deleteContract", "contracts", "合同信息");
    a.overload(u("const db::Image<RegisteredContract> &"))
        .arrange([](World &w, RegisterCase &c) {
            c.who = registerClerk(w);
            c.asRead = registered(w);
        })
        .act([](World &w, RegisterCase &c) {
            return Outcome::of(reg::deleteContract(w.db, c.who.acting(), *c.asRead.image));
        })
        .probe(Probe::StateNotOffered, u("已为其预开票据"), billIssuedFor)
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one contract with its rows"))
        .na(Probe::LongText, u("takes no text"));
    // Works for a deletion as well: once the row is gone, the second contract no longer matches
    // its image, while the first still does.
    otherContractWritten(a, S::Entering);
    editorProbes(a, A::Delete, S::Entering);
    return true;
}();

// The register list's 删除: the contract of its row as the list showed it,
// while it was never submitted.
const bool kDeleteListedContract = [] {
    Add<RegisterCase> a("contracts::reg::deleteContract", "contracts", "合同信息");
    a.overload(u("const ListRow &"))
        .arrange([](World &w, RegisterCase &c) {
            c.who = registerClerk(w);
            c.asRead = registered(w);
            c.row = listed(w, c.asRead);
        })
        .act([](World &w, RegisterCase &c) { return Outcome::of(reg::deleteContract(w.db, c.who.acting(), *c.row)); })
        .checkDone([](World &w, RegisterCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toInt(), 0);
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站改了合同名称"),
               [](World &w, RegisterCase &c) {
                   // The name alone is changed here, and the amount and the other party in the
                   // next probe, so the comparison with the listed row is tried on more than one
                   // column.
                   w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '另一名称' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::ChangedMeanwhile, u("合同金额与对方单位被改"),
               [](World &w, RegisterCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 合同金额 = 999, 对方单位 = '另一家' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, RegisterCase &c) { deleteContractRow(w, c.asRead.id); })
        .probe(Probe::StateNotOffered, u("已提交流转"),
               [](World &w, RegisterCase &c) { putInState(w.other, w.today, c.asRead.id, S::InCirculation); })
        .probe(Probe::StateNotOffered, u("会签通过后已生效"),
               [](World &w, RegisterCase &c) {
                   // Besides the state, the row gets the dates of submission and of the end of
                   // circulation, and the mark that it passed. The contract then looks like one
                   // that went through circulation, not like one whose state alone was altered.
                   putInState(w.other, w.today, c.asRead.id, S::InForce);
                   w.other.exec(u("UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 流转通过 = 1 WHERE ID = ?"),
                                {w.today, w.today, c.asRead.id});
               })
        .probe(Probe::StateNotOffered, u("已为其预开票据"), billIssuedFor)
        .probe(Probe::OtherDepartment, u("别的部门的合同"),
               [](World &w, RegisterCase &c) {
                   // Both members are renewed: asRead for the check and row for the act. The
                   // contract is in Entering, so its department is what stands against the delete.
                   c.asRead = registeredInDept(w, kOtherDept, S::Entering);
                   c.row = listed(w, c.asRead);
               })
        .sound(Probe::OtherRowImage, u("列表上另一份合同"),
               [](World &w, RegisterCase &c) {
                   // The first contract must still be there, count 1, and the one listed last must
                   // be gone, count 0.
                   c.first = c.asRead;
                   c.asRead = registered(w);
                   c.row = listed(w, c.asRead);
               },
               [](World &w, RegisterCase &c) {
                   EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同信息 WHERE ID = ?", {c.first->id}).toInt(), 1);
                   EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同信息 WHERE ID = ?", {c.asRead.id}).toInt(), 0);
               })
        .actor(&RegisterCase::who)
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one contract with its rows"))
        .na(Probe::LongText, u("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

// The path must point into dir, which lives as long as the case does. The attachment is filled by
// withAttachment alone; the entry for adding leaves it empty.
struct AttachmentCase {
    Actor who;
    reg::Contract asRead;
    std::optional<reg::Contract> first;
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
    QString path;
    reg::Attachment attachment;  // a stored attachment of the contract, as listed
};

void withFile(World &w, AttachmentCase &c) {
    c.who = registerClerk(w);
    c.asRead = registered(w);
    c.path = c.dir->filePath(u("清单.txt"));
    // The file is closed when f goes out of scope at the end of the function, so its bytes are on
    // disk before addAttachment reads it. The check on the stored attachment compares with the
    // same literal, so both sides have the same bytes.
    QFile f(c.path);
    f.open(QIODevice::WriteOnly);
    f.write("设备清单");
}

void withAttachment(World &w, AttachmentCase &c) {
    // Builds on withFile, so the path still names the file that was stored. The finance head adds
    // the attachment, and the contract is new, so front() is that attachment with the image the
    // delete needs.
    withFile(w, c);
    require(reg::addAttachment(w.db, financeHead(w), *c.asRead.image, c.path), "试写附件未能保存");
    c.attachment = reg::attachments(w.db, c.asRead.id).front();
}

// Attachments are edited under the contract's own rights, so they take the editor's probes with
// EditRegister in Entering. CodeMissing is left to the entries: for adding it stands for a missing
// file, for deleting it does not apply.
template <class Ctx>
Add<Ctx> &attachmentProbes(Add<Ctx> &a) {
    a.na(Probe::CodeWithBlanks, u("takes images and a file's path, never typed codes"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("writes one attachment"))
        .na(Probe::LongText, u("takes no text but a file's own name"));
    editorProbes(a, A::EditRegister, S::Entering);
    return a;
}

const bool kAddAttachment = [] {
    Add<AttachmentCase> a("contracts::reg::addAttachment", "contracts", "合同信息附件");
    a.arrange(withFile)
        .act([](World &w, AttachmentCase &c) {
            return Outcome::of(reg::addAttachment(w.db, c.who.acting(), *c.asRead.image, c.path));
        })
        .checkDone([](World &w, AttachmentCase &c) {
            // The row is found by 合同ID, and the bytes must be those of the file, unchanged by any
            // conversion of text.
            EXPECT_EQ(scalar(w, "SELECT 附件 FROM 合同信息附件 WHERE 合同ID = ?", {c.asRead.id}).toByteArray(),
                      QByteArray("设备清单"));
        })
        .sound(
            Probe::OtherRowImage, u("另一份合同的图像"),
            [](World &w, AttachmentCase &c) {
                // The second contract has no attachment before the act. Afterwards the first must
                // have none and the second one, which shows that the file followed the image
                // passed in.
                c.first = c.asRead;
                c.asRead = registered(w);
            },
            [](World &w, AttachmentCase &c) {
                EXPECT_TRUE(reg::attachments(w.db, c.first->id).empty());
                EXPECT_EQ(reg::attachments(w.db, c.asRead.id).size(), 1u);
            })
        .probe(Probe::CodeMissing, u("文件不存在"),
               [](World &, AttachmentCase &c) { c.path = c.dir->filePath(u("没有.txt")); })
        .na(Probe::NotGbk, u("the attachment's bytes are stored as they are; its working copy keeps its name"));
    attachmentProbes(a);
    return true;
}();

// Passes the contract's image and the attachment's. The probes here change the attachment's row,
// while those from attachmentProbes change the contract above it.
const bool kDeleteAttachment = [] {
    Add<AttachmentCase> a("contracts::reg::deleteAttachment", "contracts", "合同信息附件");
    a.arrange(withAttachment)
        .act([](World &w, AttachmentCase &c) {
            return Outcome::of(reg::deleteAttachment(w.db, c.who.acting(), *c.asRead.image, *c.attachment.image));
        })
        .checkDone([](World &w, AttachmentCase &c) { EXPECT_TRUE(reg::attachments(w.db, c.asRead.id).empty()); })
        .probe(Probe::ChangedMeanwhile, u("附件被改名"),
               [](World &w, AttachmentCase &c) {
                   w.other.exec(u("UPDATE 合同信息附件 SET 名称 = '别的.txt' WHERE ID = ?"), {c.attachment.id});
               })
        .probe(Probe::DeletedMeanwhile, u("附件被删"),
               [](World &w, AttachmentCase &c) {
                   w.other.exec(u("DELETE FROM 合同信息附件 WHERE ID = ?"), {c.attachment.id});
               })
        .probe(Probe::OtherRowImage, u("另一份合同的附件"),
               [](World &w, AttachmentCase &c) {
                   AttachmentCase other;
                   withAttachment(w, other);
                   c.attachment = other.attachment;
               })
        .na(Probe::CodeMissing, u("names the attachment by the image the editor listed"));
    attachmentProbes(a);
    return true;
}();

// ================================================================== register plans

struct InstalmentCase {
    Actor who;
    reg::Contract asRead;
    PlanSide side = PlanSide::Payment;
    std::vector<PlanInstalment> rows;
    std::vector<PlanInstalment> stored;  // as read
    std::optional<InstalmentList> listed;  // the stored plan as listed with them
};

// A register contract (a 付款合同) with one stored payment instalment; the
// grid to save changes it and adds another.
void withInstalment(World &w, InstalmentCase &c) {
    c.who = registerClerk(w);
    c.asRead = registered(w);
    std::vector<PlanInstalment> first(1);
    first[0].date = w.today.addMonths(1);
    first[0].amount = Money::fromInt(300);
    first[0].balance = Money::fromInt(300);
    // The first save also needs a list to compare with, so the empty plan is listed before
    // anything is stored.
    InstalmentList none = *loadListedPlan(w.db, PlanSide::Payment, c.asRead.number).listed;
    require(saveInstalments(w.db, financeHead(w), *c.asRead.image, PlanSide::Payment, none, first), "试写付款计划未能保存");
    ListedPlan plan = loadListedPlan(w.db, PlanSide::Payment, c.asRead.number);
    c.stored = plan.rows;
    c.listed = plan.listed;
    // The copy keeps ids and images, so the save can recognise the first row as a stored one. It
    // goes from 300 to 200, and a new row of 100 without an image is added, which keeps the plan's
    // total at 300.
    c.rows = c.stored;
    c.rows[0].amount = Money::fromInt(200);
    c.rows[0].balance = Money::fromInt(200);
    PlanInstalment added;
    added.date = w.today.addMonths(2);
    added.amount = Money::fromInt(100);
    added.balance = Money::fromInt(100);
    c.rows.push_back(added);
}

// Evaluated when a probe or check runs, so it follows c.stored if a probe has replaced it.
qint64 storedId(const InstalmentCase &c) { return c.stored.front().id; }

// The window on a contract without a plan (its list empty, the generated
// rows not stored yet), and another workstation storing a plan of its own
// meanwhile: an empty list stands for an empty stored set.
void emptyListedWhileAnotherStores(World &w, InstalmentCase &c) {
    // The list has to be read before the other workstation inserts its row, or it would not be
    // empty. Erasing the first grid row takes away the one that belongs to the old contract, which
    // leaves the added row, without an image, as the generated one.
    c.asRead = registered(w);
    c.listed = loadListedPlan(w.db, PlanSide::Payment, c.asRead.number).listed;
    c.rows.erase(c.rows.begin());
    w.other.exec(u("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, ?, ?)"),
                 {c.asRead.number, w.today, Money::fromInt(48000).toDbText(), Money::fromInt(48000).toDbText()});
}

// The balance and the deletion are tried on the stored row, and editorProbes adds the contract
// above it. Ctx must be something storedId accepts, which here is InstalmentCase.
template <class Ctx>
Add<Ctx> &instalmentProbes(Add<Ctx> &a) {
    a.probe(Probe::ChangedMeanwhile, u("收款后计划行的余额被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同付款计划表 SET 余额 = 10 WHERE ID = ?"), {storedId(c)});
            })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, Ctx &c) { w.other.exec(u("DELETE FROM 合同付款计划表 WHERE ID = ?"), {storedId(c)}); })
        .na(Probe::CodeWithBlanks, u("takes images, never typed codes"))
        .na(Probe::CodeMissing, u("names the contract and its rows by the images the window read"));
    editorProbes(a, A::EditRegister, S::Entering);
    return a;
}

// Saves the whole grid in one call: rows with an image are changed and rows without one are added,
// all compared with the list the window showed.
const bool kSaveInstalments = [] {
    Add<InstalmentCase> a("contracts::saveInstalments", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(saveInstalments(w.db, c.who.acting(), *c.asRead.image, c.side, *c.listed, c.rows));
        })
        .checkDone([](World &w, InstalmentCase &c) {
            // The changed row of 200 and the added one of 100 make 300. Had the new row been added
            // while the old one kept its 300, the sum would be 400.
            EXPECT_EQ(moneyOf(w, "SELECT SUM(付款金额) FROM 合同付款计划表 WHERE 合同编号 = ?", {c.asRead.number}),
                      Money::fromInt(300));
        })
        .probe(Probe::OtherRowImage, u("另一份合同的计划行"),
               [](World &w, InstalmentCase &c) {
                   InstalmentCase other;
                   withInstalment(w, other);
                   // Only the image is replaced; the id and values of the row stay. The save must
                   // notice that the image belongs to another contract's plan although the rest of
                   // the row looks right.
                   c.rows[0].image = other.stored.front().image;
               })
        .probe(Probe::StateNotOffered, u("付款合同存入收款计划"), [](World &, InstalmentCase &c) { c.side = PlanSide::Receipt; })
        .probe(Probe::ChangedMeanwhile, u("空计划生成时另一工作站已存入计划"), emptyListedWhileAnotherStores)
        // Rows written beside another workstation's plan would double it.
        .probe(Probe::ChangedMeanwhile, u("另一工作站添了一行"),
               [](World &w, InstalmentCase &c) {
                   // None of the rows the window read is changed, so comparing them one by one
                   // finds nothing. Only the list, which stands for the set of rows, can show that
                   // there is one more.
                   w.other.exec(u("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, 5, 5)"),
                                {c.asRead.number, w.today});
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, InstalmentCase &c) { c.rows[1].amount = *Money::parse(u("100.005")); })
        .probe(Probe::ThreeDecimals, u("余额三位小数"),
               [](World &, InstalmentCase &c) { c.rows[1].balance = *Money::parse(u("100.005")); })
        .probe(Probe::SameRowTwice, u("同一行两次"),
               [](World &, InstalmentCase &c) {
                   // The copy brings the id and image along, so the grid asks for the same stored
                   // row twice, once with 200 and once with 150. Whichever came last would win if
                   // both were written.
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

// Takes the row's image and no list, so a row added by someone else does not matter to it; that
// probe is found with the save and the clearing, not here.
const bool kDeleteInstalment = [] {
    Add<InstalmentCase> a("contracts::deleteInstalment", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(deleteInstalment(w.db, c.who.acting(), *c.asRead.image, *c.stored.front().image));
        })
        .checkDone([](World &w, InstalmentCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ?", {storedId(c)}).toInt(), 0);
        })
        .probe(Probe::OtherRowImage, u("另一份合同的计划行"),
               [](World &w, InstalmentCase &c) {
                   InstalmentCase other;
                   withInstalment(w, other);
                   c.stored = other.stored;
               })
        .probe(Probe::StateNotOffered, u("已有付款记录"),
               [](World &w, InstalmentCase &c) {
                   // The payment record refers to the instalment by id and changes nothing in the
                   // plan row, so the image still matches. The delete has to look for records
                   // under the row.
                   w.other.exec(u("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 凭证编号) VALUES (?, 10, 'X')"),
                                {storedId(c)});
               })
        // A receipt row another program wrote under the 付款合同.
        .probe(Probe::StateNotOffered, u("付款合同下的收款计划行"),
               [](World &w, InstalmentCase &c) {
                   w.db.exec(u("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES (?, ?, 5, 5)"),
                             {c.asRead.number, w.today});
                   // The stored rows are read again from the receipt side, so the image the act
                   // passes is that of a row in 合同收款计划表, under a contract whose kind has no
                   // receipt plan.
                   c.stored = loadInstalments(w.db, PlanSide::Receipt, c.asRead.number);
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::LongText, u("takes no text"));
    instalmentProbes(a);
    return true;
}();

// Deletes by contract and side, not row by row, so it depends on c.listed: a row that the window
// did not show must not be deleted unseen.
const bool kClearInstalments = [] {
    Add<InstalmentCase> a("contracts::clearInstalments", "contracts", "合同付款计划表");
    a.arrange(withInstalment)
        .act([](World &w, InstalmentCase &c) {
            return Outcome::of(clearInstalments(w.db, c.who.acting(), *c.asRead.image, c.side, *c.listed));
        })
        .checkDone([](World &w, InstalmentCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同付款计划表 WHERE 合同编号 = ?", {c.asRead.number}).toInt(), 0);
        })
        .probe(Probe::ChangedMeanwhile, u("另一工作站添了一行"),
               [](World &w, InstalmentCase &c) {
                   w.other.exec(u("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, 5, 5)"),
                                {c.asRead.number, w.today});
               })
        .probe(Probe::StateNotOffered, u("已有付款记录"),
               [](World &w, InstalmentCase &c) {
                   w.other.exec(u("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 凭证编号) VALUES (?, 10, 'X')"),
                                {storedId(c)});
               })
        .probe(Probe::ChangedMeanwhile, u("空清单清空时另一工作站已存入计划"), emptyListedWhileAnotherStores)
        .probe(Probe::StateNotOffered, u("付款合同清空收款计划"), [](World &, InstalmentCase &c) { c.side = PlanSide::Receipt; })
        .probe(Probe::OtherRowImage, u("另一份合同的计划行"),
               [](World &w, InstalmentCase &c) {
                   InstalmentCase other;
                   withInstalment(w, other);
                   // The stored rows and the list both become the other contract's, while the
                   // contract image stays the case's own. The list then does not belong to the
                   // contract whose plan is to be cleared.
                   c.stored = other.stored;
                   c.listed = other.listed;
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes the contract's rows once"))
        .na(Probe::LongText, u("takes no text"));
    instalmentProbes(a);
    return true;
}();

// The register's counterpart to MilestoneCase, on the same table. The checker has a default that
// the completion check stores, and the long-text probe replaces it.
struct NodeCase {
    Actor who;
    reg::Contract asRead;
    std::optional<reg::Contract> first;
    PerformanceNode node;    // the values written
    PerformanceNode stored;  // a stored milestone, as read
    QString checker = u("检查人");
};

void withNode(World &w, NodeCase &c) {
    c.who = registerClerk(w);
    c.asRead = registered(w);
    // One node serves twice: it is stored with the stage 交付 and afterwards changed to 验收, so the
    // act writes a value that differs from the stored one. Changing the stage before the insert
    // would leave the update's check unable to tell the two apart.
    c.node.stage = u("交付");
    c.node.requirement = u("按清单交付");
    c.node.deadline = w.today.addMonths(1);
    require(insertPerformanceNode(w.db, financeHead(w), *c.asRead.image, c.node), "试写履行节点未能保存");
    c.stored = loadPerformancePlan(w.db, c.asRead.number).front();
    c.node.stage = u("验收");
}

// Shared by update, delete and the completion check. The change made meanwhile is to 完成情况, which
// neither update nor delete is given a value for, so it is found by comparing the row's image.
template <class Ctx>
Add<Ctx> &storedNodeProbes(Add<Ctx> &a) {
    a.probe(Probe::ChangedMeanwhile, u("节点的检查情况被改"),
            [](World &w, Ctx &c) {
                w.other.exec(u("UPDATE 合同履行计划表 SET 完成情况 = '另一工作站的记录' WHERE ID = ?"), {c.stored.id});
            })
        .probe(Probe::DeletedMeanwhile, u("节点被删"),
               [](World &w, Ctx &c) { w.other.exec(u("DELETE FROM 合同履行计划表 WHERE ID = ?"), {c.stored.id}); })
        .probe(Probe::OtherRowImage, u("另一份合同的节点"),
               [](World &w, Ctx &c) {
                   NodeCase other;
                   withNode(w, other);
                   c.stored = other.stored;
               })
        .na(Probe::CodeMissing, u("names the milestone by the image the window read"))
        .na(Probe::CodeWithBlanks, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow);
    return a;
}

// The arrangement has already stored one node, so the plain act adds a second one to the same
// contract.
const bool kInsertPerformanceNode = [] {
    Add<NodeCase> a("contracts::insertPerformanceNode", "contracts", "合同履行计划表");
    a.arrange(withNode)
        .act([](World &w, NodeCase &c) {
            return Outcome::of(insertPerformanceNode(w.db, c.who.acting(), *c.asRead.image, c.node));
        })
        .sound(
            Probe::OtherRowImage, u("另一份合同的图像"),
            [](World &w, NodeCase &c) {
                // The first contract keeps its arranged node and the second, which had none, gets
                // the new one: 1 and 1.
                c.first = c.asRead;
                c.asRead = registered(w);
            },
            [](World &w, NodeCase &c) {
                EXPECT_EQ(loadPerformancePlan(w.db, c.first->number).size(), 1u);
                EXPECT_EQ(loadPerformancePlan(w.db, c.asRead.number).size(), 1u);
            })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, NodeCase &c) { c.node.stage = longText(); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, u("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("adds one row"));
    editorProbes(a, A::EditRegister, S::Entering);
    return true;
}();

// Finds the row by stored.image; c.node supplies the values. Reading the stage back by the same id
// shows that the row was changed in place.
const bool kUpdatePerformanceNode = [] {
    Add<NodeCase> a("contracts::updatePerformanceNode", "contracts", "合同履行计划表");
    a.arrange(withNode)
        .act([](World &w, NodeCase &c) {
            return Outcome::of(updatePerformanceNode(w.db, c.who.acting(), *c.asRead.image, *c.stored.image, c.node));
        })
        .checkDone([](World &w, NodeCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 阶段 FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toString(), u("验收"));
        })
        .probe(Probe::LongText, u("阶段五千字"), [](World &, NodeCase &c) { c.node.stage = longText(); });
    storedNodeProbes(a);
    editorProbes(a, A::EditRegister, S::Entering);
    return true;
}();

// c.node is not used by the act. The probes for the row and for the contract are both added, since
// the delete passes both images.
const bool kDeletePerformanceNode = [] {
    Add<NodeCase> a("contracts::deletePerformanceNode", "contracts", "合同履行计划表");
    a.arrange(withNode)
        .act([](World &w, NodeCase &c) {
            return Outcome::of(deletePerformanceNode(w.db, c.who.acting(), *c.asRead.image, *c.stored.image));
        })
        .checkDone([](World &w, NodeCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toInt(), 0);
        })
        .na(Probe::LongText, u("takes no text"));
    storedNodeProbes(a);
    editorProbes(a, A::EditRegister, S::Entering);
    return true;
}();

// Does not use editorProbes, because a user of another department is not refused here in every
// case: one on the countersign path may record the check. The contract-level probes are therefore
// written out, with two cases for OtherDepartment.
const bool kSaveCompletionCheck = [] {
    Add<NodeCase> a("contracts::saveCompletionCheck", "contracts", "合同履行计划表");
    a.arrange([](World &w, NodeCase &c) {
         // withNode needs the contract while its plan can still be edited, so the move to InForce
         // comes after it. The contract is then loaded again, since the image read before the move
         // would no longer match the row.
         withNode(w, c);
         putInState(w.db, w.today, c.asRead.id, S::InForce);
         c.asRead = *reg::loadContract(w.db, c.asRead.id);
     })
        .act([](World &w, NodeCase &c) {
            return Outcome::of(
                saveCompletionCheck(w.db, c.who.acting(), *c.asRead.image, *c.stored.image, u("已交付"), c.checker, w.today));
        })
        .checkDone([](World &w, NodeCase &c) {
            // Joins both columns into one value, so a check stored with its result but without the
            // checker, or the other way round, fails.
            EXPECT_EQ(scalar(w, "SELECT 完成情况 || '|' || 检查人 FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toString(),
                      u("已交付|检查人"));
        })
        // An approver of the contract's countersign, of another department,
        // records the check from his in-tray.
        .sound(
            Probe::OtherDepartment, u("会签路径上别的部门的审批人"),
            [](World &w, NodeCase &c) {
                // The actor is replaced by one of the other department with the countersign right,
                // and the path row names that actor's own department and post. The probe that
                // follows makes the same kind of actor without a path row, so the row in 合同流转信息表
                // is what makes the difference between the two.
                c.who = w.actor(kOtherDept, {kCountersignRight.control});
                w.db.exec(u("INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号, 决策权) VALUES (?, 1, ?, ?, 0)"),
                          {c.asRead.number, c.who.dept, c.who.post});
            },
            [](World &w, NodeCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 完成情况 FROM 合同履行计划表 WHERE ID = ?", {c.stored.id}).toString(), u("已交付"));
            })
        .probe(Probe::OtherDepartment, u("别的部门的用户，不在会签路径上"),
               [](World &w, NodeCase &c) { c.who = w.actor(kOtherDept, {kCountersignRight.control}); })
        .probe(Probe::LongText, u("检查人五千字"), [](World &, NodeCase &c) { c.checker = longText(); })
        .probe(Probe::ChangedMeanwhile, u("合同名称被改"),
               [](World &w, NodeCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '别的名称' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, NodeCase &c) { deleteContractRow(w, c.asRead.id); })
        .actor(&NodeCase::who)
        .na(Probe::NotGbk, kNoFile);
    storedNodeProbes(a);
    // Here the action is CheckCompletion, not the EditRegister of the other node writes, so the
    // refusing states are a different set; the plain case runs in InForce.
    refusedInStates<NodeCase>(a, A::CheckCompletion, [](NodeCase &c) { return c.asRead.id; });
    return true;
}();

}  // namespace
}  // namespace writes
