// The figures of one execution table row by 数据来源 and month, the rate
// texts, and the names as the table indents them.
#include "budget/ExecutionTableCalc.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }
Money yuan(int v) { return Money::fromInt(v); }

struct FigureCase {
    const char *what;
    const char *source;
    int month;
    std::function<void(budget::PlanLineFigures &)> fill;
    const char *annual, *cumBudget, *cumActual, *rate;
};

TEST(ExecutionRowFigures, BySourceAndMonth) {
    const auto every = [](budget::MonthAmounts &a, int v) { a.fill(yuan(v)); };
    const std::vector<FigureCase> cases = {
        {"expense line at February", "支出预算", 2,
         [&](auto &l) {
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
             every(l.planned, 100);
             l.income[1] = yuan(50);
             l.income[5] = yuan(5);
             l.spent[1] = yuan(30);
             l.personnel[0] = yuan(20);
         },
         "1255.00", "250.00", "50.00", "20.00%"},
        {"another source", "其他", 12,
         [&](auto &l) {
             every(l.planned, 100);
             l.spent[0] = yuan(30);
         },
         "1200.00", ".00", "0.00", "-"},
        {"adjustments and December: the whole year", "支出预算", 12,
         [&](auto &l) {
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

TEST(ExecutionRowFigures, ValuesAreKeptAtTheCentsTheyShow) {
    budget::PlanLineFigures line;
    line.source = s("支出预算");
    line.planned[0] = *Money::parse(s("0.005"));
    line.spent[0] = *Money::parse(s("0.0049"));
    const auto rows = budget::executionRows({line}, 1);
    EXPECT_EQ(rows[0].figures.cumBudget, *Money::parse(s("0.01")));
    EXPECT_EQ(rows[0].figures.cumActual, Money());
    EXPECT_EQ(rows[0].rateText(), s(".00%"));
    EXPECT_EQ(budget::toCents(*Money::parse(s("-0.005"))), *Money::parse(s("-0.01")));
}

TEST(ExecutionRowFigures, RatesOfExtremeAmountsStayExact) {
    EXPECT_EQ(budget::percentText(Money::maxTyped(), *Money::parse(s("0.01"))), s("999999999999900.00%"));
    EXPECT_EQ(budget::percentText(yuan(1), yuan(3)), s("33.33%"));
    EXPECT_EQ(budget::percentText(yuan(2), yuan(3)), s("66.67%"));
    EXPECT_EQ(budget::percentText(yuan(-2), yuan(3)), s("-66.67%"));
}

TEST(ExecutionRowFigures, NamesAreIndentedByTheCodesLengthBeyondFour) {
    EXPECT_EQ(budget::indentedName(s("6401"), s(" 成本 ")), s("成本"));
    EXPECT_EQ(budget::indentedName(s("640101"), s("成本")), s("  成本"));
    EXPECT_EQ(budget::indentedName(QString(), s("成本")), s("成本"));
    EXPECT_EQ(budget::indentedName(s("6401.11"), QString()), s("   "));
}

}  // namespace
