// The budget execution report's figures without a database: the three line
// calculators, a row's differences and rates, and extraction and formula
// rows over the seven amount columns.
#include "budget/BudgetReportCalc.h"
#include "platform/script/FormulaRows.h"

#include <gtest/gtest.h>

using namespace budget;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }
// The parse result is dereferenced unchecked, so the text must be a valid amount. This is why
// months() handles "" itself.
Money m(const char *t) { return *Money::parse(s(t)); }

// Twelve amounts from a short list, the rest 0; "" counts as NULL (0).
MonthAmounts months(std::initializer_list<const char *> first) {
    // Starts with twelve zeros and fills from January: {"100", "", "50"} gives 100, 0, 50 and nine
    // zeros. The index is not checked, so the list may hold twelve entries at most.
    MonthAmounts out{};
    int i = 0;
    for (const char *v : first)
        out[size_t(i++)] = *v ? m(v) : Money();
    return out;
}

// Lists the cells in the order of CalcCase::cells. The annual budget is a plain amount; the other
// four are optional, and "-" keeps a cell that was not written apart from one that holds 0.00.
QStringList texts(const CalculatorCells &c) {
    const auto t = [](const std::optional<Money> &v) { return v ? v->toPlain() : s("-"); };
    return {c.annual.toPlain(), t(c.cumBudget), t(c.monthBudget), t(c.cumActual), t(c.monthActual)};
}

// The calculator is chosen by the source inside `line`, and `month` is the month the report is run
// for.
struct CalcCase {
    const char *what;
    const char *source;
    PlanLineFigures line;
    int month;
    QStringList cells;  // 年度预算, 累计预算, 月度预算, 累计金额, 月度金额; "-" not written
};

// The five month lists have the same type, so the compiler does not notice two of them swapped:
// planned, adjusted, spent, income, personnel.
PlanLineFigures line(const char *source, MonthAmounts planned, MonthAmounts adjusted, MonthAmounts spent,
                     MonthAmounts income, MonthAmounts personnel) {
    PlanLineFigures l;
    l.source = s(source);
    l.planned = planned;
    l.adjusted = adjusted;
    l.spent = spent;
    l.income = income;
    l.personnel = personnel;
    return l;
}

