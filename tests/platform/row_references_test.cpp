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
                     {"||", "1|R1E+R2E|R2E", "2||"}, {"|", "R2E+R3E|R3E", "|"}}),
    [](const ::testing::TestParamInfo<RenumberCase> &info) { return "case" + std::to_string(info.index); });

TEST(RowReferences, ReadsTheRowsAFormulaAndAnExtractionName) {
    EXPECT_EQ(script::referencedRows(s("(R1E+R12E)*0.5-R3E")), (std::vector<int>{1, 12, 3}));
    EXPECT_EQ(script::referencedRows(s("100*2+RE+r4e+R-1E")), std::vector<int>{});
    EXPECT_EQ(script::extractionRow(s("R7E")), 7);
    EXPECT_EQ(script::extractionRow(s("R7E+1")), 0);
    EXPECT_EQ(script::extractionRow(s("RE")), 0);
    EXPECT_EQ(script::extractionRow(QString()), 0);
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
