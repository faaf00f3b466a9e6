// The five plan generators over the amounts and dates a user gives them:
// dates, amounts, that the rows add up to the total, and the refusals.
#include "contracts/ContractPlanGeneration.h"

#include <gtest/gtest.h>

using namespace contracts::plangen;

namespace {

// Literals here hold Chinese text, so they are decoded as UTF-8. For "" the result is empty and
// compares equal to a null QString too, so an expected refusal of "" matches a Result whose
// refusal was never set.
QString s(const char *t) { return QString::fromUtf8(t); }
// Dereferences the parse result unchecked, so t must be an amount that Money::parse accepts.
// Inputs meant to be refused go to the generators as text instead.
Money m(const char *t) { return *Money::parse(s(t)); }
QDate d(int y, int mo, int day) { return QDate(y, mo, day); }

// One table row, filled by position: a case that checks a total must write "" for the refusal
// before it, and a refusal case gives {} for its rows.
struct Case {
    const char *name;
    // Called in the loop, not while the table is built, so a failure falls under its case's trace.
    // The lambdas capture by reference, so the dates they use must outlive the table.
    std::function<Result()> run;
    // Amounts are text because they are compared with toPlain(): "3334.00" also pins the two
    // decimals.
    std::vector<std::pair<QDate, const char *>> rows;  // expected; empty with a refusal
    const char *refusal = "";
    // Left empty by the refusals and by the long-term run, which is given no total to add up to.
    const char *total = "";  // the sum expected ("" for no check)
};

// Puts a whole result on one line for failure messages, such as "2009-01-25 3334.00; 2009-05-25
// 3333.00; " followed by the refusal text, if there is one.
QString describe(const Result &r) {
    QString out;
    for (const Instalment &i : r.rows)
        out += i.date.toString(s("yyyy-MM-dd")) + s(" ") + i.amount.toPlain() + s("; ");
    return out + r.refusal;
}

// Fixes the total at 10000, which three instalments cannot share evenly: 3 x 3333 leaves 1 for the
// first or last row. Count and day stay text, so that "2.5" or a blank can be passed as typed.
EqualAmounts equal(const char *count, Unit unit, const char *day, QDate start, QDate end, bool last = false,
                   bool workFirst = false) {
    // The values go in by position, and last and workFirst are both bool: swapping them would
    // still compile.
    return {m("10000"), s(count), unit, s(day), start, end, last, workFirst};
}

}  // namespace

