// What the budget execution status windows read: the plans a department is
// offered, the plan's own department and year for its figures, the right to
// look at other departments, material issues, and forms counted only once
// paid in the window of paid execution.
#include "BudgetStatusFixture.h"
#include "budget/BudgetStatusData.h"
#include "budget/ExecutionTableData.h"

using namespace status_test;

namespace {

const int kYear = 2031;
QDate day(int month, int d = 10) { return QDate(kYear, month, d); }

class StatusReaders : public StatusTest {
protected:
    void SetUp() override {
        clearStatusTables();
        budgetSystem("SYS", {{"A", "甲"}, {"B", "乙"}, {"C", "丙"}, {"M", "物资"}, {"N", "冲"}});
        plan("YS-1", "D1", kYear, "SYS");
        lines("YS-1", {{"A"}, {"B"}, {"C"}, {"M"}, {"N"}});
    }

    static budget::PlanLineFigures lineOf(const std::optional<budget::StatusRead> &read, const char *subject) {
        for (const budget::PlanLineFigures &l : read->lines)
            if (l.subject == s(subject))
                return l;
        ADD_FAILURE() << subject;
        return {};
    }
};

TEST_F(StatusReaders, OnlyApprovedDepartmentPlansWithTheirSystemAreOffered) {
    plan("YS-0", "D1", kYear, "SYS");
    plan("YS-PENDING", "D1", kYear, "SYS", 0);
    plan("YS-UNFINISHED", "D1", kYear, "SYS", 1, QDate());
    plan("YS-NOSYSTEM", "D1", kYear, "GONE");
    plan("JH-1", "D1", kYear, "SYS");
    plan("YS-OTHER", "D2", kYear, "SYS");
    plan("YS-LASTYEAR", "D1", kYear - 1, "SYS");
    EXPECT_EQ(budget::statusPlans(d(), s("D1"), s("D1"), kYear), (std::vector<QString>{s("YS-0"), s("YS-1")}));
    EXPECT_EQ(budget::statusPlans(d(), s("D1'"), s("D1'"), kYear), std::vector<QString>{});
    EXPECT_FALSE(budget::statusPlan(d(), s("YS-PENDING")));
    EXPECT_FALSE(budget::statusPlan(d(), s("JH-1")));
}

// Checked by every reader of a department's plans and figures, not only by
// the windows above them: a caller of another department gets nothing.
TEST_F(StatusReaders, AnotherDepartmentsPlanNeedsTheRight) {
    const auto figures = [](const char *plan, const char *dept, int year, const char *viewer) {
        return budget::planLineFigures(d(), {s(plan), s(dept), year, {}, s(viewer)}).size();
    };
    EXPECT_TRUE(budget::readStatus(d(), s("D1"), s("YS-1"), false));
    EXPECT_FALSE(budget::readStatus(d(), s("D2"), s("YS-1"), false));
    EXPECT_EQ(budget::statusPlans(d(), s("D1"), s("D1"), kYear), std::vector<QString>{s("YS-1")});
    EXPECT_EQ(budget::statusPlans(d(), s("D2"), s("D1"), kYear), std::vector<QString>{});
    EXPECT_EQ(figures("YS-1", "D1", kYear, "D1"), 5u);
    EXPECT_EQ(figures("YS-1", "D1", kYear, "D2"), 0u);
    // Nor is a plan read as the viewer's own department's, or another year's.
    EXPECT_EQ(figures("YS-1", "D2", kYear, "D2"), 0u);
    EXPECT_EQ(figures("YS-1", "D1", kYear - 1, "D1"), 0u);
    EXPECT_FALSE(budget::mayViewEveryOffice(d(), s("D2")));
    viewRight("D2");
    EXPECT_TRUE(budget::mayViewEveryOffice(d(), s("D2")));
    EXPECT_EQ(budget::statusPlans(d(), s("D2"), s("D1"), kYear), std::vector<QString>{s("YS-1")});
    EXPECT_EQ(figures("YS-1", "D1", kYear, "D2"), 5u);
    const auto read = budget::readStatus(d(), s("D2"), s("YS-1"), false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->plan.dept, s("D1"));  // figures of the plan's department, not the viewer's
    EXPECT_EQ(read->plan.year, kYear);
    EXPECT_EQ(read->lines.size(), 5u);
}

TEST_F(StatusReaders, FiguresOfThePlansDepartmentAndYear) {
    // Material issues count with 预算 = 1 in the month of 提交日期.
    material("M", "70", 1, "D1", day(2));
    material("M", "5", 0, "D1", day(2));
    material("M", "9", 1, "D2", day(2));
    material("M", "11", 1, "D1", QDate(kYear + 1, 1, 1));
    // Forms: the last minute of the year counts in December, the next day
    // not; a paid-only read counts a form confirmed later in its month of
    // submission and leaves an unconfirmed one out; 冲成本 counts negative.
    paidForm("D1", QDateTime(QDate(kYear, 12, 31), QTime(23, 59)), "A", "100", QDate(kYear + 1, 1, 20));
    paidForm("D1", QDateTime(QDate(kYear + 1, 1, 1), QTime(0, 0)), "A", "1000", QDate(kYear + 1, 1, 2));
    paidForm("D1", QDateTime(day(3), QTime(9, 0)), "B", "40");
    paidForm("D1", QDateTime(day(3), QTime(9, 0)), "B", "2", day(3));
    paidForm("D1", QDateTime(day(4), QTime(9, 0)), "N", "30", day(4));
    paidForm("D1", QDateTime(day(4), QTime(9, 0)), "N", "8", day(4), "冲成本");
    paidForm("D1", QDateTime(day(4), QTime(9, 0)), "C", "8", day(4), "向公司借款");
    paidForm("D1", QDateTime(day(4), QTime(9, 0)), "C", "8", day(4), "非预算");
    paidForm("D1", QDateTime(day(4), QTime(9, 0)), "C", "8", day(4), nullptr);
    paidForm("D2", QDateTime(day(4), QTime(9, 0)), "C", "8", day(4));

    for (bool paidOnly : {false, true}) {
        SCOPED_TRACE(paidOnly);
        const auto read = budget::readStatus(d(), s("D1"), s("YS-1"), paidOnly);
        ASSERT_TRUE(read);
        EXPECT_EQ(lineOf(read, "M").material[1], Money::fromInt(70));
        EXPECT_EQ(lineOf(read, "M").material[0], Money());
        EXPECT_EQ(lineOf(read, "A").spent[11], Money::fromInt(100));
        EXPECT_EQ(lineOf(read, "A").spent[0], Money());
        EXPECT_EQ(lineOf(read, "B").spent[2], Money::fromInt(paidOnly ? 2 : 42));
        EXPECT_EQ(lineOf(read, "N").spent[3], Money::fromInt(22));
        EXPECT_EQ(lineOf(read, "C").spent[3], Money());
    }
}

TEST_F(StatusReaders, LinesComeOnceInTheirOrderWithTheSystemsFirstName) {
    budgetSystem("TWICE", {{"A", "甲一"}, {"A", "甲二"}});
    plan("YS-2", "D1", kYear, "TWICE");
    lines("YS-2", {{"A", "支出预算", 0, nullptr, 3}, {"LOST", "支出预算", 0, nullptr, 1}, {"A", "支出预算", 0, nullptr, 5}});
    d().exec(s("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 数据来源) VALUES ('YS-2', NULL, 'A', '支出预算')"));
    const auto read = budget::readStatus(d(), s("D1"), s("YS-2"), false);
    ASSERT_TRUE(read);
    QStringList got;
    for (const budget::PlanLineFigures &l : read->lines)
        got << QStringLiteral("%1:%2:%3").arg(l.seq).arg(l.subject, l.subjectName);
    EXPECT_EQ(got, QStringList({s("1:LOST:"), s("3:A:甲一"), s("5:A:甲一"), s("0:A:甲一")}));

    plan("YS-EMPTY", "D1", kYear, "SYS");
    const auto empty = budget::readStatus(d(), s("D1"), s("YS-EMPTY"), false);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->lines.empty());
}

}  // namespace