TEST(BudgetReportCalculators, FillTheFiveCellsByTheLinesSource) {
    const MonthAmounts none{};
    const MonthAmounts thousandEach = months({"1000", "1000", "1000", "1000", "1000", "1000", "1000", "1000", "1000",
                                              "1000", "1000", "1000"});
    // Income lowers the actual of an expense line. At month 3 the budget is 100 + 50 + 10 = 160
    // and the actual 20 + 30 + 40 - 5 = 85.
    const PlanLineFigures expense3 =
        line("支出预算", months({"100", "", "50"}), months({"0", "0", "10"}), months({"20", "30", "40"}),
             months({"0", "5"}), none);
    // An income line turns the actual round: income less spending and personnel cost, at month 3
    // 700 - 230 - 150 = 320. The adjustments sum to -30, so the annual budget is 1400 - 30 = 1370.
    const PlanLineFigures income3 =
        line("收入预算", months({"100", "", "300", "", "", "", "", "", "", "", "", "1000"}), months({"0", "20", "-50"}),
             months({"120", "30", "80"}), months({"500", "0", "200"}), months({"50", "50", "50"}));
    // Income on an on-behalf line raises the budget, not the actual. The 500 of March gives 1500
    // for that month and 12500 for the year; a run for month 2 already shows it in the annual
    // figure, but not in the cumulative 2000.
    const PlanLineFigures collected = line("代收代付", thousandEach, none, none, months({"", "", "500"}), none);
    // Personnel cost adds to negative spending: -500 + 200 = -300. February has no movement, so
    // only the cumulative cell keeps the -300.
    const PlanLineFigures costReduced = line("代收代付", none, none, months({"-500"}), none, months({"200"}));
    // At month 2 the budget is 2000 - 200 = 1800, and income of 70 with nothing spent makes the
    // actual -70.
    const PlanLineFigures reduced =
        line("支出预算", thousandEach, months({"-100", "-100"}), none, months({"", "70"}), none);
    // Months 1 and 12 cover the ends of the range. Outside it, at 0 and 13, the four
    // month-dependent cells stay unwritten while the annual budget is still computed.
    const CalcCase cases[] = {
        {"expense, month 3", "", expense3, 3, {s("160.00"), s("160.00"), s("60.00"), s("85.00"), s("40.00")}},
        {"expense, month 1", "", expense3, 1, {s("160.00"), s("100.00"), s("100.00"), s("20.00"), s("20.00")}},
        {"expense, month 12", "", expense3, 12, {s("160.00"), s("160.00"), s("0.00"), s("85.00"), s("0.00")}},
        {"income, month 3", "", income3, 3, {s("1370.00"), s("370.00"), s("250.00"), s("320.00"), s("70.00")}},
        {"on behalf, month 3", "", collected, 3, {s("12500.00"), s("3500.00"), s("1500.00"), s("0.00"), s("0.00")}},
        {"on behalf, month 2", "", collected, 2, {s("12500.00"), s("2000.00"), s("1000.00"), s("0.00"), s("0.00")}},
        {"January keeps its sign", "", costReduced, 1, {s("0.00"), s("0.00"), s("0.00"), s("-300.00"), s("-300.00")}},
        {"February after it", "", costReduced, 2, {s("0.00"), s("0.00"), s("0.00"), s("-300.00"), s("0.00")}},
        {"negative adjustments, income above expense", "", reduced, 2,
         {s("11800.00"), s("1800.00"), s("900.00"), s("-70.00"), s("-70.00")}},
        {"all NULL", "", line("收入预算", none, none, none, none, none), 5,
         {s("0.00"), s("0.00"), s("0.00"), s("0.00"), s("0.00")}},
        {"month 0 writes the annual only", "", expense3, 0, {s("160.00"), s("-"), s("-"), s("-"), s("-")}},
        {"month 13 writes the annual only", "", income3, 13, {s("1370.00"), s("-"), s("-"), s("-"), s("-")}},
    };
    for (const CalcCase &c : cases) {
        SCOPED_TRACE(c.what);
        const LineCalculator calc = calculatorOf(c.line.source);
        // Stops the test before a null calculator is called.
        ASSERT_NE(calc, nullptr);
        EXPECT_EQ(texts(calc(c.line, c.month)), c.cells);
    }
    // An unknown or empty source has no calculator, so a caller has to check for null before
    // calling the result.
    EXPECT_EQ(calculatorOf(s("其他")), nullptr);
    EXPECT_EQ(calculatorOf(QString()), nullptr);
}

TEST(BudgetReportCalculators, SumExactlyAndRoundOnlyTheCell) {
    // Three thirds of a cent add up before the cell rounds them.
    PlanLineFigures l = line("支出预算", months({"0.0033", "0.0033", "0.0034"}), {}, {}, {}, {});
    // Index 1 is the cumulative budget: 0.0033 + 0.0033 + 0.0034 = 0.0100. Rounding each month
    // first would give 0.00.
    EXPECT_EQ(texts(支出预算列表(l, 3))[1], s("0.01"));
    EXPECT_EQ(texts(支出预算列表(l, 1))[1], s("0.00"));
}

// A line of an expense plan, the run's example: month 2 with 1200.00 /
// 600.00 / 100.00 budget and 450.00 / 80.00 actual.
PlanLineFigures exampleLine() {
    // The 600 of March counts in the annual 1200.00 only; up to month 2 the budget is 500 + 100
    // and the actual 370 + 80.
    PlanLineFigures l = line("支出预算", months({"500", "100", "600"}), {}, months({"370", "80"}), {}, {});
    l.seq = 1;
    l.subject = s("520101");
    // The blanks on both sides check that the name is trimmed before it is indented: the row shows
    // two leading blanks and none behind.
    l.subjectName = s(" 办公费 ");
    return l;
}

