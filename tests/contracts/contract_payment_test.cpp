// Paying a contract's plan rows: the plan list and its pre-choice, choosing
// and spreading, the posting with its forms, what voids a payment, and the
// payment history.
#include "PaymentFixture.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormNumber.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/SignIn.h"
#include "support/HoldRow.h"
#include "support/ChildProcesses.h"

#include <QSqlRecord>

namespace payment {
namespace {

using contracts::PaymentChoice;

// Adds nothing to PaymentTest. The name separates these database tests from ContractPaymentChoice,
// whose plain TESTs work on values in memory.
class ContractPayment : public PaymentTest {};

// ---------------------------------------------------------------- plan list

TEST_F(ContractPayment, ListsPaymentRowsWithValidRecordsAndPreChoosesDueRowsWithABalance) {
    contractInForce("C1");
    // The day is fixed and handed to preChoose, so the result does not depend on the clock. The
    // row planned for 11 March is one day too late to be chosen.
    const QDate today(2026, 3, 10);
    const qint64 partly = planRow("C1", "100", QDate(2026, 1, 5));
    record(partly, "30");
    record(partly, "50", 1);                                         // void: not paid
    const qint64 byReceipt = planRow("C1", "40", QDate(2026, 1, 6));
    record(byReceipt, "15", 0, 1);                                   // a receipt record counts as paid
    planRow("C1", "70", QDate(2026, 3, 11));                         // future: not chosen
    const qint64 paidUp = planRow("C1", "20", QDate(2026, 1, 7));
    record(paidUp, "20");                                            // balance 0
    const qint64 overpaid = planRow("C1", "10", QDate(2026, 1, 8));
    record(overpaid, "12");                                          // balance -2
    planRow("C1", "-5", QDate(2026, 1, 9));                          // a negative plan row
    planRow("C1", "99", QDate(2026, 1, 1), "501", 1);                // a receipt row: never listed

    const auto rows = contracts::loadPaymentPlan(db(), s("C1"));
    // Seven plan rows were made. The receipt row is left out although it has the earliest date.
    ASSERT_EQ(rows.size(), 6u);
    struct Expect {
        const char *paid, *balance;
        bool chosen;
    };
    // The expected rows are in order of plan date, not of insertion: the future row was made third
    // but comes last. For the first row, 100 less the valid 30 leaves 70, as the void 50 is
    // ignored.
    const Expect expected[] = {{"30", "70", true}, {"15", "25", true}, {"20", "0", false},
                               {"12", "-2", false}, {"0", "-5", false}, {"0", "70", false}};
    const auto choice = contracts::preChoose(rows, today);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].paid, money(expected[i].paid));
        EXPECT_EQ(rows[i].balance(), money(expected[i].balance));
        EXPECT_EQ(choice[i].chosen, expected[i].chosen);
        // An amount is present exactly on the chosen rows. The others hold no amount at all, which
        // is not the same as an amount of zero.
        EXPECT_EQ(choice[i].amount.has_value(), expected[i].chosen);
        if (expected[i].chosen) {
            EXPECT_EQ(*choice[i].amount, rows[i].balance());
        }
    }
    // 70 + 25 = 95. The future row also has a balance of 70 but is not chosen, so it adds nothing.
    EXPECT_EQ(contracts::chosenTotal(choice), money("95"));
}

// ---------------------------------------------------------------- choosing

std::vector<PaymentChoice> choices(std::initializer_list<std::pair<const char *, bool>> rows) {
    // Every row starts without an amount, so after spreading, a row that was passed over can be
    // told from one that was given something. The balance text must parse, because the result is
    // dereferenced unchecked.
    std::vector<PaymentChoice> out;
    for (const auto &[balance, chosen] : rows)
        out.push_back({*Money::parse(QString::fromUtf8(balance)), chosen, std::nullopt});
    return out;
}

