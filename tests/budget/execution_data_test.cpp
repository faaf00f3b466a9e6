// What the execution table reads: a plan's lines with the figures booked
// against them month by month (each kind of document with what counts and
// what not), the approved plan of an office's department, who may look at
// which office, and the property-fee sums of the economic indicators.
#include "ExecutionFixture.h"

#include <QSqlDatabase>

using namespace exec_test;

namespace {

// A fixed year keeps the cases independent of the day the tests run; the fixtures and the reads
// both take their year from it.
const int kYear = 2031;
QDate day(int month, int d = 10) { return QDate(kYear, month, d); }

enum class Kind { Adjusted, Spent, Income, Personnel };

// Each case has a subject of its own, so the line found under that subject shows what this one
// document did. Cases with two documents or two lines expect their sum.
struct ReaderCase {
    const char *what;
    const char *subject;
    Kind kind;
    int month;         // 1..12, 0 when nothing may count
    const char *amount;
};

class PlanLineReader : public ExecutionTest {
protected:
    void SetUp() override {
        clearExecutionTables();
        // The plan's system names "TWO" as the plan shows it; another
        // system names it otherwise and lists it in a different place.
        budgetSystem("SYS", {{"A1", "调整甲"}, {"TWO", "本体系名称"}, {"TWO", "重复的名称"}});
        budgetSystem("OTHER", {{"TWO", "他体系名称"}, {"X", "x"}});
        plan("P", "D1", kYear, "SYS");
        // A second plan of the same department and year, there so that the adjustment on A3 can
        // prove that adjustments go by plan number and not by department.
        plan("Q", "D1", kYear, "SYS", 1, day(1), "预算副表");
        std::vector<DemoPlanLine> specs;
        for (const ReaderCase &c : cases())
            specs.push_back({c.subject});
        specs.push_back({"TWO"});
        specs.push_back({"LAST", "支出预算", 0, nullptr, 1});  // 序 1 again: after the first 序 1 by ID
        lines("P", specs);

        // An adjustment counts as the new amount less the old one, 150 - 100 = 50. The two on A4
        // add up to 200 + 10 = 210, although one month word carries a trailing blank.
        adjustment("P", 1, "三月", "A1", "150", "100");
        adjustment("P", 0, "三月", "A2", "150", "100");
        adjustment("Q", 1, "三月", "A3", "150", "100");
        adjustment("P", 1, "四月 ", "A4", "300", "100");
        adjustment("P", 1, "四月", "A4", "110", "100");

        // Fills in what a case leaves out: a single line with the given subject and amount, and 10
        // May as the day of submission. A case with lines of its own passes empty strings, which
        // are then not used.
        const auto form = [](const char *subject, const char *amount, FormSpec f) {
            if (f.lines.empty())
                f.lines = {{subject, amount}};
            if (!f.submitted.isValid())
                f.submitted = day(5);
            reimbursement(f);
        };
        form("F1", "100", {.passed = 1, .decided = day(5, 20)});
        // Approval is told by two fields together: not passed and without a decision date is
        // pending and counts, while the same with a decision date, as F3 below, is rejected and
        // does not.
        form("F2", "40", {.passed = 0});
        form("F3", "40", {.passed = 0, .decided = day(5, 20)});
        form("F4", "40", {.passed = 0, .voided = day(5, 12)});
        form("F5", "40", {.passed = 1, .decided = day(5, 20), .returned = 1});
        // The 冲成本 line is taken off the ordinary one: 100 - 30 = 70.
        form("", "", {.passed = 1, .decided = day(5, 20), .lines = {{"F6", "100"}, {"F6", "30", "冲成本"}}});
        form("F7", "40", {.passed = 1, .decided = day(5, 20), .lines = {{"F7", "40", "非预算"}}});
        form("F8", "40", {.passed = 1, .decided = day(5, 20), .lines = {{"F8", "40", "向公司借款"}}});
        form("F9", "40", {.passed = 1, .decided = day(5, 20), .lines = {{"F9", "40", nullptr}}});
        form("F10", "40", {.passed = 1, .decided = day(5, 20), .formType = "分摊"});
        // A form without a type must still count. In SQL a plain "not equal" against NULL is not
        // true, so such a condition alone would drop this form together with the apportionment
        // form F10.
        form("F11", "25", {.passed = 1, .decided = day(5, 20), .formType = nullptr});
        form("F12", "40", {.dept = "D2", .passed = 1, .decided = day(5, 20)});
        form("F13", "40", {.passed = 1});
        // Both dates lie a year back, so the form stays out although its month and day would fit.
        form("F14", "40", {.submitted = QDate(kYear - 1, 5, 5), .passed = 1, .decided = QDate(kYear - 1, 5, 6)});
        // The last day of the year belongs to the year, and a pending form falls into the month it
        // was submitted, here index 11.
        form("F15", "12.34", {.submitted = QDate(kYear, 12, 31), .passed = 0});

        const auto voucher = [](IncomeSpec v) {
            if (!v.dated.isValid())
                v.dated = day(7);
            income(v);
        };
        // A date on the voucher is not enough: without a day of submission the income is not
        // counted. I3 below differs in that day alone and counts.
        voucher({.lines = {{"I1", "收入", "40"}}});
        voucher({.submitted = day(7), .decided = day(7, 20), .agreed = 0, .lines = {{"I2", "收入", "40"}}});
        voucher({.submitted = day(7), .lines = {{"I3", "收入", "40"}}});
        voucher({.submitted = day(7), .voided = day(7, 12), .lines = {{"I4", "收入", "40"}}});
        // One code under two names gives 10 + 20 = 30 on a single line, so the sum must be grouped
        // by code without the name.
        voucher({.submitted = day(7), .decided = day(7, 20), .agreed = 1,
                 .lines = {{"I5", "名称一", "10"}, {"I5", "名称二", "20"}}});
        voucher({.dept = "D2", .submitted = day(7), .lines = {{"I6", "收入", "40"}}});

        personnel("H1", "40", 0, "D1", day(9));
        personnel("H2", "40", 1, "D1", day(9));
        personnel("H3", "40", 1, "D2", day(9));
    }

