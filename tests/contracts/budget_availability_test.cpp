// The budget figures a payment shows for a subject: available to date,
// used, used with the payment, and what is left.
#include "PaymentFixture.h"
#include "ledger/BudgetAvailability.h"

namespace payment {
namespace {

// Seeds one department's year so that each counting rule has a row that counts and rows that must
// not. Most rows to be ignored carry 1000, far above the real amounts, so counting one by mistake
// shows up plainly in the totals.
class BudgetFiguresTest : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        // Makes 503 an expense item, which reverses the effect of its income: the plan's 100 less
        // the 20 below leaves 80.
        db().exec(s("UPDATE 财务科目 SET 支出项 = 1 WHERE 科目代号 = '503'"));
        // The department's approved plan of 2026, and one not approved.
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号) VALUES "
                    "('BM-A', 2026, 1, ?, 'D1'), ('BM-N', 2026, 0, NULL, 'D1')"),
                  {QDate(2026, 1, 2)});
        // The NULL for March on 501 must add nothing instead of turning the whole sum into NULL,
        // and April's 500 lies beyond every date tested. 502 appears only in the unapproved plan,
        // so its 900 must not show.
        db().exec(s("INSERT INTO 预算详细 (计划编号, 科目代码, 一月, 二月, 三月, 四月) VALUES "
                    "('BM-A', '501', 100, 100, NULL, 500), ('BM-A', '503', 100, 0, 0, 0), ('BM-N', '502', 900, 0, 0, 0)"));
        // An adjustment counts by its difference, new less old: 150 - 100 = 50.
        adjustment(1, "二月", "150", "100");    // +50 in February
        adjustment(1, "四月", "1100", "100");   // later than March
        // Would add 70 to January if approval were ignored, giving 175 where 105 is expected.
        adjustment(0, "一月", "170", "100");    // not approved
        // Income of the department on 501 (plain) and 503 (an expense item).
        income("501", "30", QDate(2026, 2, 3), true, true, true, false);
        // Submitted income counts while it awaits a decision; only a refusal takes it out.
        income("501", "5", QDate(2026, 1, 3), true, false, false, false);   // undecided
        income("501", "1000", QDate(2026, 2, 3), true, true, false, false); // declined
        income("501", "1000", QDate(2026, 2, 3), false, false, false, false);  // not submitted
        income("501", "1000", QDate(2026, 2, 3), true, true, true, true);   // voided
        income("501", "1000", QDate(2026, 4, 3), true, true, true, false);  // after March
        income("501", "1000", QDate(2025, 12, 3), true, true, true, false); // last year
        income("503", "20", QDate(2026, 1, 3), true, true, true, false);
        // Reimbursement lines on 501.
        form("10", QDate(2026, 2, 1), Submitted, "预算");
        // With the 10 above this makes the 30 used. A submitted form counts before it is approved.
        form("20", QDate(2026, 3, 1), Approved, "预算");
        form("1000", QDate(2026, 3, 1), Unsubmitted, "预算");
        form("1000", QDate(2026, 3, 1), Rejected, "预算");
        form("1000", QDate(2026, 3, 1), Voided, "预算");
        form("1000", QDate(2026, 3, 1), Returned, "预算");
        form("1000", QDate(2026, 3, 1), Approved, "非预算");
        form("1000", QDate(2026, 3, 1), Approved, "其他");
        // The line's kind is right, but the form's own type 分摊 keeps it out.
        form("1000", QDate(2026, 3, 1), Approved, "预算", "分摊");
        form("1000", QDate(2025, 12, 1), Approved, "预算");  // last year's
        // D11 begins with D1, so this row would be counted if departments were matched by prefix.
        form("1000", QDate(2026, 3, 1), Approved, "预算", "", "D11");
    }

    // Stores one adjustment of subject 501 in plan BM-A, with the approval flag on the header row
    // and the month and amounts on the detail row.
    static void adjustment(int approved, const char *month, const char *to, const char *from) {
        const qint64 id = db().insertReturningId(s("INSERT INTO 预算调整审批单 (预算计划编号, 是否通过) VALUES ('BM-A', ?)"),
                                                 {approved});
        db().exec(s("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额) VALUES (?, ?, '501', ?, ?)"),
                  {id, s(month), s(to), s(from)});
    }
    // One date serves for the voucher and for each step it has passed; a step not reached stays
    // NULL. The flags therefore choose the state, and the date only the month and year.
    static void income(const char *subject, const char *amount, const QDate &date, bool submitted, bool decided,
                       bool agreed, bool voided) {
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 收入凭证 (收款部门编号, 凭证日期, 交审日期, 作废日期, 审批日期, 审批同意) VALUES ('D1', ?, ?, ?, ?, ?)"),
            {date, submitted ? QVariant(date) : QVariant(), voided ? QVariant(date) : QVariant(),
             decided ? QVariant(date) : QVariant(), agreed ? 1 : 0});
        db().exec(s("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额) VALUES (?, ?, '科目', ?)"),
                  {id, s(subject), s(amount)});
    }
    enum State { Unsubmitted, Submitted, Approved, Rejected, Voided, Returned };
    // Turns a State into the form's date and flag columns and adds one detail line, always on 501.
    // An empty type is stored as NULL.
    static void form(const char *amount, const QDate &date, State state, const char *kind, const char *type = "",
                     const char *dept = "D1") {
        // Static, so numbers go on rising across the tests of one run. The braced list is
        // evaluated left to right, so the first form gets T1 and 1001.
        static int n = 0;
        const bool submitted = state != Unsubmitted;
        // A returned form was approved first, so it also has a decision date and 审批通过 = 1; only
        // the cashier's columns tell it from an approved one. A voided form is submitted but
        // undecided.
        const bool decided = state == Approved || state == Rejected || state == Returned;
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销日期, 报批日期, 审批日期, 审批通过, 作废日期, 出纳退回, "
              "出纳退回日期, 报销单类型) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {s("T%1").arg(++n), 1000 + n, s(dept), date, submitted ? QVariant(date) : QVariant(),
             decided ? QVariant(date) : QVariant(), state == Approved || state == Returned ? 1 : 0,
             state == Voided ? QVariant(date) : QVariant(), state == Returned ? 1 : 0,
             state == Returned ? QVariant(date) : QVariant(), *type ? QVariant(s(type)) : QVariant()},
            s("报销单ID"));
        db().exec(s("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 报销类型) VALUES (?, '501', ?, ?)"),
                  {id, s(amount), s(kind)});
    }
};

