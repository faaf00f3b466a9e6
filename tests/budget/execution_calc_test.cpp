// The figures of one execution table row by 数据来源 and month, the rate
// texts, and the names as the table indents them.
#include "budget/ExecutionTableCalc.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }
Money yuan(int v) { return Money::fromInt(v); }

// The fill function gets a line whose source is already set and enters just the amounts its case
// needs; the months it leaves alone stay zero. The amounts are indexed from 0, so index 1 is
// February, while the month of the case counts from 1.
struct FigureCase {
    const char *what;
    const char *source;
    int month;
    std::function<void(budget::PlanLineFigures &)> fill;
    const char *annual, *cumBudget, *cumActual, *rate;
};

TEST(ExecutionRowFigures, BySourceAndMonth) {
    // The same amount in all twelve months makes the annual figure 12 × v before adjustments: 100
    // a month gives 1200.00, and the budget up to February is 200.00.
    const auto every = [](budget::MonthAmounts &a, int v) { a.fill(yuan(v)); };
    const std::vector<FigureCase> cases = {
        {"expense line at February", "支出预算", 2,
         [&](auto &l) {
             // Personnel counts as expense beside the spent amounts: 10 + 10 + 30 + 30 = 80
             // against a budget of 2 × 100, so 40.00%.
             every(l.planned, 100);
             l.personnel[0] = l.personnel[1] = yuan(10);
             l.spent[0] = l.spent[1] = yuan(30);
         },
         "1200.00", "200.00", "80.00", "40.00%"},
        {"expense line less its income", "支出预算", 1,
         [&](auto &l) {
             every(l.planned, 100);
             l.spent[0] = yuan(30);
             l.income[0] = yuan(10);
         },
         "1200.00", "100.00", "20.00", "20.00%"},
        {"income line", "收入预算", 1,
         [&](auto &l) {
             // On an income line the signs turn round: income less spent less personnel, 300 - 50
             // - 20 = 230 of 1000. The next case shows that the result may go below zero and is
             // not cut off there.
             every(l.planned, 1000);
             l.income[0] = yuan(300);
             l.spent[0] = yuan(50);
             l.personnel[0] = yuan(20);
         },
         "12000.00", "1000.00", "230.00", "23.00%"},
        {"income line below its expense", "收入预算", 1,
         [&](auto &l) {
             every(l.planned, 1000);
             l.income[0] = yuan(30);
             l.spent[0] = yuan(50);
         },
         "12000.00", "1000.00", "-20.00", "-2.00%"},
        {"on-behalf line: income adds to the budget", "代收代付", 2,
         [&](auto &l) {
             // June's income raises the annual figure alone, 1200 + 50 + 5 = 1255, while the
             // budget up to February is 200 + 50 = 250. The income is not taken off the actual,
             // which stays 30 + 20 = 50.
             every(l.planned, 100);
             l.income[1] = yuan(50);
             l.income[5] = yuan(5);
             l.spent[1] = yuan(30);
             l.personnel[0] = yuan(20);
         },
         "1255.00", "250.00", "50.00", "20.00%"},
        {"another source", "其他", 12,
         [&](auto &l) {
             // A source outside the three above keeps its annual plan but gets neither a budget to
             // date nor an actual, so the 30 spent is left out and the rate is a dash.
             every(l.planned, 100);
             l.spent[0] = yuan(30);
         },
         "1200.00", ".00", "0.00", "-"},
        {"adjustments and December: the whole year", "支出预算", 12,
         [&](auto &l) {
             // December's adjustment lowers the annual figure and the budget to date alike, 1200 -
             // 100 = 1100. The rate 1 / 1100 is 0.0909 %, printed as .09% without a leading zero.
             every(l.planned, 100);
             l.adjusted[11] = yuan(-100);
             l.spent[11] = yuan(1);
         },
         "1100.00", "1100.00", "1.00", ".09%"},
        {"a small rate", "支出预算", 1,
         [&](auto &l) {
             l.planned[0] = yuan(250);
             l.spent[0] = yuan(1);
         },
         "250.00", "250.00", "1.00", ".40%"},
        {"actual without budget", "支出预算", 1, [&](auto &l) { l.spent[0] = yuan(1); }, "0.00", ".00", "1.00", "额外"},
        {"nothing at all", "支出预算", 1, [](auto &) {}, "0.00", ".00", "0.00", "-"},
        {"a budget below one", "支出预算", 1,
         [&](auto &l) { l.planned[0] = *Money::parse(s("0.5")); },
         "0.50", ".50", "0.00", ".00%"},
    };
    for (const FigureCase &c : cases) {
        SCOPED_TRACE(c.what);
        budget::PlanLineFigures line;
        line.source = s(c.source);
        c.fill(line);
        const auto rows = budget::executionRows({line}, c.month);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].annualText(), s(c.annual));
        EXPECT_EQ(rows[0].cumBudgetText(), s(c.cumBudget));
        EXPECT_EQ(rows[0].cumActualText(), s(c.cumActual));
        EXPECT_EQ(rows[0].rateText(), s(c.rate));
    }
}

