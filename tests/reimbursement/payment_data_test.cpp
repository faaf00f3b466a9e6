// The cashier's data: which forms wait for payment, paying them under a
// numbered sheet, returning one, and reading the sheets back.
#include "platform/db/InLists.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/PaymentData.h"
#include "reimbursement/VoucherData.h"
#include "reimbursement/PaymentFixture.h"
#include "reimbursement/SignIn.h"
#include "support/CashierBuilder.h"
#include "support/FailingWrite.h"
#include "support/LongText.h"
#include "support/QueryPlans.h"

#include <QRegularExpression>
#include <functional>
#include <map>

using namespace reimbursement;
using namespace paytest;

namespace {

// Exercises the cashier's data functions directly, without a window. addForm stores forms,
// pendingForms reads the ones waiting for payment, and confirmPayment, returnToSubmitter and
// numberVouchers then act on the handles that listed and listedForms supply. The tests check what
// each write leaves in 报销单表, in the sheets of 报销支付确认单, in their lines in 报销支付确认清单 and in 合同收付款记录.
// Second connections play other cashiers, and the results tell a refusal, a form changed meanwhile
// and a form that is gone apart.
class PendingLists : public PaymentTest {};

// Keeps the order of the query, so the comparisons below check the order of the list as well as
// its members.
QStringList numbers(const std::vector<PendingForm> &forms) {
    QStringList out;
    for (const PendingForm &f : forms)
        out << f.number;
    return out;
}

TEST_F(PendingLists, ListOnlyApprovedUnpaidFormsOfTheirMethodUpToTheCutOffDay) {
    struct Case {
        const char *number;
        FormSpec spec;
        bool cash, bank;  // listed on the cash / the online-bank tab (D1, cut-off 2026-03-10)
    };
    // Builds a spec from the defaults with one change, so each row shows just the property that
    // keeps its form on or off the list.
    auto spec = [](auto change) { FormSpec f; change(f); return f; };
    const Case cases[] = {
        {"C-OK", spec([](FormSpec &) {}), true, false},
        {"C-ON-CUTOFF", spec([](FormSpec &f) { f.date = QDate(2026, 3, 10); }), true, false},
        {"C-AFTER", spec([](FormSpec &f) { f.date = QDate(2026, 3, 11); }), false, false},
        {"C-PAID", spec([](FormSpec &f) { f.paid = true; }), false, false},
        {"C-RETURNED", spec([](FormSpec &f) { f.returned = true; }), false, false},
        {"C-REJECTED", spec([](FormSpec &f) { f.approved = false; }), false, false},
        {"C-PENDING", spec([](FormSpec &f) { f.decided = false; f.approved = false; }), false, false},
        {"C-VOIDED", spec([](FormSpec &f) { f.voided = true; }), false, false},
        {"C-OTHER-DEPT", spec([](FormSpec &f) { f.dept = s("D2"); }), false, false},
        {"C-SUB-DEPT", spec([](FormSpec &f) { f.dept = s("D3"); }), false, false},
        {"C-NO-DEPT-ROW", spec([](FormSpec &f) { f.dept = s("D9"); }), false, false},
        {"B-OK", bankForm(), false, true},
        {"X-CHEQUE", spec([](FormSpec &f) { f.method = s("银行--支票"); }), false, false},
    };
    for (const Case &c : cases) {
        FormSpec f = c.spec;
        f.number = s(c.number);
        // Only C-ON-CUTOFF may sit on the cut-off day. Another form that carries that date is
        // moved back to 1 March, so the edge is tested by one form alone; C-AFTER keeps its 11
        // March.
        if (f.date == QDate(2026, 3, 10) && QString::fromUtf8(c.number) != s("C-ON-CUTOFF"))
            f.date = QDate(2026, 3, 1);
        addForm(f);
    }
    // A form dated late on the cut-off day is still listed.
    db().exec(s("UPDATE 报销单表 SET 报销日期 = ? WHERE 报销单编号 = 'C-ON-CUTOFF'"),
              {QDateTime(QDate(2026, 3, 10), QTime(18, 30))});
    QStringList cash, bank;
    for (const Case &c : cases) {
        if (c.cash)
            cash << s(c.number);
        if (c.bank)
            bank << s(c.number);
    }
    // The department is matched exactly: neither D2 nor D3 appears under D1.
    PendingFilter f{PaymentMethod::Cash, QDate(2026, 3, 10), s("D1")};
    EXPECT_EQ(numbers(pendingForms(db(), f)), cash);
    f.method = PaymentMethod::OnlineBank;
    EXPECT_EQ(numbers(pendingForms(db(), f)), bank);
    // Every department: the other departments' cash forms too, never one without a department row.
    f = {PaymentMethod::Cash, QDate(2026, 3, 10), QString()};
    // C-ON-CUTOFF was stored second but comes last, because its date is the latest of the four.
    EXPECT_EQ(numbers(pendingForms(db(), f)), (QStringList{s("C-OK"), s("C-OTHER-DEPT"), s("C-SUB-DEPT"), s("C-ON-CUTOFF")}));
}

TEST_F(PendingLists, CarryTheColumnsOfTheirMethodAndCountAnEmptyAmountAsZero) {
    FormSpec cash;
    // A form without an amount must still be listed, with zero in place of the missing value.
    cash.amount = QString();
    cash.source = s("合同付款");
    addForm(cash);
    addForm(bankForm("东方公司", "1234.50"));
    // The late cut-off day and the empty department let each form of the method through, so the
    // tests below look at the columns alone.
    const auto c = pendingForms(db(), {PaymentMethod::Cash, QDate(2026, 12, 31), QString()});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].amount.isZero());
    EXPECT_EQ(c[0].bank, s("工商银行"));
    EXPECT_EQ(c[0].account, s("6222000011112222"));
    EXPECT_EQ(c[0].departmentName, s("教务处"));
    EXPECT_EQ(c[0].source, s("合同付款"));
    const auto b = pendingForms(db(), {PaymentMethod::OnlineBank, QDate(2026, 12, 31), QString()});
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].amount.toGrouped(), s("1,234.50"));
    // The same two fields have another source for each method: a cash form shows the bank and card
    // of the reimburser, an online-bank form the bank and account of the payee.
    EXPECT_EQ(b[0].bank, s("建设银行"));
    EXPECT_EQ(b[0].account, s("310066001"));
    EXPECT_EQ(b[0].payee, s("东方公司"));
}

