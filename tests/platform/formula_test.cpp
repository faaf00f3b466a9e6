// The row formula language: what parses and what it computes, the save
// check of a row's formula, the expansion of a formula into rows without
// formula, and a whole list of rows computed column by column.
#include "platform/script/Formula.h"
#include "platform/script/FormulaRows.h"

#include <gtest/gtest.h>

namespace {

using script::FormulaFault;

// Decodes as UTF-8 because expected messages and marks contain Chinese text.
QString s(const char *text) { return QString::fromUtf8(text); }

// Dereferences without a check, so the text must be a valid decimal.
script::Rational shareOf(const QString &text) { return *script::rationalOfDecimal(text); }

// Rows 1..5 hold 10, 20, 30, 40, 50 wherever a formula reads them.
std::variant<script::Rational, script::FormulaError> valueOf(const QString &text) {
    // A refusal while compiling and one while computing come back in the same variant, so the
    // tables state just the fault and not the stage.
    auto compiled = script::compileFormula(text);
    if (auto *e = std::get_if<script::FormulaError>(&compiled))
        return *e;
    // The reader answers for any row number, so no row is missing here: R10E reads 100 although
    // the list in mind has five rows.
    return script::evaluateFormula(std::get<script::CompiledFormula>(compiled),
                                   [](int row) { return script::Rational(row * 10); });
}

// The fault is compared only when value is null, so accepted cases leave it at its default.
struct LanguageCase {
    const char *text;
    const char *value;  // nullptr: refused
    FormulaFault fault = FormulaFault::Syntax;
};

// The instantiated suite is named Table/Language, which keeps it apart from the plain Language
// tests further down.
class Language : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Language, ValueOrRefusal) {
    const LanguageCase &c = GetParam();
    const auto v = valueOf(s(c.text));
    if (c.value) {
        // Stops the test here on a refusal, since std::get on the wrong alternative below would
        // throw.
        ASSERT_TRUE(std::holds_alternative<script::Rational>(v))
            << c.text << ": " << std::get<script::FormulaError>(v).description.toStdString();
        // Compares the exact decimal text, not cents, so a value such as -2.5 is not padded to two
        // decimals.
        EXPECT_EQ(script::textOf(std::get<script::Rational>(v)), s(c.value)) << c.text;
    } else {
        ASSERT_TRUE(std::holds_alternative<script::FormulaError>(v)) << c.text << " was accepted";
        EXPECT_EQ(std::get<script::FormulaError>(v).fault, c.fault) << c.text;
        EXPECT_FALSE(std::get<script::FormulaError>(v).description.isEmpty());
    }
}

// Several cases settle the order of evaluation: 10-4-3 is 3 from the left but would be 9 from the
// right, and 100/10/5 is 2 rather than 50. In -+-2*3 the two minus signs cancel, giving 6. RE
// without a number counts as 0. A reference must be written exactly, so lower case, a leading zero
// or an inner blank is refused. R1E/(R2E-20) parses, and fails only once R2E turns out to be 20.
INSTANTIATE_TEST_SUITE_P(
    Table, Language,
    ::testing::Values(
        LanguageCase{"R1E+R2E", "30"}, LanguageCase{"(R3E-R4E)*0.25", "-2.5"}, LanguageCase{"2--3", "5"},
        LanguageCase{"R4E*-2", "-80"}, LanguageCase{"-R2E+R5E", "30"}, LanguageCase{".5", "0.5"},
        LanguageCase{"5.", "5"}, LanguageCase{"RE", "0"}, LanguageCase{"RE*3+1", "1"},
        LanguageCase{" R1E + 2 * ( R2E ) ", "50"}, LanguageCase{"2+3*4", "14"}, LanguageCase{"(2+3)*4", "20"},
        LanguageCase{"10-4-3", "3"}, LanguageCase{"100/10/5", "2"}, LanguageCase{"-+-2*3", "6"},
        LanguageCase{"0.1+0.2", "0.3"}, LanguageCase{"R10E/100", "1"},
        // refused
        LanguageCase{"1..2", nullptr}, LanguageCase{"(R1E+2", nullptr}, LanguageCase{"R1E+2)", nullptr},
        LanguageCase{"R1E+", nullptr}, LanguageCase{"R1E*", nullptr}, LanguageCase{"r1e+2", nullptr},
        LanguageCase{"R1e", nullptr}, LanguageCase{"R01E", nullptr}, LanguageCase{"R 1E", nullptr},
        LanguageCase{"2 3", nullptr}, LanguageCase{"", nullptr}, LanguageCase{"()", nullptr},
        LanguageCase{"R1ER2E", nullptr}, LanguageCase{".", nullptr}, LanguageCase{"1/0", nullptr, FormulaFault::DivisionByZero},
        LanguageCase{"R1E/(R2E-20)", nullptr, FormulaFault::DivisionByZero}));

