// The reimbursement counting rule against real forms in every state, with
// each exclusion switched on and off.
#include "ledger/CountingRule.h"
#include "ledger/Sums.h"
#include "support/TestDb.h"

#include <QDate>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// The database holds no such state: addForm turns each value into dates and flags, and the rule
// under test has to read it back from those columns.
enum class State { Unsubmitted, Pending, Approved, Rejected, CashierReturned, VoidedUnsubmitted, VoidedSubmitted };

class CountingRuleTest : public test::DbTest {
protected:
    // Runs before each test. The amounts differ by powers of ten so that a wrong sum names its
    // cause: on subject A, 10311 instead of 10310 means the unsubmitted form slipped in, 11310 the
    // rejected one.
    void SetUp() override {
        clearTables({u("报销单表"), u("报销单明细")});
        // Project P1's forms, one amount per state so every sum says which
        // forms counted; then forms of another project and another kind.
        addForm("课题经费", "P1", State::Unsubmitted, {{"A", "1"}});
        addForm("课题经费", "P1", State::Pending, {{"A", "10"}});
        // Two lines on A show that lines of one form are added up, and 0.05 on B shows that
        // fractions survive next to a million.
        addForm("课题经费", "P1", State::Approved, {{"A", "100"}, {"A", "200"}, {"B", "0.05"}});
        addForm("课题经费", "P1", State::Rejected, {{"A", "1000"}});
        addForm("课题经费", "P1", State::CashierReturned, {{"A", "10000"}});
        // Never submitted, so it stays out even under the base rule, which does not leave out
        // voided forms.
        addForm("课题经费", "P1", State::VoidedUnsubmitted, {{"A", "100000"}});
        // Written by another program: voided after submission.
        addForm("课题经费", "P1", State::VoidedSubmitted, {{"B", "1000000"}});
        // This form and the next fail one filter each of usedOfP1: losing the fund filter would
        // add 7 to A, losing the kind filter 3.
        addForm("课题经费", "P2", State::Approved, {{"A", "7"}});
        addForm("专项经费", "P1", State::Approved, {{"A", "3"}});
    }

    // The form goes in first because its lines need the generated ID. Each amount must be text
    // that Money::parse accepts, since the result is dereferenced at once.
    static void addForm(const char *kind, const char *fund, State s,
                        const std::vector<std::pair<const char *, const char *>> &lines) {
        const QDate day(2024, 3, 5);
        const bool submitted = s != State::Unsubmitted && s != State::VoidedUnsubmitted;
        const bool decided = s == State::Approved || s == State::Rejected || s == State::CashierReturned;
        const bool voided = s == State::VoidedUnsubmitted || s == State::VoidedSubmitted;
        // 审批通过 is 1 for every state but Rejected, undecided forms included, so the flag says
        // nothing until 审批日期 is set. Pending alone gets E2, which gives the per-reimburser case
        // two people to split on A.
        const qint64 id = db().insertReturningId(
            u("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报销人, 报批日期, 审批日期, 审批通过,"
              " 出纳退回, 出纳退回日期, 作废日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {u("BX-%1").arg(++serial), u(kind), u(fund), day, s == State::Pending ? u("E2") : u("E1"),
             submitted ? QVariant(day) : QVariant(), decided ? QVariant(day) : QVariant(),
             s == State::Rejected ? 0 : 1, s == State::CashierReturned ? 1 : 0,
             s == State::CashierReturned ? QVariant(day) : QVariant(), voided ? QVariant(day) : QVariant()},
            u("报销单ID"));
        for (const auto &[subject, amount] : lines)
            db().exec(u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)"),
                      {id, u(subject), QVariant::fromValue(*Money::parse(u(amount)))});
    }

    // Used per subject of P1, as "subject/reimburser" -> ten-thousandths.
    static std::map<QString, int64_t> usedOfP1(const ledger::CountingRule &rule, bool perReimburser) {
        const QString sql = QStringLiteral("SELECT * FROM (") + ledger::usedPerSubject(rule, perReimburser) +
                            QStringLiteral(") U");
        std::map<QString, int64_t> out;
        for (const QSqlRecord &r : db().rowsNamed(sql, {{u("kind"), u("课题经费")}, {u("fund"), u("P1")}})) {
            QString key = r.value(u("科目")).toString();
            if (perReimburser)
                key += QLatin1Char('/') + r.value(u("报销人")).toString();
            // Assigns rather than adds, so it relies on one row per key. Zero sums are kept and
            // would show up as an unexpected key.
            out[key] = db::moneyFromUnits(r.value(u("金额"))).units();
        }
        return out;
    }

    // Runs on across tests, so form numbers do not repeat within a process.
    static inline int serial = 0;
};

TEST_F(CountingRuleTest, CountsSubmittedPendingAndApprovedLinesWithEachExclusion) {
    using ledger::CountingRule;
    const struct {
        const char *name;
        CountingRule rule;
        bool perReimburser;
        std::map<QString, QString> expected;  // amounts as text
    } cases[] = {
        // Pending 10 + approved 300 + cashier-returned 10000 on A; the
        // approved 0.05 and the form voided after submission on B.
        {"base rule", {}, false, {{"A", "10310.00"}, {"B", "1000000.05"}}},
        {"without cashier-returned", ledger::kWithoutCashierReturned, false, {{"A", "310.00"}, {"B", "1000000.05"}}},
        {"without voided", {.leaveOutVoided = true}, false, {{"A", "10310.00"}, {"B", "0.05"}}},
        {"both", {.leaveOutCashierReturned = true, .leaveOutVoided = true}, false, {{"A", "310.00"}, {"B", "0.05"}}},
        {"per reimburser", ledger::kWithoutCashierReturned, true,
         {{"A/E1", "300.00"}, {"A/E2", "10.00"}, {"B/E1", "1000000.05"}}},
    };
    for (const auto &c : cases) {
        std::map<QString, int64_t> expected;
        // Compared as whole ten-thousandths: "310.00" becomes 3100000, with no rounding.
        for (const auto &[k, v] : c.expected)
            expected[k] = Money::parse(v)->units();
        EXPECT_EQ(usedOfP1(c.rule, c.perReimburser), expected) << c.name;
    }
}

TEST(CountingRuleText, NamesOnlyAPlainTableOrAlias) {
    EXPECT_TRUE(ledger::countedCondition({}, u("F")).contains(u("F.报批日期 IS NOT NULL")));
    EXPECT_THROW(ledger::countedCondition({}, u("F; DROP TABLE x")), std::invalid_argument);
    // An empty name is refused when passed, although callers may leave the argument out.
    EXPECT_THROW(ledger::countedCondition({}, QString()), std::invalid_argument);
}

}  // namespace