    // SetUp makes one plan line of each entry, in this order, and the tests look the lines up
    // again. A new case needs an entry here with an unused subject and its document in SetUp; the
    // order also fixes the 序 that the listing test relies on.
    static const std::vector<ReaderCase> &cases() {
        static const std::vector<ReaderCase> all = {
            {"adjustment approved", "A1", Kind::Adjusted, 3, "50"},
            {"adjustment not approved", "A2", Kind::Adjusted, 0, "0"},
            {"adjustment of another plan", "A3", Kind::Adjusted, 0, "0"},
            {"adjustment of \"四月 \" and \"四月\"", "A4", Kind::Adjusted, 4, "210"},
            {"form approved", "F1", Kind::Spent, 5, "100"},
            {"form pending", "F2", Kind::Spent, 5, "40"},
            {"form rejected", "F3", Kind::Spent, 0, "0"},
            {"form voided", "F4", Kind::Spent, 0, "0"},
            {"form returned by the cashier", "F5", Kind::Spent, 0, "0"},
            {"冲成本 line counts negatively", "F6", Kind::Spent, 5, "70"},
            {"非预算 line", "F7", Kind::Spent, 0, "0"},
            {"向公司借款 line", "F8", Kind::Spent, 0, "0"},
            {"NULL 报销类型", "F9", Kind::Spent, 0, "0"},
            {"apportionment form", "F10", Kind::Spent, 0, "0"},
            {"NULL 报销单类型 counts", "F11", Kind::Spent, 5, "25"},
            {"another department's form", "F12", Kind::Spent, 0, "0"},
            {"approved without approval date", "F13", Kind::Spent, 0, "0"},
            {"form of last year", "F14", Kind::Spent, 0, "0"},
            {"form of the year's last day", "F15", Kind::Spent, 12, "12.34"},
            {"income unsubmitted", "I1", Kind::Income, 0, "0"},
            {"income refused", "I2", Kind::Income, 0, "0"},
            {"income undecided", "I3", Kind::Income, 7, "40"},
            {"income voided", "I4", Kind::Income, 0, "0"},
            {"one code under two names", "I5", Kind::Income, 7, "30"},
            {"another department's income", "I6", Kind::Income, 0, "0"},
            {"personnel outside the budget", "H1", Kind::Personnel, 0, "0"},
            {"personnel in the budget", "H2", Kind::Personnel, 9, "40"},
            {"another department's personnel", "H3", Kind::Personnel, 0, "0"},
        };
        return all;
    }