TEST(Language, DeepAndLongTextsAreRefusedBeforeParsing) {
    // One level beyond the accepted nesting: 101 parentheses are refused and 100 still compute.
    const QString deep = QString(101, QLatin1Char('(')) + QStringLiteral("1") + QString(101, QLatin1Char(')'));
    const QString deepEnough = QString(100, QLatin1Char('(')) + QStringLiteral("1") + QString(100, QLatin1Char(')'));
    EXPECT_EQ(std::get<script::FormulaError>(valueOf(deep)).fault, FormulaFault::TooDeep);
    EXPECT_EQ(script::textOf(std::get<script::Rational>(valueOf(deepEnough))), QStringLiteral("1"));
    // An unbalanced text deeper than any stack would stand is refused as well.
    EXPECT_EQ(std::get<script::FormulaError>(valueOf(QString(100000, QLatin1Char('(')))).fault, FormulaFault::TooLong);

    // Grows two characters at a time, so the text ends at most two characters past the limit and
    // tests the refusal close to it.
    QString longText = QStringLiteral("1");
    while (longText.size() <= script::kFormulaMaxLength)
        longText += QStringLiteral("+1");
    EXPECT_EQ(std::get<script::FormulaError>(valueOf(longText)).fault, FormulaFault::TooLong);
    // A long run of signs costs no stack.
    EXPECT_EQ(script::textOf(std::get<script::Rational>(valueOf(QString(3998, QLatin1Char('-')) + QStringLiteral("7")))),
              QStringLiteral("7"));
}

// Only each row's final value is rounded, halves away from zero; the exact
// values flow between rows. Decimal fractions are exact: no division comes
// out a hair beside its value.
TEST(Language, ValuesAreExactAndRoundedOnceToTheCent) {
    // Many cases land exactly on half a cent: 0.0021/0.06 is 0.035 and shows 0.04, -1/8 is -0.125
    // and shows -0.13, and (1/3+1/6)*0.01 is 0.005 and shows 0.01. Binary floating point would
    // hold 2.675 slightly too low and show 2.67. 100/3*3 gives 100.00 because the third is not
    // rounded on the way.
    struct Case {
        const char *formula;
        const char *cents;
    } cases[] = {{"0.1+0.2", "0.30"},     {"100/3*3", "100.00"},    {"1/3", "0.33"},         {"2/3", "0.67"},
                 {"0.005", "0.01"},       {"-0.005", "-0.01"},      {"0.0049", "0.00"},      {"-1/8", "-0.13"},
                 {"0.0021/0.06", "0.04"}, {"-0.0021/0.06", "-0.04"}, {"2.675", "2.68"},      {"1.015*1", "1.02"},
                 {"0.35/0.7/100", "0.01"}, {"10/3*0.3", "1.00"},     {"(1/3+1/6)*0.01", "0.01"}};
    for (const Case &c : cases) {
        // One row with a formula, no extraction and a share of 100; it needs no figures because
        // the formula supplies the value.
        const auto rows = script::evaluateRows({{s(c.formula), {}, 100}}, {}, 1);
        ASSERT_TRUE(rows[0][0].ok()) << c.formula;
        EXPECT_EQ(rows[0][0].text(), s(c.cents)) << c.formula;
    }
}

// 0.21 / 0.07 − 3 is exactly zero: dividing by it is a division by zero,
// never a huge value from a remainder of the arithmetic.
TEST(Language, AnExactZeroDivisorIsMarked) {
    // Money units are ten-thousandths, so 2100 is 0.21 in row 1. Row 2 is then 0.21 / 0.07 - 3 =
    // 0, and row 3 divides row 2 by itself.
    const auto out = script::evaluateRows({{}, {s("R1E/0.07-3"), {}, 100}, {s("R2E/R2E*1000"), {}, 100}},
                                          {{Money::fromUnits(2100)}}, 1);
    // A tiny remainder would also show as 0.00, so row 3 is what tells the two apart: with a
    // remainder it would come out as 1000.00.
    EXPECT_EQ(out[1][0].text(), s("0.00"));
    ASSERT_FALSE(out[2][0].ok());
    EXPECT_EQ(out[2][0].error->fault, FormulaFault::DivisionByZero);
    EXPECT_EQ(out[2][0].text(), script::kFormulaErrorMark);
}