TEST(ContractPaymentChoice, SpreadsFromTheFirstChosenRowOverRowsWithABalance) {
    struct Case {
        const char *name;
        std::vector<PaymentChoice> rows;
        // In each case contractBalance is the sum of the row balances, negative ones included: 0 -
        // 2 + 30 gives 28. It is the limit for the refusal, while the single balances limit what
        // each row takes.
        const char *amount, *contractBalance;
        std::vector<const char *> amounts;  // "" for none
        const char *spread;
        bool refused = false;
    };
    // Spreading fills rows downwards and never turns back. With 40 and the second row chosen, that
    // row takes 30 and the third 10, although the third was not chosen. With 70 and the last row
    // chosen, 30 is placed and 40 stays unspread, even though the first row still has a balance of
    // 50.
    const Case cases[] = {
        {"no choice starts at the top", choices({{"50", false}, {"30", false}, {"20", false}}), "60", "100",
         {"50", "10", ""}, "60"},
        {"starts at the first chosen row", choices({{"50", false}, {"30", true}, {"20", false}}), "40", "100",
         {"", "30", "10"}, "40"},
        {"total reached exactly", choices({{"50", false}, {"30", false}}), "80", "80", {"50", "30"}, "80"},
        {"rows without a balance are passed over", choices({{"0", false}, {"-2", false}, {"30", false}}), "20", "28",
         {"", "", "20"}, "20"},
        {"a remainder no row takes is not spread", choices({{"50", false}, {"30", true}}), "70", "80", {"", "30"},
         "30"},
        {"beyond the contract's balance", choices({{"50", false}}), "51", "50", {""}, "0", true},
        {"nothing to spread", choices({{"50", false}}), "0", "50", {""}, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // spreadAmount writes the amounts and choices into the rows it is given, so it works on a
        // copy of the constant case.
        auto rows = c.rows;
        const auto out = contracts::spreadAmount(rows, *Money::parse(QString::fromUtf8(c.amount)),
                                                 *Money::parse(QString::fromUtf8(c.contractBalance)));
        // A refusal comes with a spread of zero and untouched amounts. Spreading zero gives the
        // same figures but no refusal, so the two cases differ in this check.
        EXPECT_EQ(out.refusal.has_value(), c.refused);
        EXPECT_EQ(out.spread, *Money::parse(QString::fromUtf8(c.spread)));
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString want = QString::fromUtf8(c.amounts[i]);
            EXPECT_EQ(rows[i].amount ? rows[i].amount->toShortText() : QString(), want) << i;
            // A row that received an amount must also be chosen. For rows without an amount the
            // choice is not checked.
            if (!want.isEmpty()) {
                EXPECT_TRUE(rows[i].chosen) << i;
            }
        }
    }
}

TEST(ContractPaymentChoice, TheRowEditorTakesAnAmountUpToTheBalance) {
    // The limit is inclusive: 30 of 30 passes and 30.01 does not. Zero is accepted for a single
    // row here, while posting a payment whose one line is zero is refused with kNothingToPay.
    const std::tuple<const char *, const char *, std::optional<QString>> cases[] = {
        {"30", "30", std::nullopt},
        {"30.01", "30", contracts::kAboveBalance},
        {"0", "30", std::nullopt},
        {"-1", "30", contracts::kNegativeAmount},
    };
    for (const auto &[amount, balance, refusal] : cases)
        EXPECT_EQ(contracts::rowAmountRefusal(*Money::parse(QString::fromUtf8(amount)),
                                              *Money::parse(QString::fromUtf8(balance))),
                  refusal)
            << amount;
}

// ---------------------------------------------------------------- posting