// Puts the seven amounts first and both rates last. The window's grid orders them differently,
// with each rate next to its difference.
QStringList shown(const ReportRow &r) {
    QStringList out;
    for (const ReportCell &c : r.amounts)
        out << c.text();
    return out << r.cumRate << r.monthRate;
}

TEST(BudgetReportRows, DifferencesAndRatesFollowTheCalculatorsCells) {
    PlanLineFigures zeroBudget = line("支出预算", {}, {}, months({"300"}), {}, {});
    PlanLineFigures other = exampleLine();
    other.source = s("其他");
    const std::vector<ReportRow> rows = reportRows({exampleLine(), zeroBudget, other}, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, s("  办公费"));
    // Differences are budget less actual, 600 - 450 = 150 and 100 - 80 = 20; rates are actual over
    // budget, 450 / 600 = 75.00% and 80 / 100 = 80.00%.
    EXPECT_EQ(shown(rows[0]), QStringList({s("1200.00"), s("600.00"), s("100.00"), s("450.00"), s("150.00"),
                                           s("80.00"), s("20.00"), s("75.00%"), s("80.00%")}));
    // Without a budget the rate is 0.00% rather than a division by zero, while the difference
    // still shows the overspent 300.
    EXPECT_EQ(shown(rows[1]), QStringList({s("0.00"), s("0.00"), s("0.00"), s("300.00"), s("-300.00"), s("0.00"),
                                           s("0.00"), s("0.00%"), s("0.00%")}));
    // A source without a calculator leaves its five cells blank, yet both differences and rates
    // are filled, with blanks counting as 0.
    EXPECT_EQ(shown(rows[2]), QStringList({"", "", "", "", s("0.00"), "", s("0.00"), s("0.00%"), s("0.00%")}));
    EXPECT_EQ(rows[2].share, s("0"));
    EXPECT_TRUE(reportRows({}, 2).empty());
    // 1 / 250 is 0.4 %, shown with two decimals; a negative actual keeps its sign.
    EXPECT_EQ(reportRateText(m("1"), m("250")), s("0.40%"));
    EXPECT_EQ(reportRateText(m("-1"), m("250")), s("-0.40%"));
}

// Rows with one value in every amount column, for the formula table.
struct LineDef {
    // The number that references such as R2E look for, independent of the row's position in the
    // list.
    int seq;
    const char *value = "0";
    const char *formula = "";
    const char *extraction = "";
    const char *share = "0";
};

// Builds the rows directly, without the line calculators, so the formula tests depend on
// resolveReportRows() alone. The rows keep the order of the definitions.
std::vector<ReportRow> rowsOf(const std::vector<LineDef> &defs) {
    std::vector<ReportRow> rows;
    for (const LineDef &sp : defs) {
        ReportRow r;
        r.seq = sp.seq;
        r.subject = s("S") + QString::number(sp.seq);
        r.formula = s(sp.formula);
        r.extraction = s(sp.extraction);
        r.share = s(sp.share);
        // With the same value in every column, one expected text serves for all seven.
        for (ReportCell &c : r.amounts)
            c.value = m(sp.value);
        rows.push_back(r);
    }
    return rows;
}

struct FormulaCase {
    const char *what;
    std::vector<LineDef> rows;
    size_t row;          // the row looked at, from 0
    const char *expect;  // every amount column
};

