#include "core/ChineseCapitals.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *text;
    const char *capitals;
};

// The worked examples of the capitals, and the traps around zeros, sections,
// rounding and the leading-number reading of box text.
const Case kCases[] = {
    {"1234.56", "壹仟贰佰叁拾肆圆伍角陆分"},
    {"100", "壹佰圆整"},
    {"1005", "壹仟零伍圆整"},
    {"10.05", "壹拾圆零伍分"},
    {"1000.1", "壹仟圆壹角"},
    {"20001.5", "贰万零壹圆伍角"},
    {"100010", "壹拾万零壹拾圆整"},
    {"0.5", "伍角"},
    {"0.01", "壹分"},
    {"1.0001", "壹圆零壹毫"},
    {"100000005", "壹亿零伍圆整"},
    {"1000000000000", "壹万亿圆整"},
    {"-100", "壹佰圆整"},
    {"", ""},
    {"0", ""},
    {"abc", ""},
    // Thousands separators as the grids show amounts; a comma that does not
    // stand between digits ends the number.
    {"1,234.50", "壹仟贰佰叁拾肆圆伍角"},
    {"-12,345,678.9", "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌圆玖角"},
    {",5", ""},
    {"5,", "伍圆整"},
    {"5,,6", "伍圆整"},
    {"1.5,6", "壹圆伍角"},
    {"10", "壹拾圆整"},
    {"50000", "伍万圆整"},
    {"50001", "伍万零壹圆整"},
    {"10000001", "壹仟万零壹圆整"},
    {"100000000.5", "壹亿圆伍角"},
    {"0.0012", "壹厘贰毫"},
    {"0.00004", ""},
    {"0.00005", "壹毫"},
    {"2.99995", "叁圆整"},
    {" 1 2 3 ", "壹佰贰拾叁圆整"},
    {"12abc", "壹拾贰圆整"},
    {"999999999999999.9999", "玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分玖厘玖毫"},
    {"1000000000000000", ""},
    {"999999999999999.99995", ""},
};

TEST(AmountToChineseCapitals, WorkedExamplesAndEdgeCases) {
    for (const Case &c : kCases)
        EXPECT_EQ(core::AmountToChineseCapitals(QString::fromUtf8(c.text)), QString::fromUtf8(c.capitals))
            << "text: " << c.text;
}

TEST(AmountToChineseCapitals, MoneyGivesTheSameAsItsText) {
    for (const char *text : {"1234.56", "10.05", "100000005", "0.0001", "-20001.5", "0"}) {
        const auto m = Money::parse(QString::fromUtf8(text));
        ASSERT_TRUE(m) << text;
        EXPECT_EQ(core::AmountToChineseCapitals(*m), core::AmountToChineseCapitals(QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(core::AmountToChineseCapitals(Money::fromUnits(123456789012345678)),
              QStringLiteral("壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆圆伍角陆分柒厘捌毫"));
}

}  // namespace