TEST_F(ContractPayment, PostsOneRecordAndOneLinkedFormPerRow) {
    contractInForce("C1");
    // The two rows differ in subject, and their form lines are expected to differ with it: 预算 and
    // 管理费用 for 501, 非预算 and 其他 for 502.
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5), "501");
    const qint64 b = planRow("C1", "60", QDate(2026, 2, 5), "502");
    // A form of 2025 already has running number 7. The new forms get 8 and 9 under the 2026
    // prefix, so the running number goes on across the change of year instead of starting again at
    // 1.
    db().exec(s("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES ('BX2025-000007', 7)"));
    const auto made = pay("C1", paymentOf({line(a, "40"), line(b, "60")}));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].formNumber, s("BX2026-000008"));
    EXPECT_EQ(made[1].formNumber, s("BX2026-000009"));
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto rec = db().rows(s("SELECT 计划ID, 金额, 科目代号, 凭证编号, 发票编号, 收款, 作废 FROM 合同收付款记录 WHERE ID = ?"),
                                   {made[i].recordId});
        ASSERT_EQ(rec.size(), 1u);
        // Records come back in the order of the payment's lines, so made[0] belongs to row a and
        // made[1] to row b.
        EXPECT_EQ(rec[0].value(0).toLongLong(), i == 0 ? a : b);
        EXPECT_EQ(Money::fromVariant(rec[0].value(1)), money(i == 0 ? "40" : "60"));
        // Record and form point at each other: the record holds the form's number in 凭证编号, and the
        // form holds the record's id in 对应ID.
        EXPECT_EQ(rec[0].value(3).toString(), made[i].formNumber);
        // The record keeps the invoice number as it was typed, spaces included, while the
        // attachment below holds it trimmed.
        EXPECT_EQ(rec[0].value(4).toString(), s(" FP-1 "));
        // Adding the two flags checks both at once: the record is a payment, not a receipt, and it
        // is valid.
        EXPECT_EQ(rec[0].value(5).toInt() + rec[0].value(6).toInt(), 0);
        const auto form = db().rows(
            s("SELECT 报销单编号, 流水号, 报销单类别, 经费类别, 报销单来源, 对应编号, 对应ID, 报批日期, 部门代号, 报销人, 摘要, 金额 "
              "FROM 报销单表 WHERE 报销单ID = ?"),
            {made[i].formId});
        ASSERT_EQ(form.size(), 1u);
        EXPECT_EQ(form[0].value(0).toString(), made[i].formNumber);
        EXPECT_EQ(form[0].value(1).toInt(), 8 + int(i));
        EXPECT_EQ(form[0].value(2).toString(), s("专项经费"));
        EXPECT_EQ(form[0].value(3).toString(), s("ZX1"));
        EXPECT_EQ(form[0].value(4).toString(), s("合同付款"));
        EXPECT_EQ(form[0].value(5).toString(), s("C1"));
        EXPECT_EQ(form[0].value(6).toLongLong(), made[i].recordId);
        EXPECT_TRUE(form[0].isNull(7));  // not submitted
        EXPECT_EQ(form[0].value(8).toString(), s("D1"));
        EXPECT_EQ(form[0].value(9).toString(), s("E1"));
        EXPECT_EQ(form[0].value(10).toString(), s("支付名称的合同款"));
        // The form has a single detail line, and its ID is the key by which the attachment is
        // found next.
        const auto line = db().rows(s("SELECT ID, 科目代号, 金额, 报销类型, 报销费用类别 FROM 报销单明细 WHERE 报销单ID = ?"),
                                    {made[i].formId});
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].value(3).toString(), s(i == 0 ? "预算" : "非预算"));
        EXPECT_EQ(line[0].value(4).toString(), s(i == 0 ? "管理费用" : "其他"));
        const auto att = db().rows(s("SELECT 附件类型, 项目, 票据编号, 合同编号, 出票单位, 附件数量 FROM 报销附件 WHERE 报销单明细ID = ?"),
                                   {line[0].value(0)});
        ASSERT_EQ(att.size(), 1u);
        EXPECT_EQ(att[0].value(0).toString(), s("合同"));
        EXPECT_EQ(att[0].value(1).toString(), s("C1 名称"));
        EXPECT_EQ(att[0].value(2).toString(), s("FP-1"));
        EXPECT_EQ(att[0].value(4).toString(), s("某公司"));
    }
    // What is paid is owed no more.
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[0].balance(), money("60"));
}