// A limit is met only where values really grow without bound: rows
// multiplied by rows down a chain, or a typed number beyond any amount. The
// message names the row, and the rows reading it cannot read it. Thirds upon
// thirds in one formula, or a constant of hundreds of digits, are no such
// case.
TEST(Language, OnlyValuesGrowingWithoutBoundAreRefusedNamingTheRow) {
    // Row 1 has no formula and takes its figure, 5000 units or 0.5. Squaring down the chain gives
    // 0.25 in row 2 and 0.0625 in row 3, so the value shrinks while its exact denominator doubles
    // in length.
    std::vector<script::ListRow> squares{{}};
    for (int k = 2; k <= 30; ++k)
        squares.push_back({s("R%1E*R%1E").arg(k - 1), {}, 100});
    const auto out = script::evaluateRows(squares, {{Money::fromUnits(5000)}}, 1);
    // Row k holds 2^-(2^(k-1)), whose denominator takes 2^(k-1) + 1 bits.
    int first = 2;
    // Works out the first refused row from the limit itself, so the test follows a changed limit.
    // With 1000 bits, for example, row 10 would need 513 and pass, row 11 would need 1025 and be
    // the first refused. The list must reach at least one row further, because the row after it is
    // read as well.
    while ((1ull << (first - 1)) + 1 <= script::kMaxOperandBits)
        ++first;
    // Asserts on every row before the limit, so a refusal that comes too early is caught and not
    // just one that comes too late.
    for (int k = 1; k < first; ++k)
        ASSERT_TRUE(out[std::size_t(k) - 1][0].ok()) << k << ": " << out[std::size_t(k) - 1][0].error->description.toStdString();
    const script::CellResult &refused = out[std::size_t(first) - 1][0];
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->fault, FormulaFault::TooManyDigits);
    EXPECT_EQ(refused.error->description, s("R%1E的值增长超出了可以计算的范围").arg(first));
    // Results are indexed from 0, so this is the row just after the refused one, which reads it.
    EXPECT_EQ(out[std::size_t(first)][0].error->description, s("引用的行R%1E无法计算").arg(first));

    // The denominator 3^700 takes more than 1000 bits, yet one long formula has to compute; the
    // tiny value shows as 0.00.
    QString thirds = s("1");
    for (int i = 0; i < 700; ++i)
        thirds += s("/3");
    // A 1 followed by 400 zeros parses as a number; it is refused for its size, not as a syntax
    // error.
    const QString huge = s("1") + QString(400, QLatin1Char('0'));
    // Row 3 would be 1 by algebra, but a row in error cannot be read, even where its value would
    // cancel out.
    const auto typed = script::evaluateRows({{thirds, {}, 100}, {huge, {}, 100}, {s("R2E/R2E"), {}, 100}}, {}, 1);
    EXPECT_EQ(typed[0][0].text(), s("0.00"));
    EXPECT_EQ(typed[1][0].error->fault, FormulaFault::Overflow);
    EXPECT_EQ(typed[1][0].error->description, s("R2E的值增长超出了可以计算的范围"));
    EXPECT_EQ(typed[2][0].error->fault, FormulaFault::FaultyReference);
    // Four hundred decimals times 0 must still come out as plain 0.
    EXPECT_EQ(script::textOf(std::get<script::Rational>(valueOf(s("0.") + QString(400, QLatin1Char('1')) + s("*0")))),
              s("0"));
    // The constant is 5 × 10^-401; times 4 it is 2 × 10^-400, which prints as 399 zeros and a 2
    // after the point. A digit lost on the way in or out would show.
    EXPECT_EQ(script::textOf(std::get<script::Rational>(valueOf(s("0.") + QString(400, QLatin1Char('0')) + s("5*4")))),
              s("0.") + QString(399, QLatin1Char('0')) + s("2"));
}

