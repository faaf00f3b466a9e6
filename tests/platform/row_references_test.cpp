// Renumbering the row references of budget system rows when rows move,
// enter or leave, and finding the loops an extraction reference would close.
#include "platform/script/RowReferences.h"

#include <gtest/gtest.h>

namespace {

using script::NumberedRow;

QString s(const char *text) { return QString::fromUtf8(text); }

// Rows given as "old number|formula|extraction".
std::vector<NumberedRow> rowsOf(const std::vector<const char *> &rows) {
    std::vector<NumberedRow> out;
    for (const char *r : rows) {
        const QStringList parts = s(r).split(QLatin1Char('|'));
        out.push_back({parts.value(0), parts.value(1), parts.value(2)});
    }
    return out;
}

struct RenumberCase {
    const char *what;
    std::vector<const char *> before;  // in the new order, with the old numbers
    std::vector<const char *> after;   // formula|extraction of each row afterwards
};

class Renumbering : public ::testing::TestWithParam<RenumberCase> {};

TEST_P(Renumbering, ReferencesFollowTheirRows) {
    const RenumberCase &c = GetParam();
    std::vector<NumberedRow> rows = rowsOf(c.before);
    script::公式更新(rows);
    ASSERT_EQ(rows.size(), c.after.size()) << c.what;
    std::size_t i = 0;
    for (const char *expected : c.after) {
        EXPECT_EQ(rows[i].formula + QLatin1Char('|') + rows[i].extraction, s(expected)) << c.what << " row " << i + 1;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Renumbering,
    ::testing::Values(
        RenumberCase{"row 3 moved to the top", {"3|R1E+R2E|", "1||", "2||R1E"}, {"R2E+R3E|", "|", "|R2E"}},
        RenumberCase{"row 1 moved down past row 2", {"2||R1E", "1||", "3|(R1E-R2E)*0.25|"},
                     {"|R2E", "|", "(R2E-R1E)*0.25|"}},
        RenumberCase{"a row inserted between 2 and 3",
                     {"1||", "2||", "||R3E", "3||", "4|R1E+R3E+R2E|R2E"},
                     {"|", "|", "|R4E", "|", "R1E+R4E+R2E|R2E"}},
        RenumberCase{"row 1 deleted, named by a formula and an extraction",
                     {"2||R1E", "3|R1E+R2E|R2E"}, {"|", "0+R1E|R1E"}},
        RenumberCase{"R12E beside R1E, rows reversed",
                     {"12|R1E+R12E|R1E", "11||", "10||", "9||", "8||", "7||", "6||", "5||", "4||", "3||", "2||",
                      "1|R12E*2|R12E"},
                     {"R12E+R1E|R12E", "|", "|", "|", "|", "|", "|", "|", "|", "|", "|", "R1E*2|R1E"}},
        RenumberCase{"text before the first reference stays",
                     {"2|100*R3E|", "3|-R2E+R1E|", "1||"}, {"100*R2E|", "-R1E+R3E|", "|"}},
        RenumberCase{"RE and lower case name no row", {"2|RE+R1E+r1e|", "1||RE"}, {"RE+R2E+r1e|", "|"}},
        RenumberCase{"a formula without references", {"2|100*2|", "1||"}, {"100*2|", "|"}},
        RenumberCase{"a new row is never the target of an old reference",
                     {"||", "1|R1E+R2E|R2E", "2||"}, {"|", "R2E+R3E|R3E", "|"}},
        // What the parser does not read as a reference is no reference here
        // either: left as written; a number no row carries counts zero.
        RenumberCase{"faulty references stay as written",
                     {"2|R01E+R1E+R1|R01E", "1||"}, {"R01E+R2E+R1|", "|"}},
        RenumberCase{"a number beyond any row counts zero",
                     {"2|R99999999999E+R1E|R99999999999E", "1||"}, {"0+R2E|", "|"}}),
    [](const ::testing::TestParamInfo<RenumberCase> &info) { return "case" + std::to_string(info.index); });

TEST(RowReferences, ReadsTheRowsAFormulaAndAnExtractionName) {
    EXPECT_EQ(script::referencedRows(s("(R1E+R12E)*0.5-R3E")), (std::vector<int>{1, 12, 3}));
    EXPECT_EQ(script::referencedRows(s("100*2+RE+r4e+R-1E+R05E+R0E+R6")), std::vector<int>{});
    EXPECT_EQ(script::extractionRow(s("R07E")), 0);
    EXPECT_EQ(script::extractionRow(s("R7E")), 7);
    EXPECT_EQ(script::extractionRow(s("R7E+1")), 0);
    EXPECT_EQ(script::extractionRow(s("RE")), 0);
    EXPECT_EQ(script::extractionRow(QString()), 0);
}

// The one reading of a reference: where it ends and what it names.
TEST(RowReferences, OneReadingOfAReference) {
    using K = script::RowReference;
    const struct {
        const char *text;
        K::Kind kind;
        int row, end;
    } cases[] = {{"R12E+1", K::Numbered, 12, 4}, {"RE*2", K::Unnumbered, 0, 2},   {"R0E", K::Numbered, 0, 3},
                 {"R01E", K::LeadingZero, 0, 1}, {"R12", K::Unclosed, 0, 1},     {"R1e", K::Unclosed, 0, 1},
                 {"R99999999999E", K::Numbered, -1, 13}, {"R", K::Unclosed, 0, 1}};
    for (const auto &c : cases) {
        const K ref = script::readRowReference(s(c.text), 0);
        EXPECT_EQ(ref.kind, c.kind) << c.text;
        EXPECT_EQ(ref.end, c.end) << c.text;
        if (c.kind == K::Numbered) {
            EXPECT_EQ(ref.row, c.row) << c.text;
        }
    }
}

// A formula within the column stays within it however the rows of its
// list are put in another order: every reference may come to name a row
// with as many digits as the last row's number, never more.
TEST(RowReferences, TheLongestRenumberingOfAFormula) {
    EXPECT_EQ(script::longestRenumbering(s("100*2"), 32767), 5);
    EXPECT_EQ(script::longestRenumbering(s("R1E+R12345E-RE"), 32767), 14 + 4);
    EXPECT_EQ(script::longestRenumbering(s("R1E+R2E"), 9), 7);
    EXPECT_EQ(script::longestRenumbering(s("R1E+R2E"), 10), 9);
    EXPECT_EQ(script::longestRenumbering(s("R99999999999E"), 32767), 13);
    for (const int count : {99, 9999}) {
        QString many;
        for (int i = 0; i < 200; ++i)
            many += s("R9E+");
        many += s("1");
        std::vector<NumberedRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({QString::number(count - i), {}, {}});
        rows.back().formula = many;
        script::公式更新(rows);  // row 9 is now the row at place count - 8
        EXPECT_EQ(rows.back().formula.size(), script::longestRenumbering(many, count)) << count;
    }
}

TEST(RowReferences, FindsTheLoopThroughARow) {
    // Row 1 takes a share of row 3, row 3's formula reads row 2, row 2 takes a share of row 1.
    const script::RowLinks loop{{3}, {1}, {2}, {}};
    EXPECT_EQ(script::loopThrough(1, loop), (std::vector<int>{1, 3, 2, 1}));
    EXPECT_EQ(script::loopThrough(4, loop), std::vector<int>{});
    const script::RowLinks self{{}, {2}};
    EXPECT_EQ(script::loopThrough(2, self), (std::vector<int>{2, 2}));
    const script::RowLinks chain{{2}, {3, 9}, {}};  // 9 names no row
    EXPECT_EQ(script::loopThrough(1, chain), std::vector<int>{});
}

}  // namespace