// Rounding to cents happens on the stored figures, not just in their texts: 0.005 becomes 0.01 and
// 0.0049 becomes zero. Since a budget of one cent remains, the rate is .00% and not the dash of a
// line without budget.
TEST(ExecutionRowFigures, ValuesAreKeptAtTheCentsTheyShow) {
    budget::PlanLineFigures line;
    line.source = s("支出预算");
    line.planned[0] = *Money::parse(s("0.005"));
    line.spent[0] = *Money::parse(s("0.0049"));
    const auto rows = budget::executionRows({line}, 1);
    EXPECT_EQ(rows[0].figures.cumBudget, *Money::parse(s("0.01")));
    EXPECT_EQ(rows[0].figures.cumActual, Money());
    EXPECT_EQ(rows[0].rateText(), s(".00%"));
    // Half a cent rounds away from zero on the negative side too.
    EXPECT_EQ(budget::toCents(*Money::parse(s("-0.005"))), *Money::parse(s("-0.01")));
}

TEST(ExecutionRowFigures, RatesOfExtremeAmountsStayExact) {
    // The largest amount against one cent: 99999999999.99 / 0.01 = 9999999999999, and times 100
    // gives the fifteen digits expected here.
    EXPECT_EQ(budget::percentText(Money::maxTyped(), *Money::parse(s("0.01"))), s("999999999999900.00%"));
    EXPECT_EQ(budget::percentText(yuan(1), yuan(3)), s("33.33%"));
    EXPECT_EQ(budget::percentText(yuan(2), yuan(3)), s("66.67%"));
    EXPECT_EQ(budget::percentText(yuan(-2), yuan(3)), s("-66.67%"));
}

TEST(ExecutionRowFigures, NamesAreIndentedByTheCodesLengthBeyondFour) {
    // The name is trimmed first, then gets one space for each character of the code beyond four.
    // The dot counts as a character, so 6401.11 gives three spaces even before an empty name, and
    // a code shorter than four gives none.
    EXPECT_EQ(budget::indentedName(s("6401"), s(" 成本 ")), s("成本"));
    EXPECT_EQ(budget::indentedName(s("640101"), s("成本")), s("  成本"));
    EXPECT_EQ(budget::indentedName(QString(), s("成本")), s("成本"));
    EXPECT_EQ(budget::indentedName(s("6401.11"), QString()), s("   "));
}

}  // namespace