struct SaveCase {
    const char *what;
    const char *formula;
    int ownRow;
    // Empty means that the formula must be accepted.
    std::optional<FormulaFault> refused;
};

class SaveCheck : public ::testing::TestWithParam<SaveCase> {};

// Five rows: row 3 = R1E+R2E, row 4 = R3E*2, row 5 takes a share of row 4.
TEST_P(SaveCheck, RefusesWhatCannotBeComputed) {
    const SaveCase &c = GetParam();
    // Index 0 is row 1, so the two formulas sit at rows 3 and 4. Row 5 has no formula and reads
    // row 4 through its extraction.
    const std::vector<QString> formulas{{}, {}, s("R1E+R2E"), s("R3E*2"), {}};
    const std::vector<QString> extractions{{}, {}, {}, {}, s("R4E")};
    // The check receives texts and no figures, so R1E/R2E has to pass whatever row 2 may hold
    // later; a divisor is refused where its constants alone make it zero.
    const auto e = script::checkRowFormula(s(c.formula), c.ownRow, formulas, extractions);
    if (c.refused) {
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->fault, *c.refused) << c.what << ": " << e->description.toStdString();
    } else {
        EXPECT_FALSE(e.has_value()) << c.what << ": " << e->description.toStdString();
    }
}

// The loops run through the fixed rows: row 1 = R4E+1 goes 1→4→3→1, and row 2 = R5E goes
// 2→5→4→3→2, with the first step out of row 5 being its extraction. For row 4 the new text R1E
// replaces R3E*2, so the old formula must not count as a reference any more. RE counts as 0, which
// makes R1E/RE a division by zero at save time.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveCheck,
    ::testing::Values(SaveCase{"rows as divisor", "R1E/R2E", 3, {}}, SaveCase{"a row over 100", "R1E/100", 3, {}},
                      SaveCase{"a sum halved", "(R1E+R2E)/2", 4, {}},
                      SaveCase{"a zero constant divisor", "100/0", 3, FormulaFault::DivisionByZero},
                      SaveCase{"a divisor that comes to zero", "R1E/(2-2)", 3, FormulaFault::DivisionByZero},
                      SaveCase{"RE as divisor", "R1E/RE", 3, FormulaFault::DivisionByZero},
                      SaveCase{"its own row", "R1E+R3E", 3, FormulaFault::SelfReference},
                      SaveCase{"a row the list has not", "R6E", 3, FormulaFault::MissingRow},
                      SaveCase{"row 0", "R0E+1", 3, FormulaFault::MissingRow},
                      SaveCase{"a loop through a formula", "R4E+1", 1, FormulaFault::Loop},
                      SaveCase{"a loop through an extraction", "R5E", 2, FormulaFault::Loop},
                      SaveCase{"a row replacing its own formula", "R1E", 4, {}},
                      SaveCase{"grammar", "R1E+*2", 3, FormulaFault::Syntax}));

struct ExpansionCase {
    const char *what;
    // Position in the vector is the row number less one; an empty text marks a row at which
    // expansion stops.
    std::vector<const char *> formulas;  // row formulas, "" for none
    const char *formula;
    const char *expansion;  // nullptr: refused
    FormulaFault fault = FormulaFault::Loop;
};

// The expansion works on texts alone, so these cases carry no figures.
class Expansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(Expansion, NamesOnlyRowsWithoutFormula) {
    const ExpansionCase &c = GetParam();
    std::vector<QString> formulas;
    for (const char *f : c.formulas)
        formulas.push_back(s(f));
    // The formula to expand is passed by itself and need not belong to any row; the list only
    // supplies the rows it names.
    const auto out = script::计算公式解析(s(c.formula), formulas);
    if (c.expansion) {
        ASSERT_TRUE(std::holds_alternative<QString>(out)) << c.what;
        EXPECT_EQ(std::get<QString>(out), s(c.expansion)) << c.what;
    } else {
        ASSERT_TRUE(std::holds_alternative<script::FormulaError>(out)) << c.what << ": " << std::get<QString>(out).toStdString();
        EXPECT_EQ(std::get<script::FormulaError>(out).fault, c.fault) << c.what;
    }
}