TEST_F(ContractPayment, RefusesBeforeWritingAnything) {
    contractInForce("C1");
    // C9 is there to supply a plan row that exists and has a balance but belongs to another
    // contract than the one being paid.
    contractInForce("C9");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const qint64 other = planRow("C9", "100", QDate(2026, 1, 5));
    struct Case {
        const char *name;
        contracts::ContractPayment payment;
        db::WriteResult::Kind kind;
        QString reason;
    };
    auto badBank = paymentOf({line(a, "10")});
    // The rest of this payment is good, so the refusal can come only from the account text.
    badBank.payeeAccount = s("62|22");
    auto badMethod = paymentOf({line(a, "10")});
    badMethod.method = s("支票");
    // An amount above the balance is reported as ChangedMeanwhile, not as Refused. Lines naming
    // the same row are added up: each 60 fits into 100, but together they make 120. An empty
    // reason means that the wording is not compared.
    const Case cases[] = {
        {"no amount", paymentOf({line(a, "0")}), db::WriteResult::Kind::Refused, contracts::kNothingToPay},
        {"no row", paymentOf({}), db::WriteResult::Kind::Refused, contracts::kNothingToPay},
        {"negative", paymentOf({line(a, "-1")}), db::WriteResult::Kind::Refused, contracts::kAmountNotPositive},
        {"bad date", paymentOf({line(a, "10")}, "05/03/2026"), db::WriteResult::Kind::Refused, contracts::kBadPaymentDate},
        {"above balance", paymentOf({line(a, "100.01")}), db::WriteResult::Kind::ChangedMeanwhile, {}},
        {"another contract's row", paymentOf({line(other, "10")}), db::WriteResult::Kind::Refused,
         s("合同付款计划不属于当前记录，未作修改")},
        {"bank box", badBank, db::WriteResult::Kind::Refused, {}},
        {"one row twice beyond its balance", paymentOf({line(a, "60"), line(a, "60")}),
         db::WriteResult::Kind::ChangedMeanwhile, {}},
        {"a method that does not exist", badMethod, db::WriteResult::Kind::Refused, contracts::unknownMethodText(s("支票"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::WriteResult r;
        pay("C1", c.payment, &r);
        EXPECT_EQ(r.kind, c.kind);
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(r.reason, c.reason);
        }
        // The tables are counted whole, since no case may write anything. A case that did pay
        // would also upset the counts of the cases after it.
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 0);
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    }
}

// Who pays: the logged-in user at a post that stands and is granted a window
// that opens payment, within the contract's department; names and the
// form's department from the archive and the log-in.
TEST_F(ContractPayment, OnlyAStandingGrantedUserWhoReachesTheContractPays) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    test::OrgBuilder org(db());
    org.employee(s("E8"), s("黄老师"), s("x"));
    org.post(s("P8"), s("教师"), s("D11"), s("E8"));
    // The teacher is logged in at P8 in D11, while the contract belongs to 财务处. He therefore lacks
    // both the right and the reach at first, and the grants below supply them one after the other.
    org.assign(s("E8"), s("P8"), true);
    org.privilege(s("GT"), s("报销管理"), true);
    org.grant(s("GT"), s("P8"));
    // A teacher of another department whose post grants 报销管理 only.
    const core::ActingUser teacher = test::logIn(db(), s("E8"), s("x"), s("D11"), s("P8"));
    db::WriteResult r;
    pay("C1", paymentOf({line(a, "10")}), &r, teacher);
    // He fails on both counts here, and the refusal names the missing right, so the right is
    // checked before the department.
    EXPECT_EQ(r.reason, s("您现在的岗位没有“合同事务处理”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    // Granted the dashboard, he still reaches only his own department.
    org.privilege(s("GT"), contracts::kAffairsControl, true);
    // `teacher` is still the value from the log-in made before this grant, yet the outcome
    // changes. Rights are therefore looked up when the payment is made, not taken from the log-in.
    pay("C1", paymentOf({line(a, "10")}), &r, teacher);
    EXPECT_EQ(r.reason, s("部门“财务处”的业务不在您的岗位的办理范围内，不能办理。请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围"));
    // The register list's grant serves as well; the company's contract
    // right reaches every department.
    db().exec(s("DELETE FROM GroupPrivilege WHERE GroupID = 'GT' AND FormName = ?"), {contracts::kAffairsControl});
    org.privilege(s("GT"), contracts::kRegisterControl, true);
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D11', 'P8')"));
    const auto made = pay("C1", paymentOf({line(a, "10")}), &r, teacher);
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    // The form is booked to D11, the department of the payer's post, and not to the contract's own
    // department.
    EXPECT_EQ(drive::column("SELECT 部门代号 || ' ' || 报销人 || ' ' || 报销人姓名 || ' ' || CzyDH FROM 报销单表"),
              QStringList{s("D11 E8 黄老师 E8")});
    // The superuser's forms would belong to no department: he pays nothing.
    pay("C1", paymentOf({line(a, "10")}), &r, test::logInSuperuser(db()));
    EXPECT_EQ(r.reason, s("超级用户不能办理“合同事务处理”"));
    // A user who left after logging in pays nothing.
    const core::ActingUser e1 = core::actingUser();
    // The leaving date is set to yesterday by the current date, so the user has already left on
    // whatever day the test runs.
    db().exec(s("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'"), {QDate::currentDate().addDays(-1)});
    pay("C1", paymentOf({line(a, "10")}), &r, e1);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    // The one record is the teacher's payment. None of the refused attempts added another.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 1);
}

// A contract or a row changed by another workstation after the window read
// it: changed meanwhile, nothing paid.
TEST_F(ContractPayment, AContractOrRowChangedMeanwhileIsNotPaid) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    // The payment is built while the row still stands at 100, so its line carries the image from
    // before the change below.
    const contracts::ContractPayment p = paymentOf({line(a, "10")});
    const db::Db other = database()->openSecond(s("payment-second"));
    // This image of the contract is read once and used for both attempts, as a window left open
    // would use it.
    const db::Image<contracts::ContractToPay> contract = contractAsRead("C1");
    // A balance of 90 would still cover the 10 being paid, so the refusal is due to the changed
    // row and not to a lack of balance.
    other.exec(s("UPDATE 合同收付款计划表 SET 金额 = 90 WHERE ID = ?"), {a});
    std::vector<contracts::PaymentMade> made;
    EXPECT_EQ(contracts::payContract(db(), core::actingUser(), contract, p, made).kind, db::WriteResult::Kind::ChangedMeanwhile);
    other.exec(s("UPDATE 合同信息 SET 对应经费编号 = 'ZX2' WHERE 合同编号 = 'C1'"));
    // The line is built again after the plan row's change, while `contract` is still the earlier
    // image. This attempt therefore tests the change of the contract's fund.
    EXPECT_EQ(contracts::payContract(db(), core::actingUser(), contract, paymentOf({line(a, "10")}), made).kind,
              db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 0);
}

// A row named twice counts twice: within its balance each line is paid.
TEST_F(ContractPayment, ARowNamedTwiceWithinItsBalanceIsPaidTwice) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const auto made = pay("C1", paymentOf({line(a, "60"), line(a, "40")}));
    EXPECT_EQ(made.size(), 2u);
    // 60 + 40 uses up the 100 exactly, which is allowed. Two lines of 60 on such a row are refused
    // in the test of refusals above.
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[0].balance(), Money());
}