// The pending lists read the forms waiting for payment from an index,
// however many forms ten years left paid, in one statement: on SQLite each
// list from its method's own alone (it holds every column the list shows,
// the summary too); on PostgreSQL from the index of their condition, with
// the forms' rows.
TEST_F(PendingLists, ReadTheWaitingFormsFromTheirIndex) {
    // One form per method, so each of the four filters must return exactly one.
    addForm({});
    addForm(bankForm());
    // Each method is read with and without a department, since the extra condition can lead the
    // database to another plan.
    const PendingFilter filters[] = {{PaymentMethod::Cash, QDate(2026, 12, 31), QString()},
                                     {PaymentMethod::Cash, QDate(2026, 12, 31), s("D1")},
                                     {PaymentMethod::OnlineBank, QDate(2026, 12, 31), QString()},
                                     {PaymentMethod::OnlineBank, QDate(2026, 12, 31), s("D1")}};
    for (const PendingFilter &f : filters) {
        // The statement is captured as pendingForms sends it, together with its values, so the
        // plan examined is that of the real query and not of a copy kept in the test.
        const auto statements = test::statementsOf([&] { EXPECT_EQ(pendingForms(db(), f).size(), 1u); });
        ASSERT_EQ(statements.size(), 1u);
        const QStringList steps = test::planOf(statements[0].first, statements[0].second);
        const QString plan = steps.join(u'\n');
        EXPECT_FALSE(test::scansATable(steps)) << plan.toStdString();
        // The lookahead keeps a longer index name that goes on with 单 from passing for this one.
        // On SQLite the word COVERING is part of the check: it means the table's own rows are not
        // read.
        const QString index = test::usingPostgres()                 ? s("ix_报销单表_待付款(?!单)")
                              : f.method == PaymentMethod::Cash ? s("USING COVERING INDEX ix_报销单表_待付现金")
                                                                : s("USING COVERING INDEX ix_报销单表_待付网银");
        EXPECT_TRUE(plan.contains(QRegularExpression(index))) << f.departmentCode.toStdString() << "\n" << plan.toStdString();
    }
}

// Each listed form carries its own summary, a long one whole.
TEST_F(PendingLists, CarryEachFormsOwnSummary) {
    std::map<QString, QString> summaries;
    // Two forms more than kValuesPerList, so the test grows with that limit. Even numbers become
    // cash forms and odd ones online-bank forms.
    for (int i = 0; i < int(db::kValuesPerList) + 2; ++i) {
        FormSpec f = i % 2 ? bankForm() : FormSpec{};
        f.number = QStringLiteral("BX-S%1").arg(i, 4, 10, QLatin1Char('0'));
        // The dates repeat over seven days, so many forms share a date and a list sorted by date
        // differs from the order of storing. A summary attached by position instead of by form
        // would then show up as wrong.
        f.date = QDate(2026, 3, 1).addDays(-(i % 7));
        // Form 3 gets the long text, which makes it an online-bank form; the others get a short
        // text containing their own number.
        f.summary = i == 3 ? test::unrepeatingText(20000) : QStringLiteral("第%1张的摘要").arg(i);
        summaries[f.number] = f.summary;
        addForm(f);
    }
    size_t listed = 0;
    for (PaymentMethod m : {PaymentMethod::Cash, PaymentMethod::OnlineBank})
        for (const PendingForm &p : pendingForms(db(), {m, QDate(2026, 12, 31), QString()})) {
            // The expected summary is looked up by form number, so it does not matter in which
            // order the list comes.
            EXPECT_EQ(p.summary, summaries[p.number]) << p.number.toStdString();
            ++listed;
        }
    // The loop alone would also pass on empty lists; the count makes sure that the two lists
    // together hold as many forms as were stored.
    EXPECT_EQ(listed, summaries.size());
}