// In the first case R4E becomes (R3E*2) and the R3E inside it (R1E+R2E), giving ((R1E+R2E)*2)-R1E.
// Each replaced reference gets its own parentheses, so -R2E+5 keeps its meaning as -(R1E*3)+5,
// while a row without formula stays bare. Text that is no reference is copied as it stands: r2e
// passes here although computing it would be refused. A reference that starts well but is
// malformed, such as R02E or R1 without its E, is still a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Table, Expansion,
    ::testing::Values(
        ExpansionCase{"the example", {"", "", "R1E+R2E", "R3E*2", "R4E-R1E"}, "R4E-R1E", "((R1E+R2E)*2)-R1E"},
        ExpansionCase{"a formula of rows without formula", {"", "", "R1E+R2E"}, "R1E+R2E", "R1E+R2E"},
        ExpansionCase{"no references", {""}, "100*2", "100*2"},
        ExpansionCase{"text before the first reference", {"", "R1E*3"}, "-R2E+5", "-(R1E*3)+5"},
        ExpansionCase{"R12E beside R1E",
                      {"R2E", "", "", "", "", "", "", "", "", "", "", "R3E+1"}, "R1E+R12E", "(R2E)+(R3E+1)"},
        ExpansionCase{"RE and lower case stay", {"", "R1E"}, "RE+r2e+R2E", "RE+r2e+(R1E)"},
        ExpansionCase{"a loop", {"R2E", "R3E", "R1E+1"}, "R1E", nullptr, FormulaFault::Loop},
        ExpansionCase{"a row naming itself", {"R1E"}, "R1E", nullptr, FormulaFault::Loop},
        ExpansionCase{"a missing row", {"", "R7E"}, "R2E", nullptr, FormulaFault::MissingRow},
        ExpansionCase{"an empty formula", {""}, "", ""},
        // The expansion reads references as the parser does.
        ExpansionCase{"a leading zero", {"", "R1E"}, "R02E+1", nullptr, FormulaFault::Syntax},
        ExpansionCase{"a reference left open", {"", "R1E"}, "R2E+R1", nullptr, FormulaFault::Syntax},
        ExpansionCase{"a number beyond any row", {"", "R1E"}, "R99999999999E", nullptr, FormulaFault::MissingRow}));

// Row k = R(k-1)E+R(k-1)E doubles with every row: refused once too long,
// without building the whole text.
TEST(Expansion, DoublingChainIsRefusedEarly) {
    // Row 1 has no formula, so row k expands to 2^(k-1) copies of R1E. Row 300 would need 2^299 of
    // them, which is why the length has to be checked during the expansion and not on the finished
    // text.
    std::vector<QString> formulas{QString()};
    for (int k = 2; k <= 300; ++k)
        formulas.push_back(QStringLiteral("R%1E+R%1E").arg(k - 1));
    const auto out = script::计算公式解析(formulas.back(), formulas);
    ASSERT_TRUE(std::holds_alternative<script::FormulaError>(out));
    EXPECT_EQ(std::get<script::FormulaError>(out).fault, FormulaFault::TooLong);
}

// Rows given as "formula|extraction|share", figures for two columns.
struct ListCase {
    // Names the case in failure messages.
    const char *what;
    // "||" is a row with neither formula nor extraction, which shows its own figure.
    std::vector<const char *> rows;
    std::vector<std::vector<int>> figures;                // yuan per row and column
    std::vector<std::vector<const char *>> expected;      // cell texts per row and column
};

// Each case is computed for two columns, so that an error in one can be seen to leave the other
// alone.
class ListOfRows : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListOfRows, EveryRowGetsItsValueOrItsError) {
    const ListCase &c = GetParam();
    std::vector<script::ListRow> rows;
    for (const char *r : c.rows) {
        // Empty parts are kept by the split, and value() returns an empty text for a part that is
        // not there, so a row may omit its tail.
        const QStringList parts = s(r).split(QLatin1Char('|'));
        rows.push_back({parts.value(0), parts.value(1),
                        parts.value(2).isEmpty() ? script::Rational(100) : shareOf(parts.value(2))});
    }
    std::vector<std::vector<Money>> figures;
    // There may be fewer lines of figures than rows; in the table the rows left without one have a
    // formula or an extraction.
    for (const auto &line : c.figures) {
        figures.emplace_back();
        for (int v : line)
            figures.back().push_back(Money::fromInt(v));
    }
    const auto out = script::evaluateRows(rows, figures, 2);
    // Must hold before the loops below index the expected texts by the result's size.
    ASSERT_EQ(out.size(), c.expected.size()) << c.what;
    for (std::size_t r = 0; r < out.size(); ++r)
        for (std::size_t col = 0; col < 2; ++col)
            EXPECT_EQ(out[r][col].text(), s(c.expected[r][col])) << c.what << " row " << r + 1 << " column " << col
                                                                 << (out[r][col].error ? " " + out[r][col].error->description.toStdString() : "");
}