TEST_F(ContractPayment, AFailingLastInsertLeavesNothing) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const qint64 b = planRow("C1", "100", QDate(2026, 1, 6));
    // The attachment table is out of reach: the second row's last insert fails.
    db().exec(s("ALTER TABLE 报销附件 RENAME TO 报销附件_away"));
    db::WriteResult r;
    // EXPECT_THROW lets the test go on when nothing is thrown, so the table gets its name back
    // either way. An ASSERT here could leave it renamed for later tests.
    EXPECT_THROW(pay("C1", paymentOf({line(a, "10"), line(b, "20")}), &r), db::DbError);
    db().exec(s("ALTER TABLE 报销附件_away RENAME TO 报销附件"));
    // Records, forms and form lines are counted separately, because the failure must undo all
    // three tables and not just the insert that failed.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单明细"), 0);
}

// ---------------------------------------------------------------- at once

// A cash payment of `lines` (plan row, amount) on C1 by E1 of D1, as the
// workstations below post it, each logged in on its own connection.
db::WriteResult workstationPayment(const db::Db &conn, const core::ActingUser &who,
                                   const std::vector<std::pair<qint64, Money>> &lines) {
    // Contract and rows are read on the caller's connection at every call, so each payment starts
    // from what that workstation sees at the time. A contract that is not found is not handled:
    // the result is dereferenced directly.
    const auto contract = contracts::loadPayableContract(conn, QStringLiteral("C1"));
    const auto rows = contracts::loadPaymentPlan(conn, QStringLiteral("C1"));
    contracts::ContractPayment p;
    p.dateText = QStringLiteral("2026-03-05");
    p.method = QStringLiteral("现金");
    // The outer loop runs over `lines`, so the payment names its rows in the caller's order, not
    // in the plan's. The crossed-order test depends on this. An id that is not in the plan adds no
    // line.
    for (const auto &[id, amount] : lines)
        for (const contracts::PaymentPlanRow &r : rows)
            if (r.id == id)
                p.lines.push_back({*r.image, amount});
    std::vector<contracts::PaymentMade> made;
    return contracts::payContract(conn, who, *contract->image, p, made);
}

core::ActingUser payer(const db::Db &conn) {
    return test::logIn(conn, QStringLiteral("E1"), QStringLiteral("x"), QStringLiteral("D1"), QStringLiteral("P1"));
}

// Pays `row` `amount` `times` times (each a payment of its own); exit 0 when
// at least one was posted, 1 when every one met a payment made meanwhile.
int payRepeatedly(const db::Db &conn, const QStringList &args) {
    const core::ActingUser who = payer(conn);
    int done = 0;
    // The arguments are the row, the amount and the number of payments. Without the third, one
    // payment is made.
    for (int i = 0; i < args.value(2, QStringLiteral("1")).toInt(); ++i) {
        const db::WriteResult r =
            workstationPayment(conn, who, {{args.value(0).toLongLong(), *Money::parse(args.value(1))}});
        // ChangedMeanwhile is passed over and the next round tries again with fresh images. Any
        // other failure ends the task at once with 2, even if earlier rounds were posted.
        if (r.isDone())
            ++done;
        else if (r.kind != db::WriteResult::Kind::ChangedMeanwhile)
            return 2;
    }
    return done > 0 ? 0 : 1;
}

// Creates `count` forms as entry numbers them.
int enterForms(const db::Db &conn, int count) {
    for (int i = 0; i < count; ++i) {
        // The numbers come from the same numbering of 2026 that the payments' forms use, so both
        // kinds of task compete for them when they run at once.
        const db::WriteResult r = db::writeWithNewNumber(conn, reimbursement::formNumbering(2026), [&](db::NumberTaker &t) {
            // Number text and running number come from one take and go into the same row, so they
            // cannot drift apart.
            const db::NewNumber n = t.take();
            conn.exec(QStringLiteral("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES (?, ?)"), {n.text, n.running});
            return db::WriteResult::done();
        });
        if (!r.isDone())
            return 1;
    }
    return 0;
}

