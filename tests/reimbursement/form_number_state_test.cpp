// The derived state of a form and the allocation of form numbers, on a real
// database with a second connection and further processes playing other
// workstations.
#include "reimbursement/FormNumber.h"
#include "reimbursement/FormState.h"
#include "support/ChildProcesses.h"
#include "support/TestDb.h"

#include <QSet>
#include <QThread>

using namespace reimbursement;

namespace {

// Checks how a form's state is derived from its columns and how form numbers are handed out when
// several writers compete. The state test feeds plain column values; the numbering tests start
// from an empty 报销单表 and go through db::writeWithNewNumber, whose callback takes a number and
// inserts the header under it. The last two tests start child processes that run the task
// registered here as bx-create-forms, so that name and its argument order must match between the
// tests and the task.
QString s(const char *text) { return QString::fromUtf8(text); }

TEST(FormStateTest, StatesAreTestedInOrderFromTheColumns) {
    const QDate on(2026, 3, 2);
    const QDateTime at(on, QTime(10, 0));
    // An invalid QVariant stands for a NULL column, for the rows where NULL must be told apart
    // from a stored 0.
    const QVariant null;
    struct Case {
        const char *what;
        FormStateColumns columns;
        FormState state;
        PaymentState payment;
    };
    // The columns are filled by position: voiding day, submission day, decision time, 审批通过,
    // payment sheet number, 出纳退回. Reordering the fields of FormStateColumns would silently change
    // what these rows mean.
    const Case cases[] = {
        {"new form", {{}, {}, {}, 0, {}, 0}, FormState::Unsubmitted, PaymentState::None},
        {"voided wins over everything", {on, on, at, 1, s("现金-2026-000001"), 0}, FormState::Voided, PaymentState::None},
        {"under review although 审批通过 is 0", {{}, on, {}, 0, {}, 0}, FormState::UnderReview, PaymentState::None},
        {"under review with 审批通过 NULL", {{}, on, {}, null, {}, null}, FormState::UnderReview, PaymentState::None},
        {"decided with 审批通过 NULL is not approved", {{}, on, at, null, {}, null}, FormState::Rejected,
         PaymentState::None},
        {"rejected keeps its submission", {{}, on, at, 0, {}, 0}, FormState::Rejected, PaymentState::None},
        {"approved, not paid", {{}, on, at, 1, {}, 0}, FormState::Approved, PaymentState::NotPaid},
        {"approved, 出纳退回 NULL is not paid", {{}, on, at, 1, {}, null}, FormState::Approved, PaymentState::NotPaid},
        {"approved, returned by the cashier", {{}, on, at, 1, {}, 1}, FormState::Approved, PaymentState::Returned},
        {"approved and paid", {{}, on, at, 1, s("网上银行-2026-00001"), 0}, FormState::Approved, PaymentState::Paid},
        {"a blank sheet number is not a payment", {{}, on, at, 1, s("  "), 0}, FormState::Approved,
         PaymentState::NotPaid},
        {"an approval flag on an unsubmitted form", {{}, {}, {}, 1, {}, 0}, FormState::Unsubmitted,
         PaymentState::None},
    };
    for (const Case &c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // text says which one failed.
        EXPECT_EQ(formState(c.columns), c.state) << c.what;
        EXPECT_EQ(paymentState(c.columns), c.payment) << c.what;
    }
    EXPECT_EQ(formStateText(FormState::Rejected), s("审核未通过"));
    EXPECT_EQ(paymentStateText(PaymentState::Returned), s("支付被拒"));
}

class FormNumbering : public test::DbTest {
protected:
    // With the table empty the first number is 000001, which is what lets the tests below compare
    // exact numbers and row counts.
    void SetUp() override { clearTables({s("报销单表")}); }

    // Stores a header without going through the allocation. The number and 流水号 are given
    // separately, so a test can make them disagree or leave 流水号 NULL.
    static void addForm(const QString &number, const QVariant &running) {
        db().exec(s("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES (?, ?)"), {number, running});
    }

    // The write a creation does: the header under the number it is given.
    static db::WriteResult insertHeader(const db::Db &conn, const db::NewNumber &n) {
        db::Transaction tx(conn);
        conn.exec(s("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES (?, ?)"), {n.text, n.running});
        tx.commit();
        // The number travels back as the result's value, which is where create() reads it.
        return db::WriteResult::done(n.text);
    }