// In the extraction case row 2 is half of 1201, 600.50, row 4 is 1201 + 600.50 = 1801.50, and row
// 3 takes 10 percent of that, 180.15, although row 4 stands below it. R1E/R2E is 100/4 = 25 in the
// first column and an error in the second, where row 2 is 0. Loop rows show the error even though
// they have figures, and row 5, which has no part in the loop, keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Table, ListOfRows,
    ::testing::Values(
        ListCase{"formulas over formulas, in any order",
                 {"R3E*2||", "||", "||", "R1E-R2E||"},
                 {{0, 0}, {5, 7}, {10, 20}, {0, 0}},
                 {{"20.00", "40.00"}, {"5.00", "7.00"}, {"10.00", "20.00"}, {"15.00", "33.00"}}},
        ListCase{"a division by zero in one column only",
                 {"||", "||", "R1E/R2E||", "R1E+1||"},
                 {{100, 100}, {4, 0}},
                 {{"100.00", "100.00"}, {"4.00", "0.00"}, {"25.00", "#错误"}, {"101.00", "101.00"}}},
        ListCase{"a row reading a row in error is in error",
                 {"||", "R1E/0||", "R2E+1||", "R1E*2||"},
                 {{3, 4}},
                 {{"3.00", "4.00"}, {"#错误", "#错误"}, {"#错误", "#错误"}, {"6.00", "8.00"}}},
        ListCase{"extraction rows take their share",
                 {"||", "|R1E|50", "|R4E|10", "R1E+R2E||", "|R9E|"},
                 {{1201, 3}},
                 {{"1201.00", "3.00"}, {"600.50", "1.50"}, {"180.15", "0.45"}, {"1801.50", "4.50"}, {"#错误", "#错误"}}},
        ListCase{"a row with formula and extraction is computed by its formula",
                 {"||", "R1E*2|R1E|50"},
                 {{10, 20}},
                 {{"10.00", "20.00"}, {"20.00", "40.00"}}},
        ListCase{"a loop of formula and extraction references, and a row reading it",
                 {"R2E||", "|R3E|", "R1E+1||", "R3E||", "||"},
                 {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {9, 8}},
                 {{"#错误", "#错误"}, {"#错误", "#错误"}, {"#错误", "#错误"}, {"#错误", "#错误"}, {"9.00", "8.00"}}},
        ListCase{"missing rows, bad texts, RE counts 0",
                 {"R0E||", "R3E||", "R1E+||", "|R1E+1|", "RE+2||", "|RE|"},
                 {},
                 {{"#错误", "#错误"}, {"#错误", "#错误"}, {"#错误", "#错误"}, {"#错误", "#错误"}, {"2.00", "2.00"}, {"0.00", "0.00"}}}));

TEST(ListOfRows, ErrorsSayWhy) {
    // Rows 1 and 2 name each other. Row 3 reads row 1 without being part of the loop, so its fault
    // is a faulty reference and not a loop.
    const auto out = script::evaluateRows(
        {{s("R2E"), {}, 100}, {s("R1E"), {}, 100}, {s("R1E"), {}, 100}, {s("1/RE"), {}, 100}, {s("R9E"), {}, 100}}, {}, 1);
    EXPECT_EQ(out[0][0].error->fault, FormulaFault::Loop);
    EXPECT_EQ(out[0][0].error->description, s("公式循环引用：R1E→R2E→R1E"));
    EXPECT_EQ(out[2][0].error->fault, FormulaFault::FaultyReference);
    // RE counts as 0 here, so 1/RE is a division by zero and not a complaint about the reference.
    EXPECT_EQ(out[3][0].error->fault, FormulaFault::DivisionByZero);
    EXPECT_EQ(out[4][0].error->description, s("公式引用的行R9E不存在"));
}

