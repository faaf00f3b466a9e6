// The figures of the budget execution status grid: the month rule of the
// three kinds of line, balances over the cells as shown, the formula and
// extraction lines, and the chart's bars and labels.
#include "budget/BudgetStatusCalc.h"
#include "platform/script/FormulaRows.h"

#include <gtest/gtest.h>

using namespace budget;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
// The parse result is dereferenced unchecked, so the text has to be an amount that Money::parse
// accepts.
Money m(const char *text) { return *Money::parse(u(text)); }

// An ordinary line with the same figures every month.
PlanLineFigures line(const char *source, int seq = 1) {
    // Only number, subject and source are set here. A test fills the monthly arrays itself, where
    // index 0 is January, while the cells of a finished row count January as 1 and keep the year
    // at 0.
    PlanLineFigures l;
    l.seq = seq;
    l.subject = u("S") + QString::number(seq);
    l.source = u(source);
    return l;
}

struct MonthRuleCase {
    const char *source;
    const char *plan, *executed, *balance;  // of January
};

// Planned 800 and adjusted 100 give a plan of 900. Income 1000 less costs of 200 + 100 + 50 is 650
// executed on an income line; an expense line takes the same difference the other way round, -650,
// so its balance is 900 + 650 = 1550. The third kind adds the income to its plan (1900) and
// executes the costs alone (350).
TEST(StatusMonthRule, KindsComputeTheirPlanAndExecution) {
    const MonthRuleCase cases[] = {
        {"收入预算", "900.00", "650.00", "250.00"},
        {"支出预算", "900.00", "-650.00", "1550.00"},
        {"代收代付", "1900.00", "350.00", "1550.00"},
        {"支出预算 ", "", "", "0.00"},  // a trailing blank is no kind
    };
    for (const MonthRuleCase &c : cases) {
        SCOPED_TRACE(c.source);
        PlanLineFigures l = line(c.source);
        l.planned[0] = m("800");
        l.adjusted[0] = m("100");
        l.income[0] = m("1000");
        l.spent[0] = m("200");
        l.personnel[0] = m("100");
        l.material[0] = m("50");
        // The row is copied out because the vector returned by statusRows is gone at the end of
        // the statement.
        const StatusRow r = statusRows({l}).front();
        EXPECT_EQ(cellOf(r.cells, 1, kPlanCell).text(), u(c.plan));
        EXPECT_EQ(cellOf(r.cells, 1, kExecutedCell).text(), u(c.executed));
        EXPECT_EQ(cellOf(r.cells, 1, kBalanceCell).text(), u(c.balance));
        // January is the only month with figures, so the year's balance has to equal January's.
        EXPECT_EQ(cellOf(r.cells, 0, kBalanceCell).text(), u(c.balance));
    }
}

// Execution is 400 - 520.50 = -120.50, and subtracting that from the plan of 100 raises the
// balance to 220.50. The year's cell has to carry the minus sign too.
TEST(StatusMonthRule, AugustKeepsTheSignOfAnExpenseLine) {
    PlanLineFigures l = line("支出预算");
    l.planned[7] = m("100");
    l.income[7] = m("520.5");
    l.spent[7] = m("400");  // income above expenses: execution -120.50
    const StatusRow r = statusRows({l}).front();
    EXPECT_EQ(cellOf(r.cells, 8, kExecutedCell).text(), u("-120.50"));
    EXPECT_EQ(cellOf(r.cells, 8, kBalanceCell).text(), u("220.50"));
    EXPECT_EQ(cellOf(r.cells, 0, kExecutedCell).text(), u("-120.50"));
}

// A month's balance is cumulative: plan up to that month less execution up to it. With 100 planned
// and 30 spent it grows by 70 a month, from 70 in January to 840 in December, which is also the
// year's balance of 1200 - 360.
TEST(StatusMonthRule, BalancesAddTheCellsAsShown) {
    PlanLineFigures l = line("支出预算");
    for (int k = 0; k < 12; ++k) {
        l.planned[size_t(k)] = m("100");
        l.spent[size_t(k)] = m("30");
    }
    l.planned[0] = m("100.004");  // shows 100.00 and adds no more
    const StatusRow r = statusRows({l}).front();
    const QStringList balances = [&] {
        QStringList b;
        for (int k = 1; k <= 12; ++k)
            b << cellOf(r.cells, k, kBalanceCell).text();
        return b;
    }();
    EXPECT_EQ(balances, (QStringList{u("70.00"), u("140.00"), u("210.00"), u("280.00"), u("350.00"), u("420.00"),
                                     u("490.00"), u("560.00"), u("630.00"), u("700.00"), u("770.00"), u("840.00")}));
    EXPECT_EQ(cellOf(r.cells, 0, kPlanCell).text(), u("1200.00"));
    EXPECT_EQ(cellOf(r.cells, 0, kExecutedCell).text(), u("360.00"));
    EXPECT_EQ(cellOf(r.cells, 0, kBalanceCell).text(), u("840.00"));

    // An amount below half a cent is shown as 0.00 and must not surface in the year's balance
    // either.
    PlanLineFigures tiny = line("支出预算");
    tiny.planned[0] = m("0.004");
    const StatusRow t = statusRows({tiny}).front();
    EXPECT_EQ(cellOf(t.cells, 1, kPlanCell).text(), u("0.00"));
    EXPECT_EQ(cellOf(t.cells, 0, kBalanceCell).text(), u("0.00"));
}