// Arguments: "pay" with payRepeatedly's, or "enter" and a count.
const bool kNumberedTask = test::registerChildTask(
    QStringLiteral("contract-pay-or-enter"), [](const db::Db &conn, const QStringList &args) {
        // Anything but "enter" is treated as a payment. mid(1) then drops the leading word, so
        // payRepeatedly finds the row at index 0.
        if (args.value(0) == QStringLiteral("enter"))
            return enterForms(conn, args.value(1).toInt());
        return payRepeatedly(conn, args.mid(1));
    });

TEST_F(ContractPayment, TwoWorkstationsPayingOneRowAtOnceNeverPayItTwice) {
    contractInForce("C1");
    // 100 covers one payment of 60 but not two, so exactly one of the workstations can succeed,
    // leaving 40.
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const QString row = QString::number(a);
    const auto outcomes = test::runTogether(s("contract-pay-or-enter"), database()->settings(),
                                            {{s("pay"), row, s("60")}, {s("pay"), row, s("60")}});
    int winners = 0;
    for (const test::ChildOutcome &o : outcomes) {
        // Exit 1 is a proper result for the loser. This holds even if the two do not overlap: the
        // later one finds a balance of 40, and 60 above it also counts as ChangedMeanwhile. Other
        // exit codes mean a different refusal or an error.
        EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 1) << o.output.toStdString();
        winners += o.exitCode == 0;
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 1);
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[0].balance(), money("40"));
}

// Pays, for each pair of rows named in `args` (a,b,a,b,...), 60 on both rows
// of the pair, the rows in the order given; exit 0 when every payment was
// posted or met one made meanwhile, 2 on any other outcome (a database
// error, a deadlock among them, ends the task with 3).
int payPairs(const db::Db &conn, const QStringList &args) {
    const core::ActingUser who = payer(conn);
    const Money sixty = *Money::parse(QStringLiteral("60"));
    // Two arguments are used per round. A last one without a partner is ignored.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        // Both rows are lines of one payment, so they are posted together or not at all, and they
        // are named in the order in which the arguments give them.
        const db::WriteResult r =
            workstationPayment(conn, who, {{args[i].toLongLong(), sixty}, {args[i + 1].toLongLong(), sixty}});
        if (!r.isDone() && r.kind != db::WriteResult::Kind::ChangedMeanwhile)
            return 2;
    }
    return 0;
}
// The initializer registers payPairs as the program starts. The name must match the one that the
// test below hands to runTogether.
const bool kPairsTask = test::registerChildTask(QStringLiteral("contract-pay-pairs"), payPairs);

// Two workstations pay the same 200 pairs of rows at once, one naming each
// pair A, B and the other B, A; each row's balance covers one payment. No
// row is paid beyond its amount, and neither meets a deadlock.
TEST_F(ContractPayment, TwoWorkstationsPayingRowsInCrossedOrderNeitherOverpayNorDeadlock) {
    contractInForce("C1");
    constexpr int kTrials = 200;
    QStringList forward, crossed;
    {
        // The rows are made in one transaction, which has to be committed before the workstations
        // start, because their own connections would not see uncommitted rows.
        db::Transaction tx(db());
        for (int i = 0; i < kTrials; ++i) {
            const QString a = QString::number(planRow("C1", "100", QDate(2026, 1, 5)));
            const QString b = QString::number(planRow("C1", "100", QDate(2026, 1, 6)));
            // Both lists hold the same pairs in the same sequence and differ only within each
            // pair, so the two workstations work on the same two rows from opposite ends.
            forward << a << b;
            crossed << b << a;
        }
        tx.commit();
    }
    const auto outcomes = test::runTogether(s("contract-pay-pairs"), database()->settings(), {forward, crossed});
    for (const test::ChildOutcome &o : outcomes)
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    // A row without valid records has a NULL sum, and the comparison does not count it. This query
    // therefore finds overpaid rows but not unpaid ones, which the last check looks for.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款计划表 p WHERE 金额 < (SELECT SUM(金额) FROM 合同收付款记录 r "
                           "WHERE r.计划ID = p.ID AND r.作废 = 0)"),
              0);
    // Of each pair's two payments one went through, whole.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录"), 2 * kTrials);
    // Together with the total of 400 records, this shows that each of the 400 rows was paid
    // exactly once: a second record on one row would leave another without any.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款计划表 p WHERE NOT EXISTS (SELECT 1 FROM 合同收付款记录 r "
                           "WHERE r.计划ID = p.ID)"),
              0);
}

