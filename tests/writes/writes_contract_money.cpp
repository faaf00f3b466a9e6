// The writes of contract money: contract payment, the receipts of the
// register's contracts and the single-screen receipt, each with the bill it
// issues. The helpers that give a form's contract payments back (when the
// form is voided or rejected) and issue a receipt's bill run only inside
// those writes (NotWrites.inc); their refusal outside one is tested in
// tests/contracts and tests/core.
#include "ContractCases.h"
#include "WriteTable.h"

#include "contracts/BillData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPaymentData.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"

#include <gtest/gtest.h>

namespace writes {
namespace {

using namespace contracts;
using namespace contractcases;

// Converts the column to Money before the comparison, so amounts are compared as amounts and not
// as whatever number type the driver delivers.
Money moneyOf(World &w, const char *sql, const QVariantList &values) {
    return Money::fromVariant(scalar(w, sql, values));
}

// Setting 开票日期 is what makes a bill issued, the same column that issued() tests. The second
// connection leaves the image the case holds out of date.
void issueMeanwhile(World &w, qint64 billId) {
    w.other.exec(u("UPDATE 票据 SET 开票日期 = ?, 金额 = 1 WHERE ID = ?"), {w.today, billId});
}

// A free bill of its own in the finance office's invoice book, as the book's
// list offers it.
FreeBill listedBill(World &w) {
    // A new bill is made and then looked up in the list, because the receipt writes take the image
    // that the list supplies. Matching by ID keeps other blank bills in the book from being
    // picked.
    const FreeBill fresh = freshBill(w);
    for (const FreeBill &b : ListUnissuedBills(w.db, demoBook(w)))
        if (b.id == fresh.id)
            return b;
    // Thrown because the function has to return a bill. It stops the arrangement at its cause
    // instead of letting a later step fail.
    throw db::DbError(-1, u("新票据不在票据簿的空白票据中"));
}

bool issued(World &w, qint64 billId) { return !scalar(w, "SELECT 开票日期 FROM 票据 WHERE ID = ?", {billId}).isNull(); }

// Defined before the batteries that use it, as namespace-scope objects are initialised from top to
// bottom. The payment battery does not use it: it probes a name outside GBK instead.
const QString kNoGbkFile = u("the bill is printed by the bill office's program; no file of ours receives it");

// ================================================================== payment

struct PaymentCase {
    Actor actor;
    std::optional<PayableContract> contract;
    // ID of the plan row, kept apart from the payment's lines so that probes can change or delete
    // the row directly.
    qint64 row = 0;
    ContractPayment payment;
};

// A filed contract in force with a payment plan row of 100 due yesterday.
qint64 payableRow(World &w, const ContractRecord &filed) {
    // The 0 in 收款 marks the row as money going out, as this table holds both directions. Its
    // amount of 100 is the figure the payment probes are reckoned against.
    return w.db.insertReturningId(
        u("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号, 科目名称) VALUES (0, ?, ?, 100, ?, '试写科目')"),
        {filed.number, w.today.addDays(-1), specialFund(w).subject});
}

const bool kPayContract = [] {
    Add<PaymentCase> a("contracts::payContract", "contracts", "合同收付款记录");
    a.arrange([](World &w, PaymentCase &c) {
         c.actor = w.actor(kDept, {kAffairsControl});
         const ContractRecord filed = filedContract(w, true);
         // The plan row must exist before the plan is loaded below, where front() needs at least
         // one line.
         c.row = payableRow(w, filed);
         c.contract = loadPayableContract(w.db, filed.number);
         ContractPayment &p = c.payment;
         p.dateText = w.today.toString(u("yyyy-MM-dd"));
         p.method = u("银行-网上银行");
         p.invoice = u("FP-1");
         p.payee = u("对方单位");
         p.payeeBank = u("某银行");
         p.payeeAccount = u("6222");
         // Pays 40 of the 100 due. Staying well below the balance lets the probes change the row
         // while 40 would still fit.
         p.lines = {{*loadPaymentPlan(w.db, filed.number).front().image, Money::fromInt(40)}};
     })
        .act([](World &w, PaymentCase &c) {
            // Receives the payments made, which the call requires; the battery reads the tables
            // instead.
            std::vector<PaymentMade> made;
            return Outcome::of(payContract(w.db, c.actor.acting(), *c.contract->image, c.payment, made));
        })
        .checkDone([](World &w, PaymentCase &c) {
            // The payer and his department on the form are the archive's and
            // the log-in's, whatever a caller would say.
            const auto form = w.db.rows(u("SELECT 报销人姓名, 报销人, 部门代号 FROM 报销单表 WHERE 对应编号 = ?"),
                                        {c.contract->number});
            // An assertion, because the lines below index the first row. It also establishes that
            // one payment writes one form.
            ASSERT_EQ(form.size(), 1u);
            EXPECT_EQ(form[0].value(0).toString(), c.actor.name);
            EXPECT_EQ(form[0].value(1).toString(), c.actor.userId);
            EXPECT_EQ(form[0].value(2).toString(), c.actor.dept);
        })
        .actor(&PaymentCase::actor)
        .probe(Probe::ChangedMeanwhile, u("另一工作站改了该计划行的金额"),
               [](World &w, PaymentCase &c) {
                   // A plan of 90 still covers the 40 being paid, so a check of the balance would
                   // let it pass. The change has to be noticed against the image of the plan line.
                   w.other.exec(u("UPDATE 合同收付款计划表 SET 金额 = 90 WHERE ID = ?"), {c.row});
               })
        .probe(Probe::ChangedMeanwhile, u("另一工作站付了该行"),
               [](World &w, PaymentCase &c) {
                   // The plan row is not touched here. The rival payment of 80 leaves 20 of 100,
                   // less than the 40 asked, so the balance has to be worked out from the payment
                   // records.
                   w.other.exec(u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 收款, 作废) VALUES (?, ?, 80, 0, 0)"),
                                {c.row, w.today});
               })
        .probe(Probe::ChangedMeanwhile, u("另一工作站改了合同的经费"),
               [](World &w, PaymentCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 对应经费编号 = 'X' WHERE 合同编号 = ?"), {c.contract->number});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"),
               [](World &w, PaymentCase &c) { deleteContractRow(w, c.contract->image->key().toLongLong()); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, PaymentCase &c) { w.other.exec(u("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {c.row}); })
        .probe(Probe::OtherRowImage, u("另一合同的计划行"),
               [](World &w, PaymentCase &c) {
                   // The contract's image stays, while the line belongs to another contract's
                   // plan. Both are current, so the write must check that they belong together.
                   const ContractRecord other = filedContract(w, true);
                   payableRow(w, other);
                   c.payment.lines = {{*loadPaymentPlan(w.db, other.number).front().image, Money::fromInt(40)}};
               })
        .probe(Probe::OtherDepartment, u("别的部门的经办人付款"),
               [](World &w, PaymentCase &c) { c.actor = w.actor(kOtherDept, {kAffairsControl}); })
        .sound(
            Probe::OtherDepartment, u("有全校合同权限的岗位付别的部门的合同"),
            [](World &w, PaymentCase &c) {
                c.actor = w.actor(kOtherDept, {kRegisterControl});
                // The row grants the actor's own post the right over each department's contracts.
                // Without it the same kind of actor from the other department is what the probe
                // above tries.
                w.db.exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"),
                          {kEveryDepartmentRight, c.actor.dept, c.actor.post});
            },
            [](World &w, PaymentCase &c) {
                // The form is booked to the payer's department and not to the contract's, even
                // though the contract belongs elsewhere.
                EXPECT_EQ(scalar(w, "SELECT 部门代号 FROM 报销单表 WHERE 对应编号 = ?", {c.contract->number}).toString(),
                          kOtherDept);
            })
        .probe(Probe::CodeMissing, u("付款方式不存在"), [](World &, PaymentCase &c) { c.payment.method = u("支票"); })
        .probe(Probe::CodeWithBlanks, u("付款方式带空格"), [](World &, PaymentCase &c) { c.payment.method = u(" 现金 "); })
        .probe(Probe::ThreeDecimals, u("本次付款0.005"),
               [](World &, PaymentCase &c) { c.payment.lines.front().amount = *Money::parse(u("0.005")); })
        .probe(Probe::ThreeDecimals, u("本次付款23.4567"),
               [](World &, PaymentCase &c) { c.payment.lines.front().amount = *Money::parse(u("23.4567")); })
        .probe(Probe::SameRowTwice, u("一行两次超出余额"),
               [](World &, PaymentCase &c) {
                   // Each line of 60 fits the 100 by itself, but the two together ask for 120.
                   // Lines naming the same row must be added up before the comparison.
                   c.payment.lines.front().amount = Money::fromInt(60);
                   c.payment.lines.push_back(c.payment.lines.front());
               })
        .probe(Probe::LongText, u("发票编号五千字"), [](World &, PaymentCase &c) { c.payment.invoice = longText(); })
        .probe(Probe::NotGbk, u("对方单位含表情符号"),
               [](World &, PaymentCase &c) { c.payment.payee = u("对方\U0001F600单位"); });
    // The helper needs the key of the contract's row to put it into a state, so the lambda hands
    // it over from the image. It runs once the case has been arranged.
    refusedInStates<PaymentCase>(a, A::Pay, [](PaymentCase &c) { return c.contract->image->key().toLongLong(); });
    return true;
}();

// ================================================================== receipts of the register's contracts

struct ReceiptCase {
    Actor actor;
    std::optional<ReceivableContract> contract;
    qint64 row = 0;
    FreeBill bill;
    // Holds images of both the bill and the plan line. A probe that exchanges either has to put
    // the new image in here, as the act passes this receipt on.
    std::optional<ContractReceipt> receipt;
};

// A receipt plan row of 100 due today.
qint64 receiptRow(World &w, const QString &contract) {
    // The balance starts equal to the amount. Unlike the payment plan's rows inserted above, these
    // carry their balance in a column, which booking a receipt reduces.
    return w.db.insertReturningId(
        u("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES (?, ?, 100, 100)"), {contract, w.today});
}

// The first row of the contract's receipt plan as the receipt window lists it.
db::Image<ReceiptPlanLine> receiptLineOf(World &w, const QString &contract) {
    // Needs a plan with at least one row; the callers insert one first.
    return *readReceiptPlan(w.db, contract).front().image;
}

const bool kBookContractReceipt = [] {
    Add<ReceiptCase> a("contracts::bookContractReceipt", "contracts", "合同收款记录");
    a.arrange([](World &w, ReceiptCase &c) {
         c.actor = w.actor(kDept, {kRegisterControl});
         const reg::Contract contract = registeredIn(w, S::InForce, "HT02", "技术服务");
         // Inserted before the receipt is put together, because the share below takes the image of
         // this row.
         c.row = receiptRow(w, contract.number);
         c.contract = loadReceivableContract(w.db, contract.number);
         c.bill = listedBill(w);
         // The receipt's total of 40 equals its single share of 40. Probes that change one of them
         // change the other too, so that the total never becomes the reason for a refusal.
         c.receipt = ContractReceipt{*c.bill.image, c.actor.userId, u("对方单位"), u("转账"), w.today, Money::fromInt(40),
                                     {}, {{receiptLineOf(w, contract.number), Money::fromInt(40)}}};
     })
        .act([](World &w, ReceiptCase &c) {
            return Outcome::of(bookContractReceipt(w.db, c.actor.acting(), *c.contract->image, *c.receipt));
        })
        .checkDone([](World &w, ReceiptCase &c) {
            // 100 due less 40 received leaves 60.
            EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同收款计划表 WHERE ID = ?", {c.row}), Money::fromInt(60));
            // The handler is named as the archive names him.
            EXPECT_EQ(scalar(w, "SELECT 开票人 FROM 票据 WHERE ID = ?", {c.bill.id}).toString(), c.actor.name);
            // Issuer and handler are the same person here, so both columns show the actor's name,
            // although the receipt gave the handler by user ID.
            EXPECT_EQ(scalar(w, "SELECT 收款人 FROM 票据 WHERE ID = ?", {c.bill.id}).toString(), c.actor.name);
        })
        .actor(&ReceiptCase::actor)
        .probe(Probe::ChangedMeanwhile, u("票据已被另一工作站开出"), [](World &w, ReceiptCase &c) { issueMeanwhile(w, c.bill.id); })
        .probe(Probe::ChangedMeanwhile, u("另一工作站在该行收了款"),
               [](World &w, ReceiptCase &c) {
                   // A balance of 50 would still take the 40, so the refusal has to rest on the
                   // plan line no longer matching its image.
                   w.other.exec(u("UPDATE 合同收款计划表 SET 余额 = 50 WHERE ID = ?"), {c.row});
               })
        .probe(Probe::ChangedMeanwhile, u("另一工作站改了合同名称"),
               [](World &w, ReceiptCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '改过的名称' WHERE 合同编号 = ?"), {c.contract->number});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"),
               [](World &w, ReceiptCase &c) { deleteContractRow(w, c.contract->image->key().toLongLong()); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, ReceiptCase &c) { w.other.exec(u("DELETE FROM 合同收款计划表 WHERE ID = ?"), {c.row}); })
        .probe(Probe::DeletedMeanwhile, u("票据被删"),
               [](World &w, ReceiptCase &c) { w.other.exec(u("DELETE FROM 票据 WHERE ID = ?"), {c.bill.id}); })
        .probe(Probe::OtherRowImage, u("另一合同的收款计划行"),
               [](World &w, ReceiptCase &c) {
                   const reg::Contract other = registeredIn(w, S::InForce, "HT02", "技术服务");
                   receiptRow(w, other.number);
                   // The amount stays 40, so total and share still agree. What is wrong is that
                   // the line belongs to a contract other than the one whose image is passed.
                   c.receipt->shares = {{receiptLineOf(w, other.number), Money::fromInt(40)}};
               })
        .sound(
            Probe::OtherRowImage, u("另一张空白票据"),
            [](World &w, ReceiptCase &c) {
                // The ID and the image are exchanged together: the act uses the image, the check
                // the ID. Any blank bill of the book will do, so this must go through.
                c.bill = listedBill(w);
                c.receipt->bill = *c.bill.image;
            },
            [](World &w, ReceiptCase &c) { EXPECT_TRUE(issued(w, c.bill.id)); })
        .probe(Probe::OtherDepartment, u("别的部门的用户"),
               [](World &w, ReceiptCase &c) { c.actor = w.actor(kOtherDept, {kRegisterControl}); })
        .probe(Probe::OtherDepartment, u("经办人不在经办部门任职"),
               [](World &w, ReceiptCase &c) { c.receipt->handlerId = w.actor(kOtherDept).userId; })
        .probe(Probe::CodeMissing, u("收款方式不存在"), [](World &, ReceiptCase &c) { c.receipt->method = u("没有"); })
        .probe(Probe::CodeMissing, u("科目NOSUCH"), [](World &, ReceiptCase &c) { c.receipt->subjectCode = u("NOSUCH"); })
        .probe(Probe::CodeMissing, u("经办人不存在"), [](World &, ReceiptCase &c) { c.receipt->handlerId = u("不存在的人"); })
        .probe(Probe::CodeWithBlanks, u("收款方式带空格"), [](World &, ReceiptCase &c) { c.receipt->method = u(" 转账 "); })
        .probe(Probe::ThreeDecimals, u("收款0.005"),
               [](World &, ReceiptCase &c) {
                   // Total and share both become 0.005, which keeps them equal and leaves the
                   // third decimal as the point under test.
                   c.receipt->amount = *Money::parse(u("0.005"));
                   c.receipt->shares.front().amount = c.receipt->amount;
               })
        .sound(
            Probe::SameRowTwice, u("同一行两次各计一次"),
            [](World &, ReceiptCase &c) {
                // Two shares of 40 on one row make 80, within the 100 due. Each share is booked by
                // itself, so the check finds two records and a balance of 20.
                c.receipt->amount = Money::fromInt(80);
                c.receipt->shares.push_back(c.receipt->shares.front());
            },
            [](World &w, ReceiptCase &c) {
                EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同收款计划表 WHERE ID = ?", {c.row}), Money::fromInt(20));
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同收款记录 WHERE 合同收款计划ID = ?", {c.row}).toInt(), 2);
            })
        .probe(Probe::SameRowTwice, u("同一行两次超出余额"),
               [](World &, ReceiptCase &c) {
                   // Two shares of 60 make 120, and the total says so as well. Each would fit the
                   // 100 alone, so the balance must be reduced share by share or compared with the
                   // sum.
                   c.receipt->amount = Money::fromInt(120);
                   c.receipt->shares.front().amount = Money::fromInt(60);
                   c.receipt->shares.push_back(c.receipt->shares.front());
               })
        .probe(Probe::LongText, u("付款单位五千字"), [](World &, ReceiptCase &c) { c.receipt->payer = longText(); })
        .na(Probe::NotGbk, kNoGbkFile);
    refusedInStates<ReceiptCase>(a, A::Receive, [](ReceiptCase &c) { return c.contract->image->key().toLongLong(); });
    return true;
}();

// ================================================================== the single-screen receipt

struct ScreenCase {
    Actor actor;
    // Kept beside the contract because the list is searched by number and the checks query by it.
    QString number;
    std::optional<ReceiptContract> contract;
    FreeBill bill;
    std::optional<ScreenReceipt> receipt;
};

// The receipt contract as the actor's list offers it.
std::optional<ReceiptContract> listedContract(World &w, const Actor &actor, const QString &number) {
    // The list depends on the actor's user, department and post, so the actor must be created
    // first. A contract not offered to him gives an empty result.
    for (const ReceiptContract &c : readReceiptContracts(w.db, actor.userId, actor.dept, actor.post))
        if (c.number == number)
            return c;
    return std::nullopt;
}

const bool kSaveScreenReceipt = [] {
    Add<ScreenCase> a("contracts::saveScreenReceipt", "contracts", "实际收款表");
    a.arrange([](World &w, ScreenCase &c) {
         c.actor = w.actor(kDept, {kScreenReceiptControl});
         // The contract must be registered before the actor's list is read, or the list would not
         // contain it.
         c.number = registeredIn(w, S::InForce, "HT02", "技术服务").number;
         c.contract = listedContract(w, c.actor, c.number);
         c.bill = listedBill(w);
         // This receipt has no shares and names no plan row: one amount of 10 goes on one bill.
         c.receipt = ScreenReceipt{*c.bill.image, u("发票"), u("转账"), w.today, Money::fromInt(10), false};
     })
        .act([](World &w, ScreenCase &c) {
            return Outcome::of(saveScreenReceipt(w.db, c.actor.acting(), *c.contract->image, *c.receipt));
        })
        .checkDone([](World &w, ScreenCase &c) {
            // The bill names its issuer as the archive does, and its contract.
            EXPECT_EQ(scalar(w, "SELECT 开票人 FROM 票据 WHERE ID = ?", {c.bill.id}).toString(), c.actor.name);
            // The bill is tied to the contract by the key of its row, not by its number, hence the
            // comparison with the image's key.
            EXPECT_EQ(scalar(w, "SELECT 合同ID FROM 票据开票数据 WHERE 票据ID = ?", {c.bill.id}).toLongLong(),
                      c.contract->image->key().toLongLong());
        })
        .actor(&ScreenCase::actor)
        .probe(Probe::ChangedMeanwhile, u("票据已被另一工作站开出"), [](World &w, ScreenCase &c) { issueMeanwhile(w, c.bill.id); })
        .probe(Probe::ChangedMeanwhile, u("另一工作站改了对方单位"),
               [](World &w, ScreenCase &c) {
                   // The other party's name is a column of the contract row, so the change shows
                   // up against the contract's image while bill and receipt remain current.
                   w.other.exec(u("UPDATE 合同信息 SET 对方单位 = '另一家' WHERE 合同编号 = ?"), {c.number});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"),
               [](World &w, ScreenCase &c) { deleteContractRow(w, c.contract->image->key().toLongLong()); })
        .probe(Probe::DeletedMeanwhile, u("票据被删"),
               [](World &w, ScreenCase &c) { w.other.exec(u("DELETE FROM 票据 WHERE ID = ?"), {c.bill.id}); })
        .sound(
            Probe::OtherRowImage, u("另一张空白票据"),
            [](World &w, ScreenCase &c) {
                c.bill = listedBill(w);
                c.receipt->bill = *c.bill.image;
            },
            [](World &w, ScreenCase &c) { EXPECT_TRUE(issued(w, c.bill.id)); })
        .sound(
            Probe::OtherRowImage, u("另一份收款合同"),
            [](World &w, ScreenCase &c) {
                // Number and listed contract are exchanged as a pair; the actor and the blank bill
                // stay. The contract is in his department and in force, so the receipt must be
                // booked.
                c.number = registeredIn(w, S::InForce, "HT02", "技术服务").number;
                c.contract = listedContract(w, c.actor, c.number);
            },
            [](World &w, ScreenCase &c) {
                // The contract was created for this case, so the single row counted is the receipt
                // just booked.
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 实际收款表 WHERE 合同编号 = ?", {c.number}).toInt(), 1);
            })
        .probe(Probe::OtherDepartment, u("别的部门的用户"),
               [](World &w, ScreenCase &c) { c.actor = w.actor(kOtherDept, {kScreenReceiptControl}); })
        .probe(Probe::CodeMissing, u("收款方式不存在"), [](World &, ScreenCase &c) { c.receipt->method = u("没有"); })
        .probe(Probe::CodeWithBlanks, u("收款方式带空格"), [](World &, ScreenCase &c) { c.receipt->method = u(" 转账 "); })
        .probe(Probe::ThreeDecimals, u("收款0.005"),
               [](World &, ScreenCase &c) { c.receipt->amount = *Money::parse(u("0.005")); })
        .na(Probe::SameRowTwice, u("books one receipt on one bill"))
        .na(Probe::LongText, u("takes no free text: the payer, names and summary come from the tables"))
        .na(Probe::NotGbk, kNoGbkFile);
    // Uses the same action as the register's receipts: both screens take money on a contract, so
    // the same states rule it out.
    refusedInStates<ScreenCase>(a, A::Receive, [](ScreenCase &c) { return c.contract->image->key().toLongLong(); });
    return true;
}();

}  // namespace
}  // namespace writes