// ---- formula and extraction lines ------------------------------------------

struct LineDef {
    // The cases fill these members by position or by designated name, so their order matters. The
    // pointers own nothing; computed() copies the texts into its rows.
    const char *plan = "0";      // every month
    const char *executed = "0";  // every month
    const char *formula = "";
    const char *extraction = "";
    // A percentage: 50 takes half of the extracted line's plan and execution.
    const char *share = "100";
    int seq = 0;                 // 0: position
};

std::vector<StatusRow> computed(const std::vector<LineDef> &defs) {
    std::vector<StatusRow> rows;
    int n = 0;
    for (const LineDef &s : defs) {
        StatusRow r;
        r.seq = s.seq ? s.seq : ++n;
        // An explicit number also moves the counter, so the next line without one continues from
        // it: lines given as none, 5, none become 1, 5, 6.
        if (s.seq)
            n = s.seq;
        r.formula = u(s.formula);
        r.extraction = u(s.extraction);
        r.share = m(s.share);
        for (int k = 1; k <= 12; ++k) {
            cellOf(r.cells, k, kPlanCell).value = m(s.plan);
            cellOf(r.cells, k, kExecutedCell).value = m(s.executed);
        }
        // Derives the running balances and the year's cells from the twelve months just set, which
        // an ordinary line needs because it has no formula to compute it.
        fillBalances(r.cells);
        rows.push_back(r);
    }
    // Runs once over the complete list, since a formula may name lines before or after its own.
    computeFormulaLines(rows);
    return rows;
}

struct FormulaCase {
    const char *what;
    std::vector<LineDef> lines;
    // Counts from 0, unlike the references in the formulas: row 4 is the line that R5E would name.
    size_t row;                        // which line to look at
    const char *plan, *executed;       // its January cells
    const char *yearBalance;
};

TEST(StatusFormulaLines, ComputeFromWhatTheNamedLinesShow) {
    const FormulaCase cases[] = {
        {"two levels of formula",
         {{"100", "30"}, {"50", "20"}, {.formula = "R1E+R2E"}, {.formula = "R3E*2"}, {.formula = "R4E-R1E"}},
         4, "200.00", "70.00", "1560.00"},
        {"extraction of an ordinary line", {{"1200.50", "30"}, {.extraction = "R1E", .share = "50"}}, 1, "600.25",
         "15.00", "7023.00"},
        {"extraction with formula: plan shared, execution by formula",
         {{"1000", "30"}, {"0", "7"}, {.formula = "R2E", .extraction = "R1E", .share = "10"}}, 2, "100.00", "7.00",
         "1116.00"},
        {"a reference to a line with both stands for what it shows",
         {{"1000", "30"}, {"0", "7"}, {.formula = "R2E", .extraction = "R1E", .share = "10"}, {.formula = "R3E*2"}}, 3,
         "200.00", "14.00", "2232.00"},
        {"empty share takes nothing", {{"1000", "30"}, {.extraction = "R1E", .share = "0"}}, 1, "0.00", "0.00", "0.00"},
        {"decimal arithmetic: 2.01 x 50 / 100", {{"2.01", "0"}, {.formula = "R1E*50/100"}}, 1, "1.01", "0.00",
         "12.12"},
        {"a sign before the first reference", {{"10", "1"}, {"20", "2"}, {.formula = "100*R1E+R2E"}}, 2, "1020.00",
         "102.00", "11016.00"},
        {"references count by 序 across a gap", {{"10", "1"}, {"20", "2", "", "", "100", 5}, {.formula = "R5E-R1E"}},
         2, "10.00", "1.00", "108.00"},
    };
    for (const FormulaCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = computed(c.lines);
        const StatusRow &r = rows[c.row];
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(cellOf(r.cells, 1, kPlanCell).text(), u(c.plan));
        EXPECT_EQ(cellOf(r.cells, 1, kExecutedCell).text(), u(c.executed));
        EXPECT_EQ(cellOf(r.cells, 0, kBalanceCell).text(), u(c.yearBalance));
    }
}