TEST_F(ContractPayment, PaymentsAndEntryNumberFormsAtOnceWithoutSharingANumber) {
    contractInForce("C1");
    // A balance of 1000 easily covers fifteen payments of 1, so the balance cannot stop any of
    // them and the form numbers are what the two tasks contend for.
    const qint64 a = planRow("C1", "1000", QDate(2026, 1, 5));
    const auto outcomes = test::runTogether(s("contract-pay-or-enter"), database()->settings(),
                                            {{s("pay"), QString::number(a), s("1"), s("15")}, {s("enter"), s("15")}});
    for (const auto &o : outcomes)
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    // The paying task exits with 0 as soon as one of its payments was posted. The count of 30 is
    // what shows that all fifteen were.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 30);
    // As many different running numbers as forms means that no number was given out twice.
    EXPECT_EQ(drive::count("SELECT COUNT(DISTINCT 流水号) FROM 报销单表"), 30);
}

// ---------------------------------------------------------------- voiding

TEST_F(ContractPayment, VoidingTheGeneratedFormVoidsItsRecordAndTheRowIsOwedAgain) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const auto made = pay("C1", paymentOf({line(a, "100")}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(contracts::loadPaymentPlan(db(), s("C1"))[0].balance().isZero());

    // 修改 of a generated form is refused in the statement.
    const core::ActingUser maker = reimbursement_test::signedIn(db(), s("E1"), s("P1"), {reimbursement::kEntryRight.control});
    // The handle is read before the form is marked as submitted, and it is used for both attempts
    // to void the form below.
    const db::ListHandle<reimbursement::FormRecord> listed = *reimbursement::readListRow(db(), made[0].formId)->handle;
    reimbursement::FormDraft draft;
    draft.date = QDate(2026, 3, 5);
    // The draft has a complete line, and the expected reason is the one for generated forms, so
    // the refusal does not depend on what the draft contains.
    draft.lines.push_back({std::nullopt, s("改"), s("501"), money("1")});
    const db::WriteResult modified =
        reimbursement::modifyForm(db(), maker, *reimbursement::readFormHeader(db(), made[0].formId)->image, draft);
    EXPECT_EQ(modified.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(modified.reason, reimbursement::kGeneratedFormFixed);

    // A void that fails (the form was submitted meanwhile) leaves the record valid.
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?"), {QDate(2026, 3, 6), made[0].formId});
    // The handle still shows the form without a submission date, so the write finds it changed.
    // The record is voided in the same write and must therefore stay valid too.
    EXPECT_EQ(reimbursement::voidForm(db(), maker, listed).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 作废 = 0"), 1);

    // Setting the date back to NULL restores the state in which `listed` was read, so the same
    // handle can be used again without reading the form anew.
    db().exec(s("UPDATE 报销单表 SET 报批日期 = NULL WHERE 报销单ID = ?"), {made[0].formId});
    ASSERT_TRUE(reimbursement::voidForm(db(), maker, listed).isDone());
    const auto rec = db().rows(s("SELECT 作废, 作废原因 FROM 合同收付款记录 WHERE ID = ?"), {made[0].recordId});
    EXPECT_EQ(rec[0].value(0).toInt(), 1);
    // Only the beginning and the end of the reason are compared. What stands between them is left
    // open.
    EXPECT_TRUE(rec[0].value(1).toString().startsWith(s("在 ")));
    EXPECT_TRUE(rec[0].value(1).toString().endsWith(s(" 由 张三 作废报销单")));
    // With the record void, the full 100 is owed again and the row can be paid once more.
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[0].balance(), money("100"));
}

// Voiding the record is a part of what ends its form unpaid: it takes that
// write's hold of the form, and with a hold of another table, or a form's
// hold whose transaction ended, it voids nothing and the row stays paid.
TEST_F(ContractPayment, ThePaymentRecordIsVoidedOnlyInsideTheFormsWrite) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    const auto made = pay("C1", paymentOf({line(a, "100")}));
    ASSERT_EQ(made.size(), 1u);
    const QDateTime now = QDateTime::currentDateTime();
    // The hold and the actor are kept outside the block, so they outlive the transaction and can
    // be tried again after it has ended.
    std::optional<db::Held> ended;
    std::optional<core::Actor> actor;  // as the acting check of the paying user made it
    {
        db::Transaction tx(db());
        const core::Acting acting = core::actAs(db(), core::actingUser(),
                                                core::Right{contracts::kAffairsControl, s("合同事务处理")});
        ASSERT_TRUE(acting) << acting.refusal->reason.toStdString();
        actor.emplace(acting.actor);
        const QVariant formId =
            db().scalar(s("SELECT 报销单ID FROM 报销单表 WHERE 报销单编号 = ?"), {made[0].formNumber});
        // This hold is on the right table and row. It is taken here but used only after the block,
        // when its transaction is over.
        ended = test::holdRow<u"报销单表", u"报销单ID">(db(), formId, db::Lock::Update).held;
        // This hold is used while its transaction is still open, so what is wrong with it is the
        // table: it is on the plan row, not on the form.
        const auto plan = test::holdRow<u"合同收付款计划表", u"ID">(db(), a, db::Lock::Update).held;
        ASSERT_TRUE(ended && plan);
        EXPECT_THROW(reimbursement::voidContractPaymentRecord(db(), *plan, *actor, now, s("作废")), db::DbError);
    }
    // The table is right this time and the transaction is gone. The call must throw and not void
    // the record outside the write that the hold belonged to.
    EXPECT_THROW(reimbursement::voidContractPaymentRecord(db(), *ended, *actor, now, s("作废")), db::DbError);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 作废 = 0"), 1);
    EXPECT_TRUE(contracts::loadPaymentPlan(db(), s("C1"))[0].balance().isZero());
}

// A record is voided only once the act has ended its form unpaid: a client
// that holds a form still standing (from the cashier's list) and voids its
// record as the acting user is refused, so the row is not paid a second
// time by a second standing form.
TEST_F(ContractPayment, AFormThatStillStandsKeepsItsRecordAndItsRowIsNotPaidTwice) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "5000", QDate(2026, 1, 5));
    const auto made = pay("C1", paymentOf({line(a, "5000")}));
    ASSERT_EQ(made.size(), 1u);
    {
        const db::GuardedWrite write;
        db::Transaction tx(db());
        const core::Acting acting = core::actAs(db(), core::actingUser(),
                                                core::Right{contracts::kAffairsControl, s("合同事务处理")});
        ASSERT_TRUE(acting) << acting.refusal->reason.toStdString();
        // Unlike in the test before, the hold is on the form's own table and its transaction is
        // open. What speaks against voiding is that the form itself has not been ended.
        const db::HoldOutcome form =
            db::holdListed(db(), *reimbursement::readListRow(db(), made[0].formId)->handle, db::Lock::Update, {},
                           {s("报销单编号")});
        ASSERT_TRUE(form.held);
        EXPECT_THROW(reimbursement::voidContractPaymentRecord(db(), *form.held, acting.actor,
                                                              QDateTime::currentDateTime(), s("作废")),
                     db::DbError);
        // The transaction is committed although the call threw. Anything the call had written
        // before throwing would be kept and would show in the checks below.
        tx.commit();
    }
    db::WriteResult again;
    // The first payment used up the 5000, so a second one can succeed only if the record was
    // voided after all.
    pay("C1", paymentOf({line(a, "5000")}), &again);
    EXPECT_NE(again.kind, db::WriteResult::Kind::Done);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 作废 = 0"), 1);
    // The standing forms are counted as well as the valid records, since a second form for the
    // same row could lead to a second payout.
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表 WHERE 报销单来源 = '合同付款' AND 作废日期 IS NULL"), 1);
}