    // Returns a reference into the line passed in, so the line must outlive its use. The last
    // return is reached by none of the four kinds.
    static const budget::MonthAmounts &ofKind(const budget::PlanLineFigures &l, Kind k) {
        switch (k) {
        case Kind::Adjusted: return l.adjusted;
        case Kind::Spent: return l.spent;
        case Kind::Income: return l.income;
        case Kind::Personnel: return l.personnel;
        }
        return l.planned;
    }
};

TEST_F(PlanLineReader, CountsWhatEachKindOfDocumentCounts) {
    // The empty braces stand for the default rule, under which apportionment forms are left out
    // and forms not yet paid are counted.
    const auto read = budget::planLineFigures(d(), {s("P"), s("D1"), kYear, {}, s("D1")});
    for (const ReaderCase &c : cases()) {
        SCOPED_TRACE(c.what);
        const auto line = std::find_if(read.begin(), read.end(), [&](const auto &l) { return l.subject == s(c.subject); });
        ASSERT_NE(line, read.end());
        // All twelve months are compared, so an amount booked in the wrong month, or in a second
        // one as well, fails the case.
        budget::MonthAmounts expected{};
        if (c.month)
            expected[size_t(c.month - 1)] = *Money::parse(s(c.amount));
        EXPECT_EQ(ofKind(*line, c.kind), expected);
    }
}

TEST_F(PlanLineReader, ListsEachLineOnceBySeqWithItsOwnSystemsName) {
    const auto read = budget::planLineFigures(d(), {s("P"), s("D1"), kYear, {}, s("D1")});
    // The two extra lines are TWO and LAST.
    ASSERT_EQ(read.size(), cases().size() + 2);
    // 序 1 twice: the earlier ID first; the rest in 序 order.
    EXPECT_EQ(read[0].subject, s("A1"));
    EXPECT_EQ(read[1].subject, s("LAST"));
    EXPECT_EQ(read[0].subjectName, s("调整甲"));
    // The system lists TWO twice. A plain join would give the plan line twice and double its
    // figures; it must appear once, with the first of the two names.
    const auto two = std::count_if(read.begin(), read.end(), [](const auto &l) { return l.subject == s("TWO"); });
    EXPECT_EQ(two, 1);
    EXPECT_EQ(read[read.size() - 1].subject, s("TWO"));
    EXPECT_EQ(read[read.size() - 1].subjectName, s("本体系名称"));
    EXPECT_EQ(read[2].subjectName, QString());  // a subject its system does not list keeps its line
}

TEST_F(PlanLineReader, PaidOnlyAndApportionmentAreOptionsOfTheRule) {
    // The payment is confirmed in June while the form belongs to May. The amount is still expected
    // in May below, so the confirmation decides whether a form counts, not in which month.
    d().exec(s("UPDATE 报销单表 SET 财务支付确认日期 = ? WHERE 报销单ID IN "
               "(SELECT 报销单ID FROM 报销单明细 WHERE 科目代号 = 'F10')"),
             {day(6)});
    const auto paid = budget::planLineFigures(
        d(), {s("P"), s("D1"), kYear, {.leaveOutApportionment = false, .paidOnly = true}, s("D1")});
    // F10 alone has a payment date, so the other lines must be zero in May, including F1, which is
    // approved and counts under the default rule.
    for (const auto &l : paid) {
        const Money may = l.subject == s("F10") ? Money::fromInt(40) : Money();
        EXPECT_EQ(l.spent[4], may) << l.subject.toStdString();
    }
}

TEST_F(PlanLineReader, MonthWordsAreMatchedTrimmed) {
    EXPECT_EQ(budget::monthOfWord(s("四月 ")), 4);
    EXPECT_EQ(budget::monthOfWord(s(" 十二月")), 12);
    // An unknown or empty word gives 0, which is no month; a caller must test for it before using
    // the number less one as an index.
    EXPECT_EQ(budget::monthOfWord(s("十三月")), 0);
    EXPECT_EQ(budget::monthOfWord(QString()), 0);
}

class ApprovedPlanAndRight : public ExecutionTest {
protected:
    void SetUp() override {
        clearExecutionTables();
        budgetSystem("SYS", {{"S1", "办公费"}});
    }
};

TEST_F(ApprovedPlanAndRight, TakesTheMainApprovedPlanOfTheYear) {
    struct Case {
        const char *what;
        std::function<void()> plans;
        const char *expected;  // "" none
    };
    // The plans of each case are planted after the table is emptied, so a case sees its own plans
    // only. A plan needs the right year and department, approval, a completion date and a budget
    // system that exists.
    const std::vector<Case> cases = {
        {"none", [] {}, ""},
        {"another year", [] { plan("P1", "D1", kYear - 1, "SYS"); }, ""},
        {"approved without completion date", [] { plan("P1", "D1", kYear, "SYS", 1, QDate()); }, ""},
        {"not approved", [] { plan("P1", "D1", kYear, "SYS", 0); }, ""},
        {"another department", [] { plan("P1", "D2", kYear, "SYS"); }, ""},
        {"system missing", [] { plan("P1", "D1", kYear, "NOSYS"); }, ""},
        {"one", [] { plan("P1", "D1", kYear, "SYS"); }, "P1"},
        {"two: the main plan first",
         [] {
             // P1 has the lower number but is a 预算副表, so this shows that the kind of plan is
             // compared before the number.
             plan("P1", "D1", kYear, "SYS", 1, day(1), "预算副表");
             plan("P2", "D1", kYear, "SYS");
         },
         "P2"},
        {"two main plans: the lowest number",
         [] {
             // P9 is planted first, so neither insertion order nor ID can explain why P3 is
             // chosen.
             plan("P9", "D1", kYear, "SYS");
             plan("P3", "D1", kYear, "SYS");
         },
         "P3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("预算计划")});
        c.plans();
        const auto found = budget::approvedPlan(d(), s("D1"), kYear);
        EXPECT_EQ(found ? found->number : QString(), s(c.expected));
    }
}

TEST_F(ApprovedPlanAndRight, WhoMayViewWhichOffice) {
    // Office 2 has no department, and offices 3 and 4 share D3. D9 owns no office and sees them
    // through its right alone.
    office(1, "一处", "D1");
    office(2, "二处", nullptr);
    office(3, "三处", "D3");
    office(4, "四处", "D3");
    viewRight("D9");
    const auto offices = budget::managementOffices(d());
    ASSERT_EQ(offices.size(), 4u);
    EXPECT_FALSE(offices[1].hasDept);
    EXPECT_EQ(offices[1].listText(), s("2 二处"));
    // The result is an index into the list and not the office's code: index 2 is office 3. A
    // department without an office gives -1.
    EXPECT_EQ(budget::officeOfDepartment(offices, s("D3")), 2);  // the first of two
    EXPECT_EQ(budget::officeOfDepartment(offices, s("D1")), 0);
    EXPECT_EQ(budget::officeOfDepartment(offices, s("D5")), -1);
    EXPECT_EQ(budget::officeOfDepartment(offices, QString()), -1);  // never the office without department
    // Office 4 may be viewed by D3 although the lookup above names office 3 first, so the right
    // compares departments and does not depend on that lookup.
    EXPECT_TRUE(budget::mayViewOffice(d(), s("D3"), offices[3]));
    EXPECT_FALSE(budget::mayViewOffice(d(), s("D3"), offices[0]));
    // An empty department must not match the empty department of office 2, or a user without one
    // would be let in.
    EXPECT_FALSE(budget::mayViewOffice(d(), QString(), offices[1]));
    for (const auto &o : offices)
        EXPECT_TRUE(budget::mayViewOffice(d(), s("D9"), o));
    // The refresh refuses what the window would not offer.
    EXPECT_EQ(budget::executionTable(d(), s("D3"), offices[0], day(3)).outcome,
              budget::ExecutionTable::Outcome::NotAllowed);
    // With the right the call gets past the first check, and then finds no plan because office 2
    // has no department.
    EXPECT_EQ(budget::executionTable(d(), s("D9"), offices[1], day(3)).outcome,
              budget::ExecutionTable::Outcome::NoPlan);
}

// One fee fixture: office 7 with charges of every kind, office 8 with one.
class FeeIndicators : public ExecutionTest {
protected:
    void SetUp() override {
        clearExecutionTables();
        office(7, "物业一处", "D1");
        office(8, "物业二处", "D2");
        const qint64 h = household(7);
        // The arguments after the household are the month charged as 2 with year and month, the
        // fee type, the amount and, where it was paid, the day of collection.
        charge(h, "203101", "01", "100", day(1, 20));
        charge(h, "203102", "01", "100", day(3, 5));
        charge(h, "203103", "01", "100");
        charge(h, "203104", "01", "100", day(3, 6));        // a later month
        // Arrears are charges of earlier years still open when the year began: 50 unpaid and 70
        // collected in February make 120. The 80 below was collected in December 2030 and is no
        // longer part of them.
        charge(h, "203012", "01", "50");                    // arrears outstanding
        charge(h, "203011", "01", "70", day(2, 10));        // arrears collected this year
        charge(h, "203010", "01", "80", QDate(2030, 12, 20));  // collected before the year
        // Paid before the year but charged for January 2031, so it belongs to this year's charges
        // and counts as collected from January on.
        charge(h, "203101", "02", "60", QDate(2030, 12, 28));  // collected last year for this year
        charge(h, "203102", "03", nullptr);                 // no amount
        charge(h, "203101", "04", "999", day(1, 2));         // no indicator's type
        charge(household(8), "203101", "01", "1000");
    }

    // The cells as the office's own department sees them.
    static budget::IndicatorCells cellsFor(int officeCode, int month, const std::vector<budget::ExecutionRow> &rows = {}) {
        // The office's own department is passed as the viewer, because the sums stay blank for a
        // department that may not look at the office.
        return budget::indicatorCells(budget::feeSums(d(), ownDept(officeCode), officeCode, day(month, 1)), rows);
    }
    static QString ownDept(int officeCode) { return officeCode == 7 ? s("D1") : s("D2"); }
    // Rows count from 1 and columns from 2, as in the table shown. Column 1 is not in the cells,
    // and asking for it would run out of range.
    static QString cell(const budget::IndicatorCells &c, int row, int col) { return c[size_t(row - 1)][size_t(col - 2)]; }
};

TEST_F(FeeIndicators, SumsTheOfficesChargesUpToTheMonth) {
    struct Expect {
        int row, col;
        const char *text;
    };
    // In row 1, three months charged make 300 and two of them were collected, 200. Columns 7 and 8
    // stop at February, 200 charged and 100 collected, and column 5 is the rate of those two,
    // 50.00%. Rows 4 and 8 total the rows above them: 300 + 60 = 360 and 200 + 60 = 260. A charge
    // without amount shows 0, while no collection leaves the cell empty.
    const auto march = cellsFor(7, 3);
    for (const Expect &e : std::vector<Expect>{
             {1, 2, "300.00"}, {1, 3, "200.00"}, {1, 7, "200.00"}, {1, 8, "100.00"}, {1, 5, "50.00%"},
             {2, 2, "60.00"}, {2, 3, "60.00"}, {2, 7, "60.00"}, {2, 8, "60.00"}, {2, 5, "100.00%"},
             {3, 2, "0"}, {3, 3, ""}, {3, 7, "0"}, {3, 8, ""}, {3, 5, ""},
             {4, 2, "360.00"}, {4, 3, "260.00"},
             {5, 2, "120.00"}, {5, 3, "70.00"}, {5, 7, "120.00"}, {5, 8, "70.00"}, {5, 5, "58.33%"},
             {6, 2, ""}, {6, 3, ""}, {7, 2, ""},
             {8, 2, "120.00"}, {8, 3, "70.00"},
             {9, 2, ""}, {10, 3, ""}, {1, 4, ""}, {1, 6, ""}}) {
        EXPECT_EQ(cell(march, e.row, e.col), s(e.text)) << "row " << e.row << " col " << e.col;
    }
}

TEST_F(FeeIndicators, JanuaryHasNoMonthBefore) {
    const auto january = cellsFor(7, 1);
    EXPECT_EQ(cell(january, 1, 2), s("100.00"));
    EXPECT_EQ(cell(january, 1, 3), s("100.00"));
    EXPECT_EQ(cell(january, 2, 3), s("60.00"));
    // Up to the month before January there is nothing of this year, so these cells stay empty
    // instead of showing a zero.
    for (int row : {1, 2, 3}) {
        EXPECT_EQ(cell(january, row, 7), QString());
        EXPECT_EQ(cell(january, row, 8), QString());
        EXPECT_EQ(cell(january, row, 5), QString());
    }
    EXPECT_EQ(cell(january, 5, 2), s("120.00"));
    EXPECT_EQ(cell(january, 5, 3), QString());  // the arrears were collected in February
    // Arrears date from before the year, so their total already stands in the column for the month
    // before, even in January.
    EXPECT_EQ(cell(january, 5, 7), s("120.00"));
    EXPECT_EQ(cell(january, 5, 8), QString());
}

TEST_F(FeeIndicators, AnotherOfficeAndASecondConnectionSeeTheirOwnFigures) {
    const auto other = cellsFor(8, 3);
    EXPECT_EQ(cell(other, 1, 2), s("1000.00"));
    // The one charge of office 8 has no day of collection, and an empty sum leaves the cell blank.
    EXPECT_EQ(cell(other, 1, 3), QString());
    EXPECT_EQ(cell(other, 5, 2), QString());
    // Two workstations at once: nothing is created or dropped, so neither
    // disturbs the other and both get the same figures.
    const QStringList tablesBefore = d().database().tables();
    const db::Db second = database()->openSecond(s("second"));
    // The query stays open on its first row while the second connection reads, so the two are
    // really at work at the same time.
    QSqlQuery open = d().exec(s("SELECT ZJ_LX FROM WYZJ"));
    ASSERT_TRUE(open.next());
    EXPECT_EQ(budget::indicatorCells(budget::feeSums(second, s("D1"), 7, day(3, 1)), {}), cellsFor(7, 3));
    EXPECT_EQ(d().database().tables(), tablesBefore);
}

// The sums are read for a user who may look at the office, whoever calls:
// another office's department gets nothing counted, the right opens it.
TEST_F(FeeIndicators, AnotherOfficesFiguresNeedTheRight) {
    const auto sums = [](const char *viewer, int officeCode) {
        return budget::indicatorCells(budget::feeSums(d(), s(viewer), officeCode, day(3, 1)), {});
    };
    // Blank sums sent through the same function give the cells to compare with, so a refusal is
    // checked in every cell. An office that does not exist gives the same.
    const auto nothing = budget::indicatorCells(budget::FeeSums{}, {});
    EXPECT_EQ(sums("D2", 7), nothing);
    EXPECT_EQ(sums("D1", 99), nothing);
    EXPECT_EQ(cell(sums("D1", 7), 1, 2), s("300.00"));
    viewRight("D2");
    EXPECT_EQ(sums("D2", 7), cellsFor(7, 3));
}

TEST_F(FeeIndicators, BudgetRowsComeFromTheExecutionRows) {
    const auto row = [](const char *subject, int budgetYuan, int actualYuan) {
        budget::ExecutionRow r;
        r.subject = s(subject);
        r.figures.cumBudget = Money::fromInt(budgetYuan);
        r.figures.cumActual = Money::fromInt(actualYuan);
        return r;
    };
    // The code occurs twice, and the result must be the later row's 400, neither the first row's
    // 100 nor their sum of 500. The rate is 100 / 400 = 25.00%.
    const auto cells = cellsFor(7, 3, {row(" 6401.11", 100, 1), row("6401.11", 400, 100), row("9000", 0, 50)});
    EXPECT_EQ(cell(cells, 9, 2), s("400.00"));  // the later row of the code
    EXPECT_EQ(cell(cells, 9, 3), s("100.00"));
    EXPECT_EQ(cell(cells, 9, 4), s("25.00%"));
    EXPECT_EQ(cell(cells, 10, 2), s(".00"));
    EXPECT_EQ(cell(cells, 10, 3), s("50.00"));
    EXPECT_EQ(cell(cells, 10, 4), QString());  // a zero budget gives no rate
    // The code must match as a whole: 6401 is only the beginning of 6401.11 and fills neither row.
    const auto absent = cellsFor(7, 3, {row("6401", 400, 100)});
    EXPECT_EQ(cell(absent, 9, 2), QString());
    EXPECT_EQ(cell(absent, 10, 2), QString());
}

}  // namespace