TEST(BudgetReportFormulas, ExtractionAndFormulaRowsTakeTheirFinalValues) {
    const FormulaCase cases[] = {
        {"formula over a formula line", {{1, "40"}, {2}, {3, "100"}, {4, "0", "R1E*2"}, {5, "0", "R3E+R4E"}}, 4,
         "180.00"},
        {"nested formula lines", {{1, "7"}, {2, "0", "R1E"}, {3, "0", "R2E"}, {4, "0", "(R3E)"}}, 3, "7.00"},
        {"a reference twice", {{1}, {2, "2.50"}, {3, "0", "R2E+R2E"}}, 2, "5.00"},
        {"no references", {{1, "0", "1000/12"}}, 0, "83.33"},
        {"minus a negative line", {{1, "100"}, {2, "-50"}, {3, "0", "R1E-R2E"}}, 2, "150.00"},
        {"RE and R0E count 0", {{1, "9"}, {2, "0", "RE+R0E+R00E+5"}}, 1, "5.00"},
        {"extraction share", {{1}, {2, "1000"}, {3, "0", "", "R2E", "10"}}, 2, "100.00"},
        {"extraction of a negative amount", {{1, "-30"}, {2, "0", "", "R1E", "10"}}, 1, "-3.00"},
        {"extraction with no share", {{1, "500"}, {2, "77", "", "R1E", "0"}}, 1, "0.00"},
        {"extraction of a formula line", {{1, "100"}, {2, "0", "R1E*2"}, {3, "0", "", "R2E", "50"}}, 2, "100.00"},
        {"extraction of a later extraction line",
         {{1, "1000"}, {2, "0", "", "R3E", "10"}, {3, "0", "", "R1E", "50"}}, 1, "50.00"},
        {"formula wins over extraction", {{1, "100"}, {2, "0", "R1E+1", "R1E", "10"}, {3, "0", "R2E*2"}}, 2,
         "202.00"},
        {"formula over an extraction line", {{1, "1000"}, {2, "0", "", "R1E", "10"}, {3, "0", "R2E+1"}}, 2,
         "101.00"},
        {"references by 序, not position", {{2, "5"}, {5, "7"}, {9, "0", "R5E-R2E"}}, 2, "2.00"},
        {"R0E extraction counts 0", {{1, "10"}, {2, "44", "", "R0E", "50"}}, 1, "0.00"},
        // A formula reads an extraction line at the cents the line shows:
        // 10 % of 1234.56 shows 123.46, twice that is 246.92.
        {"twice an extraction line", {{1, "1234.56"}, {2, "0", "", "R1E", "10"}, {3, "0", "R2E*2"}}, 2, "246.92"},
        {"an extraction line thrice",
         {{1, "1234.56"}, {2, "0", "", "R1E", "10"}, {4, "0", "R2E+R2E+R2E"}}, 2, "370.38"},
        {"an extraction of an extraction line",
         {{1, "1234.56"}, {2, "0", "", "R1E", "10"}, {3, "0", "", "R2E", "300"}}, 2, "370.38"},
        {"an extraction of a formula line at its cents",
         {{1, "0.05"}, {2, "0", "R1E/3"}, {3, "0", "", "R2E", "300"}}, 2, "0.06"},
    };
    for (const FormulaCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ReportRow> rows = rowsOf(c.rows);
        // Works in place: the amounts of formula and extraction rows are overwritten with their
        // results.
        resolveReportRows(rows);
        for (const ReportCell &cell : rows[c.row].amounts)
            EXPECT_EQ(cell.text(), s(c.expect));
        EXPECT_TRUE(rows[c.row].errorDescription.isEmpty()) << rows[c.row].errorDescription.toStdString();
    }
}