// The cases differ in date, subject and amount over the same seeded rows. Income and plan stop at
// the given day, but used does not: January already shows 30, though those forms are dated
// February and March.
TEST_F(BudgetFiguresTest, CountsPlanAdjustmentsIncomeAndUsedByTheirRules) {
    struct Case {
        const char *name;
        QDate today;
        const char *subject, *paying;
        // usedAfter is used plus the payment, and balance is available less usedAfter. For March
        // that is 30 + 15 = 45 and 285 - 45 = 240. The balance may go below zero, as in the last
        // case.
        const char *available, *used, *usedAfter, *balance;
    };
    const Case cases[] = {
        // 100 + 100 + NULL, +50 adjusted in February, income 30 + 5.
        {"March", QDate(2026, 3, 15), "501", "15", "285", "30", "45", "240"},
        // Only January: its plan and the undecided income of January.
        {"January", QDate(2026, 1, 31), "501", "0", "105", "30", "30", "75"},
        // Income on an expense item lowers what is available.
        {"expense item", QDate(2026, 1, 31), "503", "0", "80", "0", "0", "80"},
        // Only an unapproved plan has the subject: nothing is available.
        {"no approved plan", QDate(2026, 3, 15), "502", "10", "0", "0", "10", "-10"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all of them share the same expectations.
        SCOPED_TRACE(c.name);
        const auto f = ledger::budgetFigures(db(), s("D1"), c.today, s(c.subject), money(c.paying));
        EXPECT_EQ(f.available, money(c.available));
        EXPECT_EQ(f.used, money(c.used));
        EXPECT_EQ(f.usedAfter, money(c.usedAfter));
        EXPECT_EQ(f.balanceAfter, money(c.balance));
    }
}

// Follows a form made by a payment, not by form(), through its states. Its 40 comes on top of the
// seeded 30.
TEST_F(BudgetFiguresTest, AGeneratedFormCountsOnceSubmittedUntilTheCashierReturnsIt) {
    contractInForce("C1");
    const qint64 row = planRow("C1", "100", QDate(2026, 1, 5));
    const auto made = pay("C1", paymentOf({line(row, "40")}, "2026-03-05"));
    // Must stop the test on failure, because made[0] is read below.
    ASSERT_EQ(made.size(), 1u);
    // Queries again at each call, so every expectation sees the update just before it.
    const auto used = [] { return ledger::budgetUsed(db(), s("D1"), 2026, s("501")); };
    EXPECT_EQ(used(), money("30"));  // unsubmitted
    // The submission date alone brings the form in, with no approval: 30 + 40 = 70.
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?"), {QDate(2026, 3, 6), made[0].formId});
    EXPECT_EQ(used(), money("70"));
    // The cashier's return takes the 40 out again although the submission date stays set.
    db().exec(s("UPDATE 报销单表 SET 出纳退回 = 1, 出纳退回日期 = ? WHERE 报销单ID = ?"), {QDate(2026, 3, 7), made[0].formId});
    EXPECT_EQ(used(), money("30"));
}

}  // namespace
}  // namespace payment