// Every row of a long loop is marked once the loop is found, and rows
// reading it are told which row they could not read; the message names the
// loop by its ends.
TEST(ListOfRows, ALongLoopIsFoundOnceForAllItsRows) {
    // Long enough that following the references by recursion, or searching again from every row,
    // would be costly.
    constexpr int kLoop = 2000;
    std::vector<script::ListRow> rows;
    // Row k reads row k + 1, and the remainder brings row 2000 back to row 1: 2000 % 2000 + 1 = 1.
    for (int k = 1; k <= kLoop; ++k)
        rows.push_back({s("R%1E+1").arg(k % kLoop + 1), {}, 100});
    rows.push_back({s("R7E*2"), {}, 100});
    // Takes half of row 2001, which itself could not read row 7, so the error has to travel on
    // through an extraction as well.
    rows.push_back({{}, s("R2001E"), 50});
    const auto out = script::evaluateRows(rows, {}, 2);
    // Looks at the second column, since a loop lies in the references and must mark every column.
    for (int k = 0; k < kLoop; ++k)
        ASSERT_EQ(out[std::size_t(k)][1].error->fault, FormulaFault::Loop) << k + 1;
    // The message lists the first seven rows, then the last one and the return to the start, with
    // the count in place of the rows left out.
    EXPECT_EQ(out[0][0].error->description,
              s("公式循环引用：R1E→R2E→R3E→R4E→R5E→R6E→R7E→…→R2000E→R1E（共2000行）"));
    EXPECT_EQ(out[kLoop][0].error->description, s("引用的行R7E无法计算"));
    EXPECT_EQ(out[kLoop + 1][0].error->fault, FormulaFault::FaultyReference);
}

TEST(ListOfRows, ValuesBeyondAnAmountAreAnOverflow) {
    // The first product is about 10^28 and the third is 10^30, both far beyond what an amount
    // holds. Row 2 would be 0 by algebra but reads a row in error, so it is in error too.
    const auto out = script::evaluateRows({{s("99999999999999*99999999999999"), {}, 100}, {s("R1E-R1E"), {}, 100},
                                           {s("1000000000000000*1000000000000000"), {}, 100}},
                                          {}, 1);
    EXPECT_EQ(out[0][0].error->fault, FormulaFault::Overflow);
    EXPECT_EQ(out[1][0].error->fault, FormulaFault::FaultyReference);
    EXPECT_EQ(out[2][0].error->fault, FormulaFault::Overflow);
}

// Lines named by their number: (number, "formula|extraction|share", yuan)
// computed for one column under the given rules.
struct Numbered {
    // The number references go by; it may repeat, leave gaps or be 0 for a line without number.
    int seq;
    QString text;
    int figure = 0;
};

// Results come back in the order of the definitions, whatever the numbers are, so expected texts
// are listed by position.
std::vector<std::vector<script::CellResult>> numbered(const std::vector<Numbered> &defs, script::NumberRules rules) {
    std::vector<script::NumberedLine> lines;
    for (const Numbered &d : defs) {
        const QStringList parts = d.text.split(QLatin1Char('|'));
        const script::Rational share =
            parts.value(2).isEmpty() ? script::Rational(100) : shareOf(parts.value(2));
        // The single figure makes one column, matching the column count passed below.
        lines.push_back({d.seq, {parts.value(0), parts.value(1), share}, {Money::fromInt(d.figure)}});
    }
    return script::evaluateNumberedLines(std::move(lines), 1, rules);
}

// Takes column 0 alone, the one column that numbered() computes; at() throws if a line came back
// without it.
QStringList texts(const std::vector<std::vector<script::CellResult>> &out) {
    QStringList t;
    for (const auto &line : out)
        t << line.at(0).text();
    return t;
}