// A form whose summary runs to tens of thousands of characters (its lines'
// joined) goes its whole way: approved at its last step, which puts it on
// the pending list, given its voucher number and printed while it waits,
// paid; another one returned by the cashier. Each write changes the row of
// a form the pending lists' index holds.
class LongSummary : public PaymentTest {
protected:
    // The path and post tables are emptied after the base set-up, so only the posts made here
    // exist. Employee 2001 holds all three, which lets one person approve both steps.
    void SetUp() override {
        PaymentTest::SetUp();
        clearTables({s("报销审批路径"), s("岗位信息new")});
        test::OrgBuilder org(db());
        org.post(s("P1"), s("审核"), s("D1"), s("2001"));
        org.post(s("P2"), s("批准"), s("D1"), s("2001"));
        org.post(s("PL"), s("审批岗"), s("D1"), s("2001"));  // where he logs in
    }

    // A form submitted along the two steps, its first one open.
    static qint64 submitted(const QString &summary, const QString &method) {
        // Any method other than 现金 gives an online-bank form.
        FormSpec f = method == s("现金") ? FormSpec{} : bankForm();
        f.summary = summary;
        // The form must be undecided, because here the approval steps are to bring about the
        // decision.
        f.decided = f.approved = false;
        const qint64 form = addForm(f);
        for (int step : {1, 2})
            db().exec(s("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, 'D1', ?, ?)"),
                      {form, QStringLiteral("P%1").arg(step), step});
        // Only the first step gets a row of its own to decide. The second exists on the path alone
        // until the first is approved.
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, CzyDH) VALUES (?, 'D1', 'P1', 1, 'u')"),
                  {form});
        return form;
    }

    // Approves the two steps one after the other through the approver's in-tray. He is signed in
    // at post PL, while the steps belong to P1 and P2, so the items are found through the employee
    // who holds those posts.
    static void approveEveryStep(qint64 form) {
        const core::ActingUser approver =
            reimbursement_test::signedIn(db(), s("2001"), s("PL"), {kApprovalRight.control});
        for (int step = 0; step < 2; ++step) {
            std::optional<db::Image<StepRecord>> row;
            // The in-tray is read again in each round: approving the first step brings a new item
            // for the second, and the earlier image no longer describes the open step.
            for (const InTrayItem &i : loadInTray(db(), s("2001")))
                if (i.formId == form)
                    row = i.image;
            // A failed assertion leaves only this helper, not the test that called it; the step
            // number tells which round found no item.
            ASSERT_TRUE(row) << step;
            ASSERT_TRUE(approveStep(db(), approver, {*row, QString()}).isDone()) << step;
        }
    }
};

TEST_F(LongSummary, IsApprovedNumberedPrintedPaidAndReturned) {
    QString summary;
    // Seven lines of 6000 characters each make more than 42,000. Text that does not repeat matters
    // on PostgreSQL, which compresses long values: a repeating text could shrink until its length
    // no longer tested anything.
    for (int line = 1; line <= 7; ++line)
        summary += QStringLiteral("第%1行：").arg(line) + test::unrepeatingText(6000) + s("；");
    const qint64 paid = submitted(summary, s("银行-网上银行"));
    const qint64 returned = submitted(summary, s("现金"));
    approveEveryStep(paid);
    approveEveryStep(returned);
    // After the last approval each form is the only one on the list of its method, with its
    // summary complete.
    for (const auto &[method, form] : {std::pair{PaymentMethod::OnlineBank, paid}, std::pair{PaymentMethod::Cash, returned}}) {
        const auto listed = pendingForms(db(), {method, QDate(2026, 12, 31), QString()});
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].id, form);
        EXPECT_EQ(listed[0].summary, summary);
    }
    const core::ActingUser cashier = test::cashierNamed(db(), s("刘洋"));
    // The voucher number and the print stamp are written while the form still waits for payment,
    // so both change a row that the index of the pending lists holds.
    EXPECT_TRUE(numberVouchers(db(), cashier, listedForms({paid})).result.isDone());
    EXPECT_TRUE(stampVoucherPrinted(db(), cashier, listed(paid), VoucherPrintedFrom::Payment).isDone());
    const ConfirmationResult r = confirmPayment(db(), cashier, {PaymentMethod::OnlineBank, QDate(2026, 3, 20), listedForms({paid})});
    ASSERT_TRUE(r.result.isDone()) << r.result.reason.toStdString();
    EXPECT_EQ(r.paid, std::vector<qint64>{paid});
    EXPECT_TRUE(returnToSubmitter(db(), cashier, {listed(returned), s("票据不全")}).isDone());
    // The returned form was the only cash form, so the list must now be empty.
    EXPECT_TRUE(pendingForms(db(), {PaymentMethod::Cash, QDate(2026, 12, 31), QString()}).empty());
    // None of the writes on the way may shorten or alter the summary.
    EXPECT_EQ(formColumn(paid, "摘要"), summary);
}