namespace {

// Rows numbered by 序 with their actuals (yuan as text) and formulas.
struct RowSpec {
    int seq;
    const char *actual;
    QString formula;
};

// Each row gets a budget of 1000, so that a rate can be checked after the formulas are resolved in
// place. A row with an empty formula keeps the actual given here; for the others it is replaced.
std::vector<budget::ExecutionRow> resolved(const std::vector<RowSpec> &specs) {
    std::vector<budget::ExecutionRow> rows;
    for (const RowSpec &r : specs) {
        budget::ExecutionRow row;
        row.seq = r.seq;
        row.formula = r.formula;
        row.figures.cumActual = *Money::parse(s(r.actual));
        row.figures.cumBudget = yuan(1000);
        rows.push_back(row);
    }
    budget::resolveFormulaRows(rows);
    return rows;
}

QStringList actuals(const std::vector<budget::ExecutionRow> &rows) {
    QStringList out;
    for (const auto &r : rows)
        out << r.cumActualText();
    return out;
}

TEST(FormulaRows, ComputeTheActualFromTheRowsTheyName) {
    struct Case {
        const char *what;
        std::vector<RowSpec> rows;
        QStringList expected;
    };
    // Worked through: in the second case row 3 is 50.5 + 1 = 51.50 and row 1 is twice that,
    // 103.00, though it stands first. In the fourth, the absent 序 3 counts 0. In the last, a third
    // of 1 is carried on unrounded, so times 3 gives 1.00 and not 0.99.
    const std::vector<Case> cases = {
        {"a sum", {{1, "100", s("")}, {2, "50.5", s("")}, {3, "7", s("R1E+R2E")}}, {s("100.00"), s("50.50"), s("150.50")}},
        {"a formula row named by a formula row before it, in any order",
         {{1, "100", s("R3E*2")}, {2, "50.5", s("")}, {3, "0", s("R2E+R4E")}, {4, "1", s("")}},
         {s("103.00"), s("50.50"), s("51.50"), s("1.00")}},
        {"row 0 and an empty reference count 0",
         {{1, "100", s("")}, {2, "0", s("R0E+R1E")}, {3, "0", s("RE+1")}},
         {s("100.00"), s("100.00"), s("1.00")}},
        {"R n E names the row whose 序 is n",
         {{2, "20", s("")}, {1, "10", s("")}, {4, "0", s("R1E*100+R2E+R3E")}},
         {s("20.00"), s("10.00"), s("1020.00")}},
        {"exact between rows, rounded once",
         {{1, "1", s("")}, {2, "0", s("R1E/3")}, {3, "0", s("R2E*3")}}, {s("1.00"), s("0.33"), s("1.00")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(actuals(resolved(c.rows)), c.expected);
    }
}

TEST(FormulaRows, AFailingFormulaMarksItsRowAlone) {
    // Two thousand nested brackets must end as an error on this row and not exhaust the stack.
    const QString deep = QString(2000, QLatin1Char('(')) + s("R1E") + QString(2000, QLatin1Char(')'));
    const auto rows = resolved({{1, "100", s("")},
                                {2, "0", s("")},
                                {3, "5", s("R1E/R2E")},
                                {4, "5", s("R5E")},
                                {5, "5", s("R4E")},
                                {6, "5", s("R19E")},
                                {7, "5", s("R1E+")},
                                {8, "5", deep},
                                {9, "5", s("R1E*2")}});
    EXPECT_EQ(actuals(rows), QStringList({s("100.00"), s("0.00"), s("#错误"), s("#错误"), s("#错误"), s("#错误"),
                                          s("#错误"), s("#错误"), s("200.00")}));
    // Indexes 2 to 7 are the rows with 序 3 to 8: division by zero, two rows naming each other, a
    // number beyond the rows, an unfinished sum and the deep nesting. Their rate is a dash
    // although their budget is 1000.
    for (int i : {2, 3, 4, 5, 6, 7}) {
        EXPECT_EQ(rows[size_t(i)].rateText(), s("-"));
        EXPECT_FALSE(rows[size_t(i)].errorDescription.isEmpty());
    }
    EXPECT_EQ(rows[8].rateText(), s("20.00%"));
}

TEST(FormulaRows, LongChainsAndLongFormulasAreComputed) {
    // Each row adds 1 to the row before it, so 序 61 comes to 100 + 60 = 160.
    std::vector<RowSpec> chain{{1, "100", s("")}};
    for (int n = 2; n <= 61; ++n)
        chain.push_back({n, "0", s("R%1E+1").arg(n - 1)});
    EXPECT_EQ(resolved(chain).back().cumActualText(), s("160.00"));

    // 999 times four characters plus the four of 1.00 make 4000, and the value is 999 × 100 + 1 =
    // 99901.
    QString longest = s("R1E+").repeated(999) + s("1.00");
    ASSERT_EQ(longest.size(), 4000);
    EXPECT_EQ(resolved({{1, "100", s("")}, {2, "0", longest}})[1].cumActualText(), s("99901.00"));
}

}  // namespace