TEST(NumberedLines, ReferencesNameTheLineCarryingTheNumber) {
    // The cap depends on how many lines there are, so the 4 has to change together with the line
    // count of the cap case below.
    const int cap = script::highestPlacedNumber(4);  // the lines of that case
    // With default rules a gap and a zero reference are both errors; each of the other two relaxes
    // exactly one of them. This differs from evaluateRows, where RE counts as 0.
    const script::NumberRules strict, gapsZero{.gapReadsZero = true}, zeroZero{.zeroReadsZero = true};
    struct Case {
        const char *what;
        std::vector<Numbered> lines;
        script::NumberRules rules;
        QStringList expected;
    };
    // In the first case the line numbered 3 stands first and computes 10 * 100 + 20 = 1020; read
    // by position, R1E would be that line itself. In the second, R1E means the first line numbered
    // 1, so R1E+100 is 5 + 100 = 105, and the line without number reads R2E = 10 and gives 30. A
    // gap reads 0 only below the highest number present: R2E between 1 and 3 does, R3E above 2
    // does not.
    const Case cases[] = {
        {"numbers, not positions", {{3, s("R1E*100+R2E")}, {2, {}, 20}, {1, {}, 10}}, strict,
         {s("1020.00"), s("20.00"), s("10.00")}},
        // The second line numbered 1 and the line without number are
        // computed, but R4E names no line although four lines precede.
        {"a repeated and a missing number: computed, never named",
         {{1, {}, 5}, {1, s("R1E+100")}, {0, s("R2E*3")}, {2, s("R1E*2")}, {3, s("R4E")}}, strict,
         {s("5.00"), s("105.00"), s("30.00"), s("10.00"), s("#错误")}},
        {"a gap is a reference to no line", {{1, {}, 1}, {3, {}, 3}, {4, s("R2E+R3E")}, {5, s("|R2E|50")}}, strict,
         {s("1.00"), s("3.00"), s("#错误"), s("#错误")}},
        {"a gap read as 0", {{1, {}, 1}, {3, {}, 3}, {4, s("R2E+R3E")}, {5, s("|R2E|50")}}, gapsZero,
         {s("1.00"), s("3.00"), s("3.00"), s("0.00")}},
        {"above the highest number is no line even when gaps read 0", {{1, {}, 1}, {2, s("R3E")}}, gapsZero,
         {s("1.00"), s("#错误")}},
        {"RE and R0E name no line", {{1, {}, 4}, {2, s("RE+R1E")}, {3, s("R0E+R1E")}, {4, s("|R0E|50")}, {5, s("|RE|")}},
         strict, {s("4.00"), s("#错误"), s("#错误"), s("#错误"), s("#错误")}},
        {"RE and R0E read 0", {{1, {}, 4}, {2, s("RE+R1E")}, {3, s("R00E+R1E")}, {4, s("|R0E|50")}, {5, s("|RE|")}},
         zeroZero, {s("4.00"), s("4.00"), s("4.00"), s("0.00"), s("0.00")}},
        {"numbers up to the cap are placed, beyond it never named",
         {{cap, {}, 9}, {cap + 1, {}, 4}, {1, s("R%1E+R%2E").arg(cap).arg(cap + 1)}, {2, s("R%1E").arg(cap)}}, strict,
         {s("9.00"), s("4.00"), s("#错误"), s("9.00")}},
        {"a loop through numbered lines", {{2, s("R1E")}, {1, s("R2E+1")}, {3, {}, 7}}, strict,
         {s("#错误"), s("#错误"), s("7.00")}},
    };
    for (const Case &c : cases) {
        // The loop has many cases in one test, so the trace names the failing one.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(numbered(c.lines, c.rules)), c.expected);
    }
}

TEST(NumberedLines, ErrorsNameWhatIsMissing) {
    // Number 2 is skipped and the rules are the defaults, so R2E names no line and RE is refused
    // with a message of its own.
    const auto out = numbered({{1, {}, 1}, {3, s("R2E")}, {4, s("R1E+RE")}}, {});
    EXPECT_EQ(out[1][0].error->description, s("公式引用的行R2E不存在"));
    EXPECT_EQ(out[2][0].error->description, s("公式有误：引用RE未指明行"));
    // A value beyond range is told by the number of its line, or as "this
    // line" when it carries none.
    const QString huge = s("1") + QString(40, QLatin1Char('0'));
    // The third line repeats number 7, which already belongs to the first, so its message says
    // "this line" just as for the line numbered 0.
    const auto beyond = numbered({{7, huge}, {0, huge}, {7, huge}}, {});
    EXPECT_EQ(beyond[0][0].error->description, s("R7E的值增长超出了可以计算的范围"));
    EXPECT_EQ(beyond[1][0].error->description, s("该行的值增长超出了可以计算的范围"));
    EXPECT_EQ(beyond[2][0].error->description, s("该行的值增长超出了可以计算的范围"));
}

}  // namespace