class Confirming : public PaymentTest {
protected:
    // The default day serves the tests that do not depend on the day of payment.
    static Confirmation confirmation(PaymentMethod m, const std::vector<qint64> &ids, QDate day = QDate(2026, 3, 20)) {
        return {m, day, listedForms(ids)};
    }
    static core::ActingUser cashier() { return test::cashierNamed(db(), s("刘洋")); }
    // The year inside a sheet number is the present one, not that of the payment day. The tests
    // take it from this machine's clock and so rely on the database sharing that year.
    static int serverYear() { return QDate::currentDate().year(); }
};

TEST_F(Confirming, NumbersSheetsPerMethodAndYearOfPaymentSteppingOverTakenNumbers) {
    const int y = serverYear();
    // The two methods pad differently: six digits for cash, five for online bank.
    EXPECT_EQ(sheetNumberText(PaymentMethod::Cash, 2026, 1), s("现金-2026-000001"));
    EXPECT_EQ(sheetNumberText(PaymentMethod::OnlineBank, 2026, 1), s("网上银行-2026-00001"));
    // First of a year: 1, whatever other years and the other method hold.
    db().exec(s("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 支付方式, 金额) VALUES "
                "('现金-2025-000007', 7, '2025-12-31 10:00:00', '现金', 0), "
                "('网上银行-2026-00004', 4, '2026-02-01 10:00:00', '网上银行', 0)"));
    // The arguments are the method, the year of the payment day and the present year. The cash
    // sheet numbered 7 belongs to 2025 and the sheet numbered 4 to online bank, so neither counts
    // here.
    EXPECT_EQ(db::nextNumber(db(), sheetNumbering(PaymentMethod::Cash, 2026, 2026)).text, s("现金-2026-000001"));
    // The count follows the payment day's year, the number the present year.
    EXPECT_EQ(db::nextNumber(db(), sheetNumbering(PaymentMethod::Cash, 2025, 2026)).text, s("现金-2026-000008"));
    // A number taken by a sheet of another year is stepped over, and 流水号 follows.
    db().exec(s("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 支付方式, 金额) VALUES "
                "('现金-2026-000008', 1, '2024-06-01 10:00:00', '现金', 0)"));
    // The largest 流水号 among the cash sheets paid in 2025 is 7, so 8 is tried. Its text is held by
    // the sheet dated 2024, although that one carries 流水号 1, and the next free number is 9.
    const db::NewNumber n = db::nextNumber(db(), sheetNumbering(PaymentMethod::Cash, 2025, 2026));
    EXPECT_EQ(n.text, s("现金-2026-000009"));
    EXPECT_EQ(n.running, 9);

    const qint64 form = addForm({});
    // No cash sheet has a payment day in 2026 yet, so the count starts at 1 although other cash
    // sheets exist.
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {form}, QDate(2026, 12, 31)));
    ASSERT_TRUE(r.result.isDone());
    EXPECT_EQ(r.sheetNumber, sheetNumberText(PaymentMethod::Cash, y, 1));
}