TEST(StatusFormulaLines, FailuresMarkTheirCellsAndSpareTheRest) {
    struct Case {
        const char *what;
        std::vector<LineDef> lines;
        // Positions from 0 of the lines expected to fail; the others must come out without an
        // error.
        std::vector<size_t> failing;
    };
    const Case cases[] = {
        {"a line that does not exist", {{"1", "1"}, {.formula = "R99E"}}, {1}},
        {"a gap in the numbers", {{"1", "1"}, {"1", "1", "", "", "100", 3}, {.formula = "R2E"}}, {2}},
        {"RE names no line", {{"1", "1"}, {.formula = "R1E+RE"}}, {1}},
        {"a malformed text", {{"1", "1"}, {.formula = "R1E+*2"}}, {1}},
        {"a three-line cycle with a reader", {{"1", "1"}, {.formula = "R3E"}, {.formula = "R4E"}, {.formula = "R2E"},
                                              {.formula = "R2E+1"}, {.formula = "R1E*3"}},
         {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = computed(c.lines);
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool fails = std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end();
            EXPECT_EQ(!rows[i].error.isEmpty(), fails) << "line " << i + 1 << " " << rows[i].error.toStdString();
            // June's plan stands for the months and the year's balance for the derived cells: a
            // failing line shows the mark in both, a good line in neither.
            EXPECT_EQ(cellOf(rows[i].cells, 6, kPlanCell).text() == script::kFormulaErrorMark, fails);
            EXPECT_EQ(cellOf(rows[i].cells, 0, kBalanceCell).text() == script::kFormulaErrorMark, fails);
        }
    }
    const auto loop = computed({{"1", "1"}, {.formula = "R3E"}, {.formula = "R4E"}, {.formula = "R2E"}});
    EXPECT_TRUE(loop[1].error.contains(u("循环"))) << loop[1].error.toStdString();
}

TEST(StatusFormulaLines, DivisionByZeroInMarchFailsThatCellLaterBalancesAndTheYear) {
    std::vector<LineDef> defs = {{"1", "1"}, {.formula = "100/R1E"}};
    auto rows = computed(defs);
    // Make March's execution of line 1 zero and compute again.
    cellOf(rows[0].cells, 3, kExecutedCell).value = Money();
    // Empties the results of the first pass, so that what is checked below can only come from the
    // second.
    rows[1].cells = {};
    computeFormulaLines(rows);
    const StatusRow &r = rows[1];
    EXPECT_EQ(cellOf(r.cells, 2, kExecutedCell).text(), u("100.00"));
    EXPECT_EQ(cellOf(r.cells, 2, kBalanceCell).text(), u("0.00"));
    EXPECT_EQ(cellOf(r.cells, 3, kExecutedCell).text(), script::kFormulaErrorMark);
    EXPECT_EQ(cellOf(r.cells, 3, kPlanCell).text(), u("100.00"));
    EXPECT_EQ(cellOf(r.cells, 4, kExecutedCell).text(), u("100.00"));
    // Balances run on from month to month, so the failed March cell spoils those after it, even
    // though April's own execution is fine. February's, 200 - 200, came before and stands.
    for (int k : {3, 4, 12})
        EXPECT_EQ(cellOf(r.cells, k, kBalanceCell).text(), script::kFormulaErrorMark) << k;
    EXPECT_EQ(cellOf(r.cells, 0, kPlanCell).text(), u("1200.00"));
    EXPECT_EQ(cellOf(r.cells, 0, kExecutedCell).text(), script::kFormulaErrorMark);
    EXPECT_TRUE(r.error.contains(u("除数为零"))) << r.error.toStdString();
}

TEST(StatusFormulaLines, LongChainsAndHugeTextsEndAtOnce) {
    std::vector<LineDef> chain = {{"1", "1"}};
    // Keeps the formula bytes alive until computed() has copied them, as a LineDef holds only a
    // pointer.
    std::vector<QByteArray> formulas;
    for (int n = 2; n <= 41; ++n)
        formulas.push_back(QStringLiteral("R%1E+R%1E").arg(n - 1).toUtf8());
    for (const QByteArray &f : formulas)
        chain.push_back({.formula = f.constData()});
    const QByteArray huge = QByteArray("R1E") + QByteArray("+R1E").repeated(25000);
    chain.push_back({.formula = huge.constData()});
    // The counter keeps running across calls, so the test compares the difference and not the
    // value itself.
    const std::uint64_t before = script::formulaStepsEvaluated();
    const auto rows = computed(chain);
    // Each of the 40 formulas of three steps once per month of plan and
    // execution, the huge text not at all: nothing is expanded.
    EXPECT_EQ(script::formulaStepsEvaluated() - before, 40u * 3 * 12 * 2);
    EXPECT_EQ(cellOf(rows[40].cells, 1, kPlanCell).text(), u("1099511627776.00"));
    EXPECT_EQ(cellOf(rows[41].cells, 1, kPlanCell).text(), script::kFormulaErrorMark);
}

// A plan whose numbers were entered twice over: the second line of each
// number is computed as well, in one pass with the rest.
TEST(StatusFormulaLines, LinesSharingANumberAreComputedInOnePass) {
    std::vector<LineDef> defs;
    for (int n = 1; n <= 3000; ++n)
        defs.push_back({"2", "1", "", "", "100", n});
    for (int n = 1; n <= 3000; ++n)
        defs.push_back({.formula = "R1E+R3000E", .seq = n});
    const std::uint64_t before = script::formulaStepsEvaluated();
    const auto rows = computed(defs);
    EXPECT_EQ(script::formulaStepsEvaluated() - before, 3000u * 3 * 12 * 2);  // each formula once a month and kind
    // A reference to a shared number takes the first line that has it: 2 + 2 = 4. Had it taken the
    // second, the formula lines numbered 1 and 3000 would refer to themselves.
    EXPECT_EQ(cellOf(rows.back().cells, 1, kPlanCell).text(), u("4.00"));
    EXPECT_EQ(cellOf(rows.back().cells, 0, kExecutedCell).text(), u("24.00"));
}

// ---- chart -------------------------------------------------------------------

StatusCells cellsOf(const char *plan, const char *executed, const char *yearPlan) {
    StatusCells cells{};
    for (int k = 1; k <= 12; ++k) {
        cellOf(cells, k, kPlanCell).value = m(plan);
        cellOf(cells, k, kExecutedCell).value = m(executed);
    }
    fillBalances(cells);
    // Has to follow fillBalances, which would otherwise overwrite the year's plan with the sum of
    // the months. The year's balance is left as it was.
    if (yearPlan)
        cellOf(cells, 0, kPlanCell).value = m(yearPlan);
    return cells;
}

// Column 0 is the year and 1 to 12 are the months, all on one scale. Labels are in units of
// 10,000, so 2,130,000 reads 213.00, and the rate is execution over plan: 50,000 of 100,000 is
// 50%.
TEST(StatusChart, BarsScaleOnTheLargestFigure) {
    const auto c = chartColumns(cellsOf("100000", "50000", "2130000"));
    EXPECT_EQ(c[0].planHeight, 2130);
    EXPECT_EQ(c[0].planLabel, u("213.00"));
    EXPECT_EQ(c[0].executedHeight, 600);  // 600,000 of 2,130,000
    EXPECT_EQ(c[1].planHeight, 100);
    EXPECT_EQ(c[1].executedLabel, u("5.00"));
    EXPECT_EQ(c[1].rate, u("50.0%"));
    EXPECT_EQ(c[1].rateTip, u("50.0000%"));

    // With all figures zero there is no largest one to scale by and no plan to divide by; bars
    // stay at 0 and the rate is a dash.
    const auto zero = chartColumns(cellsOf("0", "0", nullptr));
    for (const ChartColumn &col : zero) {
        EXPECT_EQ(col.planHeight, 0);
        EXPECT_EQ(col.executedHeight, 0);
        EXPECT_EQ(col.planLabel, u("0.00"));
        EXPECT_EQ(col.rate, u("-"));
    }

    const auto negative = chartColumns(cellsOf("0", "-300", nullptr));
    EXPECT_EQ(negative[0].executedHeight, -kChartFullHeight);  // the year's -3600 is the largest
    // One month is -300 of -3600, a twelfth of the full height: 2130 / 12 = 177.5, rounded away
    // from zero. The scale goes by size regardless of sign, and the bar keeps the minus.
    EXPECT_EQ(negative[3].executedHeight, -178);
    EXPECT_EQ(negative[3].rate, u("-"));
    EXPECT_EQ(negative[3].executedLabel, u("-0.03"));
}

}  // namespace
