// The writes of contract money: contract payment; receipts and the bills
// issued for them; and the reversals of contract payments that a form's
// voiding or rejection runs.
#include "ContractCases.h"
#include "WriteTable.h"

#include "contracts/BillData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPaymentData.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractState.h"
#include "core/VoucherReversal.h"
#include "reimbursement/ContractPaymentLink.h"

#include <gtest/gtest.h>

namespace writes {
namespace {

using namespace contracts;
using namespace contractcases;

Money moneyOf(World &w, const char *sql, const QVariantList &values) {
    return Money::fromVariant(scalar(w, sql, values));
}

void issueMeanwhile(World &w, const FreeBill &bill) {
    w.other.exec(u("UPDATE 票据 SET 开票日期 = ?, 金额 = 1 WHERE ID = ?"), {w.today, bill.id});
}

// ================================================================== payment

struct PaymentCase {
    Actor actor;
    ContractRecord contract;
    qint64 row = 0;
    ContractPayment payment;
};

const bool kPayContract = [] {
    Add<PaymentCase> a("contracts::payContract", "contracts", "合同收付款记录");
    a.arrange([](World &w, PaymentCase &c) {
         c.actor = w.actor(kDept);
         // Its plan is written before it takes effect.
         const ContractRecord filed = filedContract(w);
         const db::WriteResult r = insertPlanRow(w.db, filed, planRowOf(w), u("1003"));
         require(r, "试写付款计划未能保存");
         c.row = r.value.toLongLong();
         w.db.exec(u("UPDATE 合同信息 SET 合同生效日期 = ? WHERE ID = ?"), {w.today.addDays(-30), filed.id});
         c.contract = *loadContract(w.db, filed.number);
         ContractPayment &p = c.payment;
         p.contractNumber = c.contract.number;
         p.dateText = w.today.toString(u("yyyy-MM-dd"));
         p.method = u("银行-网上银行");
         p.invoice = u("FP-1");
         p.payee = u("对方单位");
         p.payeeBank = u("某银行");
         p.payeeAccount = u("6222");
         p.lines = {{c.row, Money::fromInt(40)}};
         p.userId = c.actor.userId;
         p.departmentCode = kDept;
     })
        .act([](World &w, PaymentCase &c) {
            std::vector<PaymentMade> made;
            return Outcome::of(payContract(w.db, c.payment, made));
        })
        .checkDone([](World &w, PaymentCase &c) {
            // The payer's name on the form is the archive's, whatever a caller says.
            EXPECT_EQ(scalar(w, "SELECT 报销人姓名 FROM 报销单表 WHERE 对应编号 = ?", {c.contract.number}).toString(),
                      c.actor.name);
        })
        .actor(&PaymentCase::actor)
        .probe(Probe::ChangedMeanwhile, u("另一工作站付了该行"),
               [](World &w, PaymentCase &c) {
                   w.other.exec(u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 收款, 作废) VALUES (?, ?, 80, 0, 0)"),
                                {c.row, w.today});
               })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, PaymentCase &c) { deleteContractRow(w, c.contract.id); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, PaymentCase &c) { w.other.exec(u("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {c.row}); })
        .probe(Probe::OtherDepartment, u("以别的部门付款"),
               [](World &, PaymentCase &c) { c.payment.departmentCode = kOtherDept; })
        .probe(Probe::CodeMissing, u("付款方式不存在"), [](World &, PaymentCase &c) { c.payment.method = u("支票"); })
        .probe(Probe::CodeMissing, u("部门不存在"), [](World &, PaymentCase &c) { c.payment.departmentCode = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("部门代号带空格"),
               [](World &, PaymentCase &c) { c.payment.departmentCode = u(" 002 "); })
        .probe(Probe::ThreeDecimals, u("本次付款0.005"),
               [](World &, PaymentCase &c) { c.payment.lines = {{c.row, *Money::parse(u("0.005"))}}; })
        .probe(Probe::ThreeDecimals, u("本次付款123.4567"),
               [](World &, PaymentCase &c) { c.payment.lines = {{c.row, *Money::parse(u("23.4567"))}}; })
        .probe(Probe::SameRowTwice, u("一行两次超出余额"),
               [](World &, PaymentCase &c) {
                   c.payment.lines = {{c.row, Money::fromInt(60)}, {c.row, Money::fromInt(60)}};
               })
        .probe(Probe::LongText, u("发票编号五千字"), [](World &, PaymentCase &c) { c.payment.invoice = longText(); })
        .probe(Probe::NotGbk, u("对方单位含表情符号"),
               [](World &, PaymentCase &c) { c.payment.payee = u("对方\U0001F600单位"); });
    refusedInStates<PaymentCase>(a, A::Pay, [](PaymentCase &c) { return c.contract.id; });
    return true;
}();

// ================================================================== receipts and bills

struct ReceiptCase {
    Actor actor;
    reg::Contract contract;
    qint64 row = 0;
    ContractReceipt receipt;
};

const bool kBookContractReceipt = [] {
    Add<ReceiptCase> a("contracts::bookContractReceipt", "contracts", "合同收款记录");
    a.arrange([](World &w, ReceiptCase &c) {
         c.actor = w.actor(kDept);
         c.contract = registeredIn(w, S::InForce, "HT02", "技术服务");
         c.row = w.db.insertReturningId(
             u("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES (?, ?, 100, 100)"),
             {c.contract.number, w.today});
         ContractReceipt &r = c.receipt;
         r.contractNumber = c.contract.number;
         r.contractName = c.contract.name;
         r.department = kDept;
         r.userDepartment = kDept;
         r.handlerName = c.actor.name;
         r.payer = u("对方单位");
         r.book = demoBook(w);
         r.bill = freshBill(w);
         r.method = u("转账");
         r.date = w.today;
         r.amount = Money::fromInt(40);
         r.shares = {{c.row, Money::fromInt(40)}};
     })
        .act([](World &w, ReceiptCase &c) { return Outcome::of(bookContractReceipt(w.db, c.receipt)); })
        .checkDone([](World &w, ReceiptCase &c) {
            EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同收款计划表 WHERE ID = ?", {c.row}), Money::fromInt(60));
        })
        .probe(Probe::ChangedMeanwhile, u("票据已被另一工作站开出"),
               [](World &w, ReceiptCase &c) { issueMeanwhile(w, c.receipt.bill); })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, ReceiptCase &c) { deleteContractRow(w, c.contract.id); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, ReceiptCase &c) { w.other.exec(u("DELETE FROM 合同收款计划表 WHERE ID = ?"), {c.row}); })
        .probe(Probe::OtherDepartment, u("别的部门经办"), [](World &, ReceiptCase &c) { c.receipt.department = kOtherDept; })
        .probe(Probe::CodeMissing, u("收款方式不存在"), [](World &, ReceiptCase &c) { c.receipt.method = u("没有"); })
        .probe(Probe::CodeMissing, u("票据簿不存在"), [](World &, ReceiptCase &c) { c.receipt.book = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("票据簿编号带空格"),
               [](World &, ReceiptCase &c) { c.receipt.book = u(" ") + c.receipt.book + u(" "); })
        .probe(Probe::ThreeDecimals, u("收款0.005"),
               [](World &, ReceiptCase &c) {
                   c.receipt.amount = *Money::parse(u("0.005"));
                   c.receipt.shares = {{c.row, c.receipt.amount}};
               })
        .sound(Probe::SameRowTwice, u("同一行两次各计一次"),
               [](World &, ReceiptCase &c) {
                   c.receipt.amount = Money::fromInt(80);
                   c.receipt.shares = {{c.row, Money::fromInt(40)}, {c.row, Money::fromInt(40)}};
               },
               [](World &w, ReceiptCase &c) {
                   EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同收款计划表 WHERE ID = ?", {c.row}), Money::fromInt(20));
                   EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同收款记录 WHERE 合同收款计划ID = ?", {c.row}).toInt(), 2);
               })
        .probe(Probe::LongText, u("付款单位五千字"), [](World &, ReceiptCase &c) { c.receipt.payer = longText(); })
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the handler is the name the bill bears, any holder of the handling "
              "department's posts (ended ones too) as the window lists them"))
        .na(Probe::NotGbk, u("the bill is printed by the bill office's program; no file of ours receives it"));
    refusedInStates<ReceiptCase>(a, A::Receive, [](ReceiptCase &c) { return c.contract.id; });
    return true;
}();

struct ScreenCase {
    Actor actor;
    reg::Contract contract;
    ScreenReceipt receipt;
};

const bool kSaveScreenReceipt = [] {
    Add<ScreenCase> a("contracts::saveScreenReceipt", "contracts", "实际收款表");
    a.arrange([](World &w, ScreenCase &c) {
         c.actor = w.actor(kDept);
         c.contract = registeredIn(w, S::InForce, "HT02", "技术服务");
         ScreenReceipt &r = c.receipt;
         r.contractNumber = c.contract.number;
         r.userId = c.actor.userId;
         r.department = c.actor.dept;
         r.postCode = c.actor.post;
         r.billKind = u("发票");
         r.book = demoBook(w);
         r.bill = freshBill(w);
         r.method = u("转账");
         r.date = w.today;
         r.amount = Money::fromInt(10);
     })
        .act([](World &w, ScreenCase &c) { return Outcome::of(saveScreenReceipt(w.db, c.receipt)); })
        .checkDone([](World &w, ScreenCase &c) {
            // The bill names its issuer as the archive does, and its contract.
            EXPECT_EQ(scalar(w, "SELECT 开票人 FROM 票据 WHERE ID = ?", {c.receipt.bill.id}).toString(), c.actor.name);
            EXPECT_EQ(scalar(w, "SELECT 合同ID FROM 票据开票数据 WHERE 票据ID = ?", {c.receipt.bill.id}).toLongLong(),
                      c.contract.id);
        })
        .actor(&ScreenCase::actor)
        .probe(Probe::ChangedMeanwhile, u("票据已被另一工作站开出"),
               [](World &w, ScreenCase &c) { issueMeanwhile(w, c.receipt.bill); })
        .probe(Probe::DeletedMeanwhile, u("合同被删"), [](World &w, ScreenCase &c) { deleteContractRow(w, c.contract.id); })
        .probe(Probe::OtherDepartment, u("别的部门的合同"),
               [](World &w, ScreenCase &c) {
                   w.other.exec(u("UPDATE 合同信息 SET 对应部门 = ? WHERE ID = ?"), {kOtherDept, c.contract.id});
               })
        .probe(Probe::OtherDepartment, u("以不在其任职的岗位收款"),
               [](World &, ScreenCase &c) { c.receipt.postCode = u("002001"); })
        .probe(Probe::CodeMissing, u("收款方式不存在"), [](World &, ScreenCase &c) { c.receipt.method = u("没有"); })
        .probe(Probe::CodeWithBlanks, u("票据簿编号带空格"),
               [](World &, ScreenCase &c) { c.receipt.book = u(" ") + c.receipt.book + u(" "); })
        .probe(Probe::ThreeDecimals, u("收款0.005"), [](World &, ScreenCase &c) { c.receipt.amount = *Money::parse(u("0.005")); })
        .na(Probe::SameRowTwice, u("books one receipt on one bill"))
        .na(Probe::LongText, u("takes no free text: the payer, names and summary come from the tables"))
        .na(Probe::NotGbk, u("the bill is printed by the bill office's program; no file of ours receives it"));
    refusedInStates<ScreenCase>(a, A::Receive, [](ScreenCase &c) { return c.contract.id; });
    return true;
}();

struct BillCase {
    BillLine line;
    BillIssue issue;
};

const bool kAddBillLine = [] {
    Add<BillCase> a("contracts::AddBillLine", "contracts", "票据开票数据");
    a.arrange([](World &w, BillCase &c) {
         const FreeBill bill = freshBill(w);
         w.db.exec(u("UPDATE 票据 SET 开票日期 = ?, 金额 = 10 WHERE ID = ?"), {w.today, bill.id});
         c.line = {demoBook(w), bill, u("项目"), u("合同款"), Money::fromInt(10), u("40102"), 0};
     })
        .act([](World &w, BillCase &c) { return Outcome::of(AddBillLine(w.db, c.line)); })
        .probe(Probe::ChangedMeanwhile, u("票据被作废"),
               [](World &w, BillCase &c) {
                   w.other.exec(u("UPDATE 票据 SET 作废日期 = ? WHERE ID = ?"), {w.today, c.line.bill.id});
               })
        .probe(Probe::DeletedMeanwhile, u("票据被删"),
               [](World &w, BillCase &c) { w.other.exec(u("DELETE FROM 票据 WHERE ID = ?"), {c.line.bill.id}); })
        .probe(Probe::StateNotOffered, u("票据未开出"),
               [](World &w, BillCase &c) {
                   w.other.exec(u("UPDATE 票据 SET 开票日期 = NULL WHERE ID = ?"), {c.line.bill.id});
               })
        .probe(Probe::CodeMissing, u("票据不存在"), [](World &, BillCase &c) { c.line.bill.id = -1; })
        .probe(Probe::CodeWithBlanks, u("票据簿编号带空格"),
               [](World &, BillCase &c) { c.line.book = u(" ") + c.line.book + u(" "); })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, BillCase &c) { c.line.amount = *Money::parse(u("10.005")); })
        .probe(Probe::LongText, u("摘要五千字"), [](World &, BillCase &c) { c.line.summary = longText(); })
        .na(Probe::OtherDepartment, u("runs inside a receipt, which checks the department's books"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the receipt that calls it names the issuer"))
        .na(Probe::SameRowTwice, u("a bill issued twice has a line for each issue, as the bill office reads it"))
        .na(Probe::NotGbk, u("the bill is printed by the bill office's program; no file of ours receives it"));
    return true;
}();

const bool kIssueBill = [] {
    Add<BillCase> a("contracts::IssueBill", "contracts", "票据");
    a.arrange([](World &w, BillCase &c) {
         c.line.book = demoBook(w);
         c.line.bill = freshBill(w);
         c.issue = issueBy(u("出票人"), kDept, w.today, u("付款单位"), Money::fromInt(10), u("转账"), MoneyReceived::WithIssue);
     })
        .act([](World &w, BillCase &c) { return Outcome::of(IssueBill(w.db, c.line.book, c.line.bill, c.issue)); })
        .probe(Probe::ChangedMeanwhile, u("票据已被另一工作站开出"),
               [](World &w, BillCase &c) { issueMeanwhile(w, c.line.bill); })
        .probe(Probe::DeletedMeanwhile, u("票据被删"),
               [](World &w, BillCase &c) { w.other.exec(u("DELETE FROM 票据 WHERE ID = ?"), {c.line.bill.id}); })
        .probe(Probe::StateNotOffered, u("票据已作废"),
               [](World &w, BillCase &c) {
                   w.other.exec(u("UPDATE 票据 SET 作废日期 = ? WHERE ID = ?"), {w.today, c.line.bill.id});
               })
        .probe(Probe::CodeMissing, u("票据簿不存在"), [](World &, BillCase &c) { c.line.book = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, u("票据簿编号带空格"),
               [](World &, BillCase &c) { c.line.book = u(" ") + c.line.book + u(" "); })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, BillCase &c) { c.issue.amount = *Money::parse(u("10.005")); })
        .probe(Probe::LongText, u("付款人五千字"), [](World &, BillCase &c) { c.issue.payer = longText(); })
        .na(Probe::OtherDepartment, u("runs inside a receipt, which checks the department's books"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the receipt that calls it names the issuer"))
        .na(Probe::SameRowTwice, u("issues one bill"))
        .na(Probe::NotGbk, u("the bill is printed by the bill office's program; no file of ours receives it"));
    return true;
}();

// ================================================================== reversals of contract payments

struct ReversalCase {
    QString formNumber, arranged;
    qint64 row = 0, record = 0;
};

const bool kReverseContractPayments = [] {
    Add<ReversalCase> a("core::ReverseContractPayments", "contracts", "合同付款计划表");
    a.arrange([](World &w, ReversalCase &c) {
         const reg::Contract contract = registeredIn(w, S::InForce);
         c.formNumber = w.unique(u("BXW"));
         c.row = w.db.insertReturningId(
             u("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, 100, 50)"),
             {contract.number, w.today});
         w.db.exec(u("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 凭证编号) VALUES (?, 30, ?)"), {c.row, c.formNumber});
     })
        .act([](World &w, ReversalCase &c) {
            core::ReverseContractPayments(w.db, c.formNumber);
            return Outcome::done();
        })
        .checkDone([](World &w, ReversalCase &c) {
            EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同付款计划表 WHERE ID = ?", {c.row}), Money::fromInt(80));
        })
        .sound(
            Probe::ChangedMeanwhile, u("另一工作站已冲回"),
            [](World &w, ReversalCase &c) { core::ReverseContractPayments(w.other, c.formNumber); },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同付款计划表 WHERE ID = ?", {c.row}), Money::fromInt(80));
            })
        .sound(
            Probe::SameRowTwice, u("同一计划行两笔"),
            [](World &w, ReversalCase &c) {
                w.db.exec(u("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 凭证编号) VALUES (?, 15, ?)"),
                          {c.row, c.formNumber});
            },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同付款计划表 WHERE ID = ?", {c.row}), Money::fromInt(95));
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM 合同付款记录 WHERE 凭证编号 = ?", {c.formNumber}).toInt(), 0);
            })
        .sound(
            Probe::CodeMissing, u("凭证号下没有付款"),
            [](World &w, ReversalCase &c) { c.formNumber = w.unique(u("BXN")); },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(moneyOf(w, "SELECT 余额 FROM 合同付款计划表 WHERE ID = ?", {c.row}), Money::fromInt(50));
            })
        .na(Probe::DeletedMeanwhile, u("a record whose plan row is gone has nothing to give back to and is deleted "
                                       "with the others"))
        .na(Probe::StateNotOffered, u("runs inside the voiding or rejection of the form, whose state the caller holds; "
                                      "a form is undone whatever its contract's state"))
        .na(Probe::OtherDepartment, u("the caller's form decision checks whose act it is"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the caller's form decision checks it"))
        .na(Probe::CodeWithBlanks, u("the form number comes from the form's own row, never typed"))
        .na(Probe::ThreeDecimals, u("takes no amount: it gives back what the records hold"))
        .na(Probe::LongText, u("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

const bool kClearRefundVoucher = [] {
    Add<ReversalCase> a("core::ClearRefundVoucher", "contracts", "WYZJ");
    a.arrange([](World &w, ReversalCase &c) {
         c.formNumber = c.arranged = w.unique(u("BXT"));
         w.db.exec(u("INSERT INTO WYZJ (ZH_ID, ZJ_JE, 退款凭证编号, ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq) VALUES (1, 10, ?, ?, ?, ?)"),
                   {c.formNumber, w.today, w.today, w.today});
     })
        .act([](World &w, ReversalCase &c) {
            core::ClearRefundVoucher(w.db, c.formNumber);
            return Outcome::done();
        })
        .checkDone([](World &w, ReversalCase &c) {
            EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM WYZJ WHERE 退款凭证编号 = ?", {c.formNumber}).toInt(), 0);
        })
        .sound(
            Probe::ChangedMeanwhile, u("另一工作站已清除"),
            [](World &w, ReversalCase &c) { core::ClearRefundVoucher(w.other, c.formNumber); },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(scalar(w, "SELECT COUNT(*) FROM WYZJ WHERE 退款凭证编号 = ?", {c.formNumber}).toInt(), 0);
            })
        .sound(
            Probe::CodeMissing, u("凭证号下没有退款"),
            [](World &w, ReversalCase &c) { c.formNumber = w.unique(u("BXN")); },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(
                    scalar(w, "SELECT COUNT(*) FROM WYZJ WHERE 退款凭证编号 = ? AND ZJ_Tkrq IS NOT NULL", {c.arranged})
                        .toInt(),
                    1);
            })
        .na(Probe::DeletedMeanwhile, u("clears the marks of whatever rows bear the number"))
        .na(Probe::StateNotOffered, u("runs inside the voiding or rejection of the form, whose state the caller holds"))
        .na(Probe::OtherDepartment, u("the caller's form decision checks whose act it is"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the caller's form decision checks it"))
        .na(Probe::CodeWithBlanks, u("the form number comes from the form's own row, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("clears every row of the number once"))
        .na(Probe::LongText, u("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

const bool kVoidContractPaymentRecord = [] {
    Add<ReversalCase> a("reimbursement::voidContractPaymentRecord", "contracts", "合同收付款记录");
    a.arrange([](World &w, ReversalCase &c) {
         const ContractRecord contract = filedContract(w, true);
         c.formNumber = w.unique(u("BXV"));
         c.row = w.db.insertReturningId(
             u("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号) VALUES (0, ?, ?, 100, ?)"),
             {contract.number, w.today, specialFund(w).subject});
         c.record = w.db.insertReturningId(
             u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 收款, 凭证编号, 作废) VALUES (?, ?, 40, 0, ?, 0)"),
             {c.row, w.today, c.formNumber});
     })
        .act([](World &w, ReversalCase &c) {
            reimbursement::voidContractPaymentRecord(w.db, c.formNumber, QDateTime(w.today, QTime(9, 0)), u("出纳"),
                                                     u("支付确认时退单"));
            return Outcome::done();
        })
        .checkDone([](World &w, ReversalCase &c) {
            EXPECT_EQ(scalar(w, "SELECT 作废 FROM 合同收付款记录 WHERE ID = ?", {c.record}).toInt(), 1);
        })
        .sound(
            Probe::ChangedMeanwhile, u("另一工作站已作废"),
            [](World &w, ReversalCase &c) {
                w.other.exec(u("UPDATE 合同收付款记录 SET 作废 = 1, 作废原因 = '先作废' WHERE ID = ?"), {c.record});
            },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 作废原因 FROM 合同收付款记录 WHERE ID = ?", {c.record}).toString(),
                          u("先作废"));
            })
        .sound(
            Probe::StateNotOffered, u("出纳已确认支付"),
            [](World &w, ReversalCase &c) {
                w.other.exec(u("UPDATE 合同收付款记录 SET 支付确认单编号 = 'ZF1' WHERE ID = ?"), {c.record});
            },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 作废 FROM 合同收付款记录 WHERE ID = ?", {c.record}).toInt(), 0);
            })
        .sound(
            Probe::CodeMissing, u("凭证号下没有记录"),
            [](World &w, ReversalCase &c) { c.formNumber = w.unique(u("BXN")); },
            [](World &w, ReversalCase &c) {
                EXPECT_EQ(scalar(w, "SELECT 作废 FROM 合同收付款记录 WHERE ID = ?", {c.record}).toInt(), 0);
            })
        .na(Probe::DeletedMeanwhile, u("voids whatever record bears the form's number; none left is none to void"))
        .na(Probe::OtherDepartment, u("the caller's form decision checks whose act it is"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            u("takes no acting user: the caller's form decision checks it"))
        .na(Probe::CodeWithBlanks, u("the form number comes from the form's own row, never typed"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("one record per form"))
        .na(Probe::LongText, u("its reason is made of the moment, the user's name and the act"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

}  // namespace
}  // namespace writes