TEST_F(Confirming, StampsTheFormsWritesOneLinePerFormAndSumsTheSheet) {
    FormSpec a;
    a.amount = s("1234.50");
    const qint64 cash1 = addForm(a);
    FormSpec b;
    // The second form has neither an amount nor a card number, to show how missing values are
    // written to its line and summed.
    b.amount = QString();
    b.card = QString();
    const qint64 cash2 = addForm(b);
    // Not part of the confirmation, so it must come out without a sheet number.
    const qint64 untouched = addForm({});
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {cash1, cash2}));
    ASSERT_TRUE(r.result.isDone());
    EXPECT_EQ(r.paid, (std::vector<qint64>{cash1, cash2}));
    EXPECT_TRUE(r.leftOut.isEmpty());
    const auto sheet = db().rows(s("SELECT 流水号, 支付日期, 确认人, 支付方式, 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"),
                                 {r.sheetNumber});
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet[0].value(0).toInt(), 1);
    EXPECT_EQ(dates::dateFromDb(sheet[0].value(1)), QDate(2026, 3, 20));
    EXPECT_EQ(sheet[0].value(2).toString(), s("刘洋"));
    EXPECT_EQ(sheet[0].value(3).toString(), s("现金"));
    // 1234.50 and a missing amount: the sum treats the missing one as zero instead of becoming
    // NULL itself.
    EXPECT_EQ(Money::fromVariant(sheet[0].value(4)).toPlain(), s("1234.50"));
    EXPECT_EQ(formColumn(cash1, "报销支付单编号"), r.sheetNumber);
    EXPECT_FALSE(formColumn(cash2, "财务支付确认日期").isEmpty());
    EXPECT_TRUE(formColumn(untouched, "报销支付单编号").isEmpty());
    // Sorting by ID gives the order in which the lines were written, which follows the order of
    // the forms in the confirmation.
    const auto lines = db().rows(s("SELECT 凭证编号, 银行, 卡号, 姓名, 单位, 金额 FROM 报销支付确认清单 "
                                   "WHERE 报销支付单编号 = ? ORDER BY ID"), {r.sheetNumber});
    ASSERT_EQ(lines.size(), 2u);
    // In the lines 凭证编号 holds the number of the form, whereas in 报销单表 the column of that name
    // holds the voucher number.
    EXPECT_EQ(lines[0].value(0).toString(), formColumn(cash1, "报销单编号"));
    EXPECT_EQ(lines[0].value(1).toString(), s("工商银行"));
    EXPECT_EQ(lines[0].value(3).toString(), s("张三"));
    // A cash line names a person and leaves the organisation NULL; an online-bank line does the
    // opposite.
    EXPECT_TRUE(lines[0].isNull(4));
    // A missing card number is stored as NULL, not as an empty text.
    EXPECT_TRUE(lines[1].isNull(2));
    EXPECT_TRUE(Money::fromVariant(lines[1].value(5)).isZero());

    // Online bank: the payee's bank, account and organisation; the stamp is the day alone.
    const qint64 bank = addForm(bankForm());
    const ConfirmationResult rb = confirmPayment(db(), cashier(), confirmation(PaymentMethod::OnlineBank, {bank}));
    ASSERT_TRUE(rb.result.isDone());
    EXPECT_TRUE(rb.sheetNumber.startsWith(s("网上银行-")));
    const auto line = db().rows(s("SELECT 银行, 卡号, 姓名, 单位 FROM 报销支付确认清单 WHERE 报销支付单编号 = ?"), {rb.sheetNumber});
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].value(0).toString(), s("建设银行"));
    EXPECT_EQ(line[0].value(1).toString(), s("310066001"));
    EXPECT_TRUE(line[0].isNull(2));
    EXPECT_EQ(line[0].value(3).toString(), s("东方公司"));
    EXPECT_EQ(dates::fromDb(db().scalar(s("SELECT 财务支付确认日期 FROM 报销单表 WHERE 报销单ID = ?"), {bank})).time(), QTime(0, 0));
}

TEST_F(Confirming, StampsTheContractRecordsOfAContractPaymentFormOnly) {
    FormSpec c;
    c.number = s("BX-CONTRACT");
    c.source = s("合同付款");
    const qint64 contract = addForm(c);
    FormSpec o;
    o.number = s("BX-OTHER");
    const qint64 other = addForm(o);
    // The records refer to their form by its number in 凭证编号. Two belong to the contract payment
    // form and one to the other form, whose source is not 合同付款.
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 金额, 凭证编号) VALUES (1, 60, 'BX-CONTRACT'), (2, 40, 'BX-CONTRACT'), "
                "(3, 10, 'BX-OTHER')"));
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {contract, other}));
    ASSERT_TRUE(r.result.isDone());
    // Every record of the contract form gets the sheet number, not just the first one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 支付确认单编号 = ? AND 凭证编号 = 'BX-CONTRACT'", {r.sheetNumber}), 2);
    // The third record matches the number of a form paid on the same sheet and still stays
    // unstamped: the form's source decides, not the match alone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 支付确认单编号 IS NOT NULL AND 凭证编号 = 'BX-OTHER'"), 0);
}