TEST(BudgetReportFormulas, FaultsMarkTheirCellsAndTheRestIsComputed) {
    struct Fault {
        const char *what;
        std::vector<LineDef> rows;
        size_t row;
    };
    const Fault faults[] = {
        {"division by zero", {{1, "1"}, {2, "0"}, {3, "0", "R1E/R2E"}}, 2},
        {"beyond the last line", {{1, "1"}, {2, "0", "R9E+1"}}, 1},
        {"malformed reference", {{1, "1"}, {2, "0", "R1+2"}}, 1},
        {"cycle", {{1, "1"}, {2, "0", "R3E+1"}, {3, "0", "R2E+1"}}, 1},
        {"extraction beyond the last line", {{1, "1"}, {2, "0", "", "R7E", "10"}}, 1},
        {"a number no line carries", {{1, "1"}, {3, "2"}, {4, "0", "R2E+1"}}, 2},
        {"beyond the last number, past a repeated one", {{1, "1"}, {1, "2"}, {2, "0", "R3E"}}, 2},
    };
    for (const Fault &f : faults) {
        SCOPED_TRACE(f.what);
        std::vector<ReportRow> rows = rowsOf(f.rows);
        rows.front().formula.clear();
        resolveReportRows(rows);
        for (const ReportCell &cell : rows[f.row].amounts)
            EXPECT_EQ(cell.text(), script::kFormulaErrorMark);
        EXPECT_FALSE(rows[f.row].errorDescription.isEmpty());
        // The first row is worth 1 in each case and must survive the fault in another row.
        EXPECT_EQ(rows[0].amounts[0].text(), s("1.00"));
    }
    // The rates of a row in error carry the mark too.
    std::vector<PlanLineFigures> lines(2);
    // The first line has no amounts, so R1E/R1E divides zero by zero in the second. The mark must
    // then reach the rates too, while the first line keeps its ordinary 0.00%.
    lines[0].seq = 1;
    lines[0].source = s("支出预算");
    lines[1].seq = 2;
    lines[1].formula = s("R1E/R1E");
    const std::vector<ReportRow> rows = reportRows(lines, 4);
    EXPECT_EQ(rows[1].cumRate, script::kFormulaErrorMark);
    EXPECT_EQ(rows[1].monthRate, script::kFormulaErrorMark);
    EXPECT_EQ(rows[0].cumRate, s("0.00%"));
}

TEST(BudgetReportFormulas, LongAndDeepFormulasStayBounded) {
    // A 4,000-character formula, 2,000 nested parentheses, and a chain of
    // lines each doubling the one before, which a textual expansion would
    // blow up.
    QString longFormula = s("R1E");
    // Starting from 3 characters and adding 4 at a time, the text ends at 3999 characters with
    // 1000 references.
    while (longFormula.size() + 4 <= 4000)
        longFormula += s("+R1E");
    QString deep = QString(2000, QLatin1Char('(')) + s("R1E") + QString(2000, QLatin1Char(')'));
    std::vector<LineDef> defs{{1, "1"}};
    // LineDef holds bare pointers, so these byte arrays own the formula texts and must live until
    // rowsOf() has copied them.
    std::vector<QByteArray> chain;
    for (int k = 2; k <= 31; ++k)
        chain.push_back(QStringLiteral("R%1E+R%1E").arg(k - 1).toUtf8());
    for (int k = 2; k <= 31; ++k)
        defs.push_back({k, "0", chain[size_t(k - 2)].constData()});
    std::vector<ReportRow> rows = rowsOf(defs);
    // Named variables for the same reason: the pointers handed to rowsOf() need the bytes to stay
    // alive.
    const QByteArray longText = longFormula.toUtf8(), deepText = deep.toUtf8();
    rows.push_back(rowsOf({{32, "0", longText.constData()}}).front());
    rows.push_back(rowsOf({{33, "0", deepText.constData()}}).front());
    resolveReportRows(rows);
    EXPECT_EQ(rows[30].amounts[0].text(), s("1073741824.00"));
    // Each reference takes four characters including its plus sign, except the first, which has
    // none; adding 1 makes up for that: (3999 + 1) / 4 = 1000.
    EXPECT_EQ(rows[31].amounts[0].text(), QString::number((longFormula.size() + 1) / 4) + s(".00"));
    // Nesting this deep is either computed or refused with a message, never
    // a crash.
    EXPECT_TRUE(rows[32].amounts[0].text() == s("1.00") || !rows[32].errorDescription.isEmpty());
}

}  // namespace