    // Takes one number for the year, stores a form under it and returns the number's text.
    static QString create(int year) {
        const db::WriteResult r =
            db::writeWithNewNumber(db(), formNumbering(year),
                                   [](db::NumberTaker &t) { return insertHeader(db(), t.take()); });
        EXPECT_TRUE(r.isDone());
        return r.value.toString();
    }
};

// The count follows the largest 流水号 whatever its year: 123 stored under 2015 gives 2016 the number
// 124, and 1000000 taken in 2026 gives 2027 the number 1000001. Six digits are only the least
// width, so 999999 is followed by a seven-digit number instead of starting again.
TEST_F(FormNumbering, ContinuesTheCountAcrossYearsAndGrowsPastSixDigits) {
    EXPECT_EQ(create(2026), s("BX2026-000001"));
    addForm(s("BX2015-000123"), 123);
    EXPECT_EQ(create(2016), s("BX2016-000124"));
    addForm(s("BX2026-999999"), 999999);
    EXPECT_EQ(create(2026), s("BX2026-1000000"));
    EXPECT_EQ(create(2027), s("BX2027-1000001"));
}

// The largest 流水号 is 5, so 6 is tried first. The texts ending in 000006 and 000007 are both held,
// though their rows carry NULL and 2 as 流水号, so the first free number is 8. The stored 流水号 must be
// 8 as well, or the next allocation would count from a number behind the text.
TEST_F(FormNumbering, ANumberTakenByAnotherProgramIsPassedOver) {
    addForm(s("BX2026-000005"), 5);
    addForm(s("BX2026-000006"), QVariant());  // its 流水号 left empty
    addForm(s("BX2026-000007"), 2);
    EXPECT_EQ(create(2026), s("BX2026-000008"));
    EXPECT_EQ(db().scalar(s("SELECT 流水号 FROM 报销单表 WHERE 报销单编号 = 'BX2026-000008'")).toInt(), 8);
}

TEST_F(FormNumbering, ANumberTakenMeanwhileIsRetriedWithTheNext) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite lets one writer at a time: the race cannot happen there";
    // A connection of its own commits its insert independently of the write that is still running
    // on db().
    const db::Db second = database()->openSecond(s("numbering-second"));
    QStringList tried;
    const db::WriteResult r = db::writeWithNewNumber(db(), formNumbering(2026), [&](db::NumberTaker &t) {
        const db::NewNumber n = t.take();
        tried << n.text;
        // Only the first attempt is beaten. Storing the rival row on each attempt would make the
        // retries lose as well.
        if (tried.size() == 1)  // another workstation stores the same number first
            second.exec(s("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES (?, ?)"), {n.text, n.running});
        return insertHeader(db(), n);
    });
    ASSERT_TRUE(r.isDone());
    // The callback ran twice, and the second time it was handed a new number rather than the old
    // one again.
    EXPECT_EQ(tried, (QStringList{s("BX2026-000001"), s("BX2026-000002")}));
    // One row from the second connection and one from the retry; the refused insert left nothing
    // behind.
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 报销单表")).toInt(), 2);
}

TEST_F(FormNumbering, ARefusalOtherThanATakenNumberIsNotRetried) {
    int calls = 0;
    // A retry would run the callback again and raise calls to 2, so the count shows that the error
    // came straight out of the first attempt.
    EXPECT_THROW(db::writeWithNewNumber(db(), formNumbering(2026),
                                        [&](db::NumberTaker &t) -> db::WriteResult {
                                            ++calls;
                                            t.take();
                                            db().exec(s("INSERT INTO 报销单表 (流水号) VALUES (1)"));  // no number
                                            return db::WriteResult::done();
                                        }),
                 db::DbError);
    EXPECT_EQ(calls, 1);
}

// Initialising this constant registers the task before main runs, so a child process finds it by
// name. The task returns 1 at the first form that is not stored, which the tests see as a non-zero
// exit code.
const bool kCreateFormsTask = test::registerChildTask(
    QStringLiteral("bx-create-forms"), [](const db::Db &conn, const QStringList &args) {
        // Arguments: the year, the number of forms (15), milliseconds each
        // form's transaction stays open after its insert (0), as writing the
        // lines keeps it open in entry.
        const int forms = args.value(1, QStringLiteral("15")).toInt();
        const unsigned long holdMs = args.value(2, QStringLiteral("0")).toULong();
        for (int i = 0; i < forms; ++i) {
            const db::Numbering numbering = formNumbering(args.value(0).toInt());
            const db::WriteResult r = db::writeWithNewNumber(conn, numbering, [&](db::NumberTaker &t) {
                const db::NewNumber n = t.take();
                db::Transaction tx(conn);
                conn.exec(QStringLiteral("INSERT INTO 报销单表 (报销单编号, 流水号) VALUES (?, ?)"), {n.text, n.running});
                // Other connections cannot see the row until the commit, so a longer pause gives
                // more of them the chance to settle on the same number.
                QThread::msleep(holdMs);
                tx.commit();
                return db::WriteResult::done();
            });
            if (!r.isDone())
                return 1;
        }
        return 0;
    });

TEST_F(FormNumbering, WorkstationsCreatingAtOnceNeverShareANumber) {
    // One argument list per child: three children storing the default 15 forms each make the 45
    // rows expected below.
    const std::vector<QStringList> args{{s("2026")}, {s("2026")}, {s("2026")}};
    for (const test::ChildOutcome &o : test::runTogether(s("bx-create-forms"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 报销单表")).toInt(), 45);
    EXPECT_EQ(db().scalar(s("SELECT COUNT(DISTINCT 流水号) FROM 报销单表")).toInt(), 45);
    // 45 distinct values whose largest is 45 can only be 1 to 45, so no number was skipped either.
    EXPECT_EQ(db().scalar(s("SELECT MAX(流水号) FROM 报销单表")).toInt(), 45);
}

// Many workstations creating at once all read the same largest number and
// all but one lose each round; a workstation that kept losing used to give
// up with the index's error after its last attempt.
TEST_F(FormNumbering, AWorkstationAmongManyCreatingAtOnceGetsItsNumbersAtLast) {
    // Twelve children store 20 forms each and hold every transaction open for 3 ms, which makes
    // 240 forms. As the largest number must be 240 too, attempts that lost may not use up numbers.
    const std::vector<QStringList> args(12, QStringList{s("2026"), s("20"), s("3")});
    for (const test::ChildOutcome &o : test::runTogether(s("bx-create-forms"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(db().scalar(s("SELECT COUNT(DISTINCT 流水号) FROM 报销单表")).toInt(), 240);
    EXPECT_EQ(db().scalar(s("SELECT MAX(流水号) FROM 报销单表")).toInt(), 240);
}

}  // namespace