TEST_F(Confirming, LeavesOutFormsPaidOrReturnedElsewhereAndRefusesWhenNoneIsLeft) {
    const qint64 a = addForm({});
    const qint64 b = addForm({});
    const qint64 c = addForm({});
    // Another workstation paid b and returned c after this list was read.
    const db::Db other = database()->openSecond(s("cashier2"));
    ASSERT_TRUE(confirmPayment(other, cashier(), confirmation(PaymentMethod::Cash, {b})).result.isDone());
    ASSERT_TRUE(returnToSubmitter(other, test::cashierNamed(other, s("王芳")), {listed(c), s("发票不全")}).isDone());
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {a, b, c}));
    ASSERT_TRUE(r.result.isDone());
    // One form that can still be paid is enough for a sheet; the others do not make the whole
    // confirmation fail.
    EXPECT_EQ(r.paid, std::vector<qint64>{a});
    // Forms left out are reported by form number in the order given, while the paid ones are
    // reported by id.
    EXPECT_EQ(r.leftOut, (QStringList{formColumn(b, "报销单编号"), formColumn(c, "报销单编号")}));
    // The single line is the one the other workstation wrote; this sheet added none for b.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销支付确认清单 WHERE 凭证编号 = ?", {formColumn(b, "报销单编号")}), 1);
    // The sheet's amount covers only the form that was paid, 100.00, and not the two left out.
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {r.sheetNumber})).toPlain(),
              s("100.00"));

    const int sheets = count("SELECT COUNT(*) FROM 报销支付确认单");
    // With no form left to pay the result is ChangedMeanwhile, and the count of sheets shows that
    // no empty sheet stays behind and no number is used up.
    EXPECT_EQ(confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {b, c})).result.kind,
              db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销支付确认单"), sheets);
    // An empty selection is a plain refusal with its own message, kept apart from the case where
    // the forms changed meanwhile.
    const ConfirmationResult none = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {}));
    EXPECT_EQ(none.result.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(none.result.reason, kNothingTickedMessage);
    // A cash form is never paid on an online-bank sheet.
    EXPECT_EQ(confirmPayment(db(), cashier(), confirmation(PaymentMethod::OnlineBank, {addForm({})})).result.kind,
              db::WriteResult::Kind::ChangedMeanwhile);
}

// A list longer than one statement takes: every form paid once, the lines in
// the order given, a form paid elsewhere left out wherever it stands.
TEST_F(Confirming, ALongListIsPaidWholeInTheOrderGiven) {
    std::vector<qint64> ids;
    {
        db::Transaction tx(db());
        // Each new id goes to the front, so the list runs from the highest id down. A write that
        // handled the forms in the order of the table would then give another order than the one
        // asked for.
        for (int i = 0; i < 1001; ++i)
            ids.insert(ids.begin(), addForm({}));  // newest first
        tx.commit();
    }
    // A place well inside the list, so the gap must be handled in the middle and not just at an
    // end.
    const qint64 elsewhere = ids[700];
    ASSERT_TRUE(confirmPayment(database()->openSecond(s("cashier2")), cashier(), confirmation(PaymentMethod::Cash, {elsewhere}))
                    .result.isDone());
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, ids));
    ASSERT_TRUE(r.result.isDone());
    std::vector<qint64> expected = ids;
    // The form paid elsewhere drops out and the others close up without changing their order.
    expected.erase(expected.begin() + 700);
    EXPECT_EQ(r.paid, expected);
    EXPECT_EQ(r.leftOut, QStringList{formColumn(elsewhere, "报销单编号")});
    QStringList numbers;
    for (qint64 id : expected)
        numbers << formColumn(id, "报销单编号");
    QStringList lines;
    // Read in the order of writing, so the comparison covers the sequence of the lines and finds
    // any that is missing or doubled.
    for (const QSqlRecord &l : db().rows(s("SELECT 凭证编号 FROM 报销支付确认清单 WHERE 报销支付单编号 = ? ORDER BY ID"),
                                         {r.sheetNumber}))
        lines << l.value(0).toString();
    EXPECT_EQ(lines, numbers);
    // 1001 forms less the one paid elsewhere leave 1000 at 100.00 each.
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {r.sheetNumber})).toPlain(),
              s("100000.00"));
}

TEST_F(Confirming, TwoWorkstationsNeverShareASheetNumber) {
    const qint64 a = addForm({});
    const qint64 b = addForm({});
    const db::Db other = database()->openSecond(s("cashier3"));
    // The other workstation takes the number this one is about to use, between its look-up and its insert.
    const QString first = db::nextNumber(db(), sheetNumbering(PaymentMethod::Cash, 2026, serverYear())).text;
    ASSERT_TRUE(confirmPayment(other, cashier(), confirmation(PaymentMethod::Cash, {b})).result.isDone());
    const ConfirmationResult r = confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {a}));
    ASSERT_TRUE(r.result.isDone());
    // The number looked up earlier now belongs to the other sheet, so this payment has to come out
    // with a later one.
    EXPECT_NE(r.sheetNumber, first);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT 报销支付单编号) FROM 报销支付确认单"), 2);
    // The unique index refuses a second sheet of one number outright.
    EXPECT_THROW(db().exec(s("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付方式) VALUES (?, 1, '现金')"),
                           {r.sheetNumber}),
                 db::DbError);
}