TEST(PlanGenerationTest, GeneratorsGiveTheirDatesAndAmountsAndAddUpToTheTotal) {
    // By months, January to December split in three gives steps of four months: 25 January, 25
    // May, 25 September. The chosen day applies in the start month even when it falls before the
    // start date, as 5 January does for a start on 31 January. Passed in reverse, the two dates
    // make the case of an end before the start.
    const QDate jan8(2009, 1, 8), dec18(2009, 12, 18);
    // Some expectations need working out. 0.5 in two parts is 0.25 each, rounded half to even to
    // 0.2, and the first row takes the rest, 0.30. Day 0 or 29 spaces by days: 1 to 30 January is
    // 30 days with the end included, so three rows lie 10 days apart. A last ratio of 80 after
    // 33.333 still yields 66.67 of 100, the remainder. Monthly dates step from the previous row,
    // so 31 January leads to 28 February and then 28 March.
    const std::vector<Case> cases = {
        {"equal, 元, first takes the rest",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "25", jan8, dec18)); },
         {{d(2009, 1, 25), "3334.00"}, {d(2009, 5, 25), "3333.00"}, {d(2009, 9, 25), "3333.00"}}, "", "10000"},
        {"equal, 元, last takes the rest",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "25", jan8, dec18, true)); },
         {{d(2009, 1, 25), "3333.00"}, {d(2009, 5, 25), "3333.00"}, {d(2009, 9, 25), "3334.00"}}, "", "10000"},
        {"equal, 分",
         [&] { return equalAmounts(equal("3", Unit::Fen, "25", jan8, dec18)); },
         {{d(2009, 1, 25), "3333.34"}, {d(2009, 5, 25), "3333.33"}, {d(2009, 9, 25), "3333.33"}}, "", "10000"},
        {"equal, 角, halves to even",
         [&] { return equalAmounts({m("0.5"), s("2"), Unit::Jiao, s("1"), jan8, dec18, false, false}); },
         {{d(2009, 1, 1), "0.30"}, {d(2009, 7, 1), "0.20"}}, "", "0.5"},
        {"equal, day 0 spaces by days over the period, end day included",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "0", d(2009, 1, 1), d(2009, 1, 30))); },
         {{d(2009, 1, 1), "3334.00"}, {d(2009, 1, 11), "3333.00"}, {d(2009, 1, 21), "3333.00"}}, "", "10000"},
        {"equal, day 0, 先做后付 one interval later",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "0", d(2009, 1, 1), d(2009, 1, 30), false, true)); },
         {{d(2009, 1, 11), "3334.00"}, {d(2009, 1, 21), "3333.00"}, {d(2009, 1, 31), "3333.00"}}, "", "10000"},
        {"equal, day 29 spaces by days",
         [&] { return equalAmounts(equal("2", Unit::Yuan, "29", d(2009, 1, 1), d(2009, 1, 10))); },
         {{d(2009, 1, 1), "5000.00"}, {d(2009, 1, 6), "5000.00"}}, "", "10000"},
        {"equal, day 5 by months keeps the day",
         [&] { return equalAmounts(equal("2", Unit::Yuan, "5", d(2009, 1, 31), d(2009, 3, 1))); },
         {{d(2009, 1, 5), "5000.00"}, {d(2009, 2, 5), "5000.00"}}, "", "10000"},
        {"equal, count not whole",
         [&] { return equalAmounts(equal("2.5", Unit::Yuan, "25", jan8, dec18)); }, {}, "请输入整数！"},
        {"equal, count 0", [&] { return equalAmounts(equal("0", Unit::Yuan, "25", jan8, dec18)); }, {}, "请输入整数！"},
        {"equal, count empty", [&] { return equalAmounts(equal(" ", Unit::Yuan, "25", jan8, dec18)); }, {}, "请输入整数！"},
        {"equal, end before start",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "25", dec18, jan8)); }, {}, "起始日期或终止日期非法，请输入正确的日期值"},
        {"equal, start before 1990",
         [&] { return equalAmounts(equal("3", Unit::Yuan, "25", d(1989, 12, 31), dec18)); }, {},
         "起始日期或终止日期非法，请输入正确的日期值"},
        {"ratios, the example",
         [&] { return byRatios(m("10000"), s("30[20090108]/40[20090408]/30[20091218]")); },
         {{d(2009, 1, 8), "3000.00"}, {d(2009, 4, 8), "4000.00"}, {d(2009, 12, 18), "3000.00"}}, "", "10000"},
        {"ratios below 100, the last takes the rest",
         [&] { return byRatios(m("10000"), s("30[20090108]/30[20091218]")); },
         {{d(2009, 1, 8), "3000.00"}, {d(2009, 12, 18), "7000.00"}}, "", "10000"},
        {"ratios above 100, the last takes the rest",
         [&] { return byRatios(m("100"), s("33.333[20090108]/80[20091218]")); },
         {{d(2009, 1, 8), "33.33"}, {d(2009, 12, 18), "66.67"}}, "", "100"},
        {"ratios, a slash missing",
         [&] { return byRatios(m("10000"), s("30[20090108]40[20090408]")); }, {}, "分割符“/”数量不匹配"},
        {"ratios, a bracket missing",
         [&] { return byRatios(m("10000"), s("30[20090108/40[20090408]")); }, {}, "“[”和“]”不匹配"},
        {"ratios, brackets out of order",
         [&] { return byRatios(m("10000"), s("30]20090108[/40[20090408]")); }, {},
         "比例和日期的格式不对，应如 30[20090108]/40[20090408]/30[20091218]"},
        {"ratios, a date that is no date is named",
         [&] { return byRatios(m("10000"), s("30[20090230]/70[20090408]")); }, {},
         "日期“20090230”不是有效的日期，请按年月日八位数字输入，如20090108"},
        {"ratios, a ratio that is no number",
         [&] { return byRatios(m("10000"), s("abc[20090108]/70[20090408]")); }, {}, "比例“abc”不是数字"},
        {"ratios, empty", [&] { return byRatios(m("10000"), QString()); }, {}, "请输入比例和日期"},
        {"nodes 20/70/10",
         [&] { return byNodes(m("10000"), {d(2009, 2, 1), d(2009, 6, 1), d(2009, 9, 1)}, s("20/70/10")); },
         {{d(2009, 2, 1), "2000.00"}, {d(2009, 6, 1), "7000.00"}, {d(2009, 9, 1), "1000.00"}}, "", "10000"},
        {"nodes 20/70/5: the last ratio is only counted",
         [&] { return byNodes(m("10000"), {d(2009, 2, 1), d(2009, 6, 1), d(2009, 9, 1)}, s("20/70/5")); },
         {{d(2009, 2, 1), "2000.00"}, {d(2009, 6, 1), "7000.00"}, {d(2009, 9, 1), "1000.00"}}, "", "10000"},
        {"one node takes the total", [&] { return byNodes(m("10000"), {d(2009, 2, 1)}, s("100")); },
         {{d(2009, 2, 1), "10000.00"}}, "", "10000"},
        {"nodes, count differs", [&] { return byNodes(m("10000"), {d(2009, 2, 1), d(2009, 3, 1)}, s("100")); }, {},
         "输入的支付比例与选择的节点数量不匹配，请核对"},
        {"nodes, none ticked", [&] { return byNodes(m("10000"), {}, s("100")); }, {}, "请选择控制节点（至少选一个）"},
        {"nodes, no ratios", [&] { return byNodes(m("10000"), {d(2009, 2, 1)}, QString()); }, {}, "请输入收/付款比例"},
        {"quarterly from 15 January",
         [&] { return byPeriods(m("10000"), Period::Quarter, d(2009, 1, 15), d(2009, 12, 31)); },
         {{d(2009, 1, 15), "2500.00"}, {d(2009, 4, 15), "2500.00"}, {d(2009, 7, 15), "2500.00"}, {d(2009, 10, 15), "2500.00"}},
         "", "10000"},
        {"monthly from 31 January: a short month stays short",
         [&] { return byPeriods(m("100"), Period::Month, d(2009, 1, 31), d(2009, 4, 30)); },
         {{d(2009, 1, 31), "25.00"}, {d(2009, 2, 28), "25.00"}, {d(2009, 3, 28), "25.00"}, {d(2009, 4, 28), "25.00"}}, "",
         "100"},
        {"periodic, the last row takes the rounding difference",
         [&] { return byPeriods(m("100"), Period::Year, d(2009, 1, 1), d(2011, 1, 1)); },
         {{d(2009, 1, 1), "33.33"}, {d(2010, 1, 1), "33.33"}, {d(2011, 1, 1), "33.34"}}, "", "100"},
        {"periodic, end before start",
         [&] { return byPeriods(m("100"), Period::Month, d(2009, 2, 1), d(2009, 1, 1)); }, {},
         "起始日期或终止日期非法，请输入正确的日期值"},
        {"long-term, whatever the total",
         [&] { return longTerm(d(2009, 1, 31), s("3"), s("500"), Period::Month); },
         {{d(2009, 1, 31), "500.00"}, {d(2009, 2, 28), "500.00"}, {d(2009, 3, 28), "500.00"}}},
        {"long-term, 0.5 times", [&] { return longTerm(d(2009, 1, 31), s("0.5"), s("500"), Period::Month); }, {},
         "请输入计划次数"},
        {"long-term, no amount", [&] { return longTerm(d(2009, 1, 31), s("3"), s(""), Period::Month); }, {},
         "请输入计划每次金额"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = c.run();
        // Checked for the successful cases too, which must leave the refusal empty.
        EXPECT_EQ(r.refusal, s(c.refusal)) << describe(r).toStdString();
        // Must stop the test on a mismatch, since the loop below indexes r.rows by the expected
        // size. The cases after it then do not run. For a refusal both sizes are 0, so a refusal
        // that still returned rows fails here.
        ASSERT_EQ(r.rows.size(), c.rows.size()) << describe(r).toStdString();
        Money sum;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(r.rows[i].date, c.rows[i].first) << i;
            EXPECT_EQ(r.rows[i].amount.toPlain(), s(c.rows[i].second)) << i;
            sum += r.rows[i].amount;
        }
        // Looks at the first character, which is the terminator for "", so m() is never asked to
        // parse an empty string.
        if (*c.total) {
            // Compared as Money, not as text, so 0.30 + 0.20 matches "0.5".
            EXPECT_EQ(sum, m(c.total));
        }
    }
}

TEST(PlanGenerationTest, RefusalsSayWhichBoxToCorrect) {
    // The day and the dates are valid, leaving the count "x" as the only cause for refusal.
    EXPECT_EQ(equalAmounts(equal("x", Unit::Yuan, "25", QDate(2009, 1, 1), QDate(2009, 2, 1))).focus, Focus::Count);
    // The amount "5" is valid, so only the zero count of times can be refused. Both the focus and
    // the kind of box are read from this one result.
    const Result noTimes = longTerm(QDate(2009, 1, 1), s("0"), s("5"), Period::Month);
    EXPECT_EQ(noTimes.focus, Focus::Times);
    EXPECT_EQ(noTimes.box, Box::Information);
    // One time is enough, so the refusal comes from the amount: zero is refused just as an empty
    // box is.
    EXPECT_EQ(longTerm(QDate(2009, 1, 1), s("1"), s("0"), Period::Month).focus, Focus::PerAmount);
    // A single part with its brackets paired needs no slash, which leaves the four-digit date as
    // the thing refused.
    EXPECT_EQ(byRatios(m("1"), s("1[2009]")).box, Box::Plain);
}