// ---------------------------------------------------------------- history

TEST_F(ContractPayment, HistoryListsEveryRecordWithItsTotals) {
    contractInForce("C1");
    const qint64 a = planRow("C1", "100", QDate(2026, 1, 5));
    // The receipt row belongs to the same contract. The plan list would leave it out, but the
    // history includes its record.
    const qint64 r = planRow("C1", "100", QDate(2026, 1, 5), "501", 1);
    // The four records cover the combinations that matter: valid with a sheet number, void with a
    // reason and a number, void with neither, and a valid receipt without a number.
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 作废, 作废原因, 支付确认单编号) VALUES "
                "(?, ?, 10, 0, NULL, 'ZF1'), (?, ?, 20, 1, '退单', 'ZF2'), (?, ?, 30, 1, NULL, NULL), (?, ?, 5, 0, NULL, NULL)"),
              {a, QDate(2026, 1, 1), a, QDate(2026, 1, 2), a, QDate(2026, 1, 3), r, QDate(2026, 1, 4)});
    const auto rows = contracts::loadPaymentHistory(db(), s("C1"));
    ASSERT_EQ(rows.size(), 4u);
    // A void record shows its reason, or plain 作废 when none was stored. A valid record has no
    // note.
    EXPECT_EQ(rows[1].note(), s("退单"));
    EXPECT_EQ(rows[2].note(), s("作废"));
    EXPECT_EQ(rows[0].note(), QString());
    // The two totals follow different rules. `paid` leaves out void records, whatever their sheet
    // number. `confirmed` takes every record with a sheet number, void or not, so the void 30
    // without a number is in neither.
    const auto totals = contracts::historyTotals(rows);
    EXPECT_EQ(totals.paid, money("15"));       // 10 and the receipt's 5
    EXPECT_EQ(totals.confirmed, money("30"));  // 10 and the void 20
    // C9 has no rows in this test. Its history is an empty list and not an error.
    EXPECT_TRUE(contracts::loadPaymentHistory(db(), s("C9")).empty());
}

}  // namespace
}  // namespace payment