TEST_F(Confirming, AFailureLeavesNothingWritten) {
    // The plain form comes first in the confirmation, so it would show a stamp if the writes for
    // each form were kept separately.
    const qint64 a = addForm({});
    FormSpec c;
    c.source = s("合同付款");
    c.number = s("BX-FAIL");
    const qint64 b = addForm(c);
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 金额, 凭证编号) VALUES (1, 60, 'BX-FAIL')"));
    // The contract stamp of the second form fails.
    test::FailingWrite failing(s("合同收付款记录"), s("UPDATE"), s("1 = 1"));
    // The error has to reach the caller as DbError and not as an ordinary result.
    EXPECT_THROW(confirmPayment(db(), cashier(), confirmation(PaymentMethod::Cash, {a, b})), db::DbError);
    // Sheet, lines and form stamps all have to be undone together. A sheet that stayed behind
    // would hold a number for a payment that never took place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销支付确认单"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销支付确认清单"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL"), 0);
}

// The cashier's standing and right are asked inside each write's
// transaction, which holds his post until it ends, never before it: a post
// ended or taken from him between a check and the write would still pay.
TEST_F(Confirming, TheCashierIsCheckedInsideTheTransactionOfEachWrite) {
    // Made before the recording starts, so the statements of signing in are not mistaken for the
    // check under test.
    const core::ActingUser liu = cashier();
    const qint64 a = addForm({}), b = addForm({}), c = addForm(bankForm());
    // The handles are read beforehand as well, which leaves only the statements of the write
    // itself in each recording.
    const std::vector<db::ListHandle<FormRecord>> forms = listedForms({a, b, c});
    // Each write gets a form of its own, as a form that has been paid or returned is closed to the
    // next write.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"pay", [&] { confirmPayment(db(), liu, {PaymentMethod::Cash, QDate(2026, 3, 20), {forms[0]}}); }},
        {"return", [&] { returnToSubmitter(db(), liu, {forms[1], s("退")}); }},
        {"number", [&] { numberVouchers(db(), liu, {forms[2]}); }},
    };
    for (const auto &[what, write] : writes) {
        // Both flags start afresh for each write, so a BEGIN of an earlier one cannot vouch for a
        // later one.
        bool inTransaction = false, asked = false;
        for (const auto &[sql, values] : test::statementsOf(write)) {
            // Stays true once BEGIN has been seen; the end of the transaction is not followed.
            inTransaction = inTransaction || sql.startsWith(s("BEGIN"));
            // The question about the cashier's right is recognised by the table it reads,
            // GroupPrivilege.
            if (sql.contains(s("GroupPrivilege"))) {
                asked = true;
                EXPECT_TRUE(inTransaction) << what << ": " << sql.toStdString();
            }
        }
        // Without this a write that never asked about the right would pass, because the check
        // inside the loop would not run.
        EXPECT_TRUE(asked) << what;
    }
    // The recorded calls drop their results, so the stored columns are what shows that each write
    // really took place.
    EXPECT_FALSE(formColumn(a, "报销支付单编号").isEmpty());
    EXPECT_EQ(formColumn(b, "出纳"), s("刘洋"));
    EXPECT_FALSE(formColumn(c, "凭证编号").isEmpty());
}

class CashierReturns : public PaymentTest {};

TEST_F(CashierReturns, MarksTheFormAndVoidsItsContractRecordsOnce) {
    FormSpec c;
    c.number = s("BX-C1");
    c.source = s("合同付款");
    const qint64 form = addForm(c);
    const qint64 plain = addForm({});
    // The second record belongs to the plain form, which is paid later on, and must never be
    // voided.
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 金额, 凭证编号) VALUES (1, 60, 'BX-C1'), (2, 5, ?)"),
              {formColumn(plain, "报销单编号")});
    const core::ActingUser liu = test::cashierNamed(db(), s("刘洋"));
    // A reason made up of blanks counts as missing. The return that follows still succeeds, so the
    // refusal left the form open.
    EXPECT_EQ(returnToSubmitter(db(), liu, {listed(form), s("   ")}).reason, kReasonRequiredMessage);
    ASSERT_TRUE(returnToSubmitter(db(), liu, {listed(form), s("  发票抬头不符")}).isDone());
    EXPECT_EQ(formColumn(form, "出纳退回"), s("1"));
    // The reason is stored as typed, leading blanks included; trimming serves only to decide
    // whether there is one.
    EXPECT_EQ(formColumn(form, "出纳退回原因"), s("  发票抬头不符"));
    EXPECT_EQ(formColumn(form, "出纳"), s("刘洋"));
    EXPECT_FALSE(formColumn(form, "出纳退回日期").isEmpty());
    const auto rec = db().rows(s("SELECT 作废, 作废原因 FROM 合同收付款记录 WHERE 凭证编号 = 'BX-C1'"));
    EXPECT_EQ(rec[0].value(0).toInt(), 1);
    // Only the start and the end of the text are compared, since the part between them varies from
    // run to run.
    EXPECT_TRUE(rec[0].value(1).toString().startsWith(s("在 ")));
    EXPECT_TRUE(rec[0].value(1).toString().endsWith(s(" 由 刘洋 支付确认时退单")));
    // A second return of the same form, or a return of a paid one, changes nothing.
    EXPECT_EQ(returnToSubmitter(db(), test::cashierNamed(db(), s("王芳")), {listed(form), s("再退")}).kind,
              db::WriteResult::Kind::ChangedMeanwhile);
    // The refused second return must not put its own cashier's name over that of the first.
    EXPECT_EQ(formColumn(form, "出纳"), s("刘洋"));
    ASSERT_TRUE(confirmPayment(db(), liu, {PaymentMethod::Cash, QDate(2026, 3, 20), listedForms({plain})}).result.isDone());
    // The plain form has been paid just before, and a paid form cannot be returned any more.
    EXPECT_EQ(returnToSubmitter(db(), liu, {listed(plain), s("退")}).kind, db::WriteResult::Kind::ChangedMeanwhile);
    // The refused return also left the contract record of the paid form alone.
    EXPECT_EQ(count("SELECT 作废 FROM 合同收付款记录 WHERE 计划ID = 2"), 0);
    const qint64 gone = addForm({});
    // The handle has to be read while the row still exists; the row is then deleted behind it. The
    // result is Gone, which differs from the ChangedMeanwhile of a form that exists in another
    // state.
    const db::ListHandle<FormRecord> read = listed(gone);
    db().exec(s("DELETE FROM 报销单表 WHERE 报销单ID = ?"), {gone});
    EXPECT_EQ(returnToSubmitter(db(), liu, {read, s("退")}).kind, db::WriteResult::Kind::Gone);
}

class SheetsBrowser : public PaymentTest {};

TEST_F(SheetsBrowser, FiltersSheetsByMethodDaysDepartmentAndNumber) {
    FormSpec d2;
    d2.dept = s("D2");
    // Forms of two departments for one cash sheet and a bank form for the other, so method, day
    // and department each tell the sheets apart.
    const qint64 a = addForm({}), b = addForm(d2), c = addForm(bankForm());
    // Pays the forms and hands back only the sheet number, by which the listings are compared.
    const auto pay = [](PaymentMethod m, QDate day, const std::vector<qint64> &ids) {
        return confirmPayment(db(), test::cashierNamed(db(), s("刘洋")), {m, day, listedForms(ids)}).sheetNumber;
    };
    const QString both = pay(PaymentMethod::Cash, QDate(2026, 3, 5), {a, b});
    const QString bank = pay(PaymentMethod::OnlineBank, QDate(2026, 3, 6), {c});
    // A sheet none of whose forms exists any more is not listed.
    const QString orphan = pay(PaymentMethod::Cash, QDate(2026, 3, 7), {addForm({})});
    // Deletes the forms but not the sheet, which stays in 报销支付确认单 without any form that refers to
    // it.
    db().exec(s("DELETE FROM 报销单表 WHERE 报销支付单编号 = ?"), {orphan});
    // Inside this test the name hides the fixture's listed(), which reads a form's handle. The
    // filter's fields are, in order, method, first day, last day, department and number.
    const auto listed = [](SheetFilter f) {
        QStringList out;
        for (const PaymentSheet &s : listSheets(db(), f))
            out << s.number;
        return out;
    };
    // Without conditions the later payment day comes first: 6 March before 5 March.
    EXPECT_EQ(listed({}), (QStringList{bank, both}));
    EXPECT_EQ(listed({s("现金"), {}, {}, {}, {}}), QStringList{both});
    // The same day at both ends still finds its sheet, so both ends belong to the range.
    EXPECT_EQ(listed({{}, QDate(2026, 3, 6), QDate(2026, 3, 6), {}, {}}), QStringList{bank});
    // A first day after the last is no error and simply finds nothing.
    EXPECT_EQ(listed({{}, QDate(2026, 3, 7), QDate(2026, 3, 5), {}, {}}), QStringList{});
    // One form of the department is enough: the sheet also holds a form of D1 and is still listed
    // under D2.
    EXPECT_EQ(listed({{}, {}, {}, s("D2"), {}}), QStringList{both});
    // Blanks around the number are ignored.
    EXPECT_EQ(listed({{}, {}, {}, {}, s("  ") + bank + s(" ")}), QStringList{bank});
    // An empty text is a condition that no sheet meets, whereas empty braces leave the condition
    // out, as in the calls above.
    EXPECT_EQ(listed({{}, {}, {}, {}, QString()}), QStringList{});
    // The lines come in the order in which the forms were paid, each with the department name of
    // its own form and the form's id.
    const auto lines = sheetLines(db(), both);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].departmentName, s("教务处"));
    EXPECT_EQ(lines[1].departmentName, s("财务处"));
    EXPECT_EQ(lines[1].formId, b);
}

}  // namespace
