// The funds running report: figures per (year, month) from one small set
// of plans, funds, receipts, allocations, quota plans and reimbursement
// forms in every state, and the window as a user drives it.
#include "core/CoreWindows.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "plan/FundsRunningReport.h"
#include "plan/PlanWindows.h"
#include "plan/FundsRunningReportWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/SuperuserMainWindow.h"
#include "support/TestDb.h"

#include <QtTest>
#include <gtest/gtest.h>

namespace {

using plan::FundRow;
using plan::SchoolFundsRow;

QString u(const char *s) { return QString::fromUtf8(s); }
// The parse result is dereferenced unchecked, so the text must be a valid amount. Amounts stay as
// text up to this point, which keeps values such as 0.005 exact.
Money m(const char *s) { return *Money::parse(u(s)); }
QVariant mv(const char *s) { return QVariant::fromValue(m(s)); }
QVariant at(int y, int mo, int d) { return QDate(y, mo, d); }

const OleColorValue kTeachingColour = RGB(204, 255, 204);

// How far a reimbursement form has come. addForm turns the state into dates and flags: Pending has
// a submission date only, Approved and Rejected also a decision date, and Returned is an approved
// form that also carries the cashier's return flag and date. The expected figures count Pending
// and Approved and leave out the other three.
enum class State { Unsubmitted, Pending, Approved, Rejected, Returned };

// Gives each test the same rows, most of them in 2023, with a few placed just outside what a
// figure should count. The expected figures are worked out by hand from these rows, so a changed
// amount or date here also changes kCases, the totals test and the window test.
class RunningReportTest : public test::DbTest {
protected:
    void SetUp() override {
        // These are the tables the fill functions write to. They are emptied first because the
        // rows use fixed numbers and rows left from an earlier test would enter the sums.
        clearTables({u("经费类别设置"), u("财务科目"), u("预算计划"), u("预算详细"), u("报销单表"), u("报销单明细"),
                     u("KT课题划拨记录"), u("额度计划"), u("ZX专项信息"), u("ZX专项到款记录"), u("KT课题信息"),
                     u("KT课题到款记录")});
        fillMasterData();
        fillPlans();
        fillSchoolFundsUse();
        fillSpecialFunds();
        fillProjects();
    }

    static void exec(const char *sql, const QVariantList &values) { db().exec(u(sql), values); }

    // Writes one form and its lines. A single date serves as form date, submission date, decision
    // date and return date, so the state alone decides which of the last three are null. The fund
    // is a category code for school funds, and a fund or project number for the other kinds.
    static void addForm(const char *kind, const QString &fund, const QVariant &date, State state,
                     const std::vector<std::pair<const char *, const char *>> &lines) {
        // 审批通过 is written as 1 for every state but Rejected, so even an unsubmitted form carries
        // it. Whether a form was submitted or decided shows in its dates, not in that flag.
        const bool submitted = state != State::Unsubmitted;
        const bool decided = state == State::Approved || state == State::Rejected || state == State::Returned;
        const qint64 id = db().insertReturningId(
            u("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报批日期, 审批日期, 审批通过, 出纳退回, "
              "出纳退回日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {u("BX-") + QString::number(++formSerial), u(kind), fund, date, submitted ? date : QVariant(),
             decided ? date : QVariant(), state == State::Rejected ? 0 : 1, state == State::Returned ? 1 : 0,
             state == State::Returned ? date : QVariant()},
            u("报销单ID"));
        // The lines hang on the generated 报销单ID, not on the BX number. One form may name the same
        // subject several times, and those lines add up.
        for (const auto &[subject, amount] : lines)
            exec("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)", {id, u(subject), mv(amount)});
    }

    // Category 01 gets a colour and 03 none, so that both cases reach the report and the grid. The
    // subjects 9999999 and 5010301, used further down, are deliberately absent here.
    static void fillMasterData() {
        exec("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 底色) VALUES ('01', '教学经费', ?)",
             {qint64(kTeachingColour)});
        exec("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('03', '行政经费')", {});
        for (const auto &[code, name] : {std::pair{"5010201", "办公费"}, {"5010203", "差旅费"}, {"5010204", "会议费"}})
            exec("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)", {u(code), u(name)});
    }

    // A started department plan of 2023 comes first and looks like an
    // annual row; the annual plan of 2024 has not been started.
    static void fillPlans() {
        // This row has the year, the approval flag and a completion date, so only its 部门代号 sets it
        // apart from an annual plan. If it were picked, 5010201 would show a plan of 999,999.
        exec("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号) VALUES ('2023-002-A01', 2023, 1, ?, '002')",
             {at(2023, 1, 2)});
        exec("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 年度预算总额) VALUES ('2023-002-A01', '01', '5010201', 999999)",
             {});
        // The annual plan counts as started through its 审核完成日期; 审核通过 is not set here. JH-2024
        // below lacks that date and so must not be found.
        exec("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES ('JH-2023', 2023, ?)", {at(2023, 1, 5)});
        exec("INSERT INTO 预算计划 (计划编号, 年度) VALUES ('JH-2024', 2024)", {});
        // The rows go in out of order, while the expected rows run by category and then subject.
        // The plan figure is budget plus carry-over: 100,000.00 + 5,000.005 = 105,000.005, and a
        // null carry-over adds nothing, so 5010203 stays at 50,000. The half cents are there to
        // exercise rounding.
        const struct {
            const char *category, *subject, *budget;
            QVariant carried;
        } rows[] = {
            {"03", "5010204", "80000.10", mv("0.005")},
            {"01", "5010203", "50000.00", QVariant()},
            {"01", "5010201", "100000.00", mv("5000.005")},
            {"03", "9999999", "70000.00", QVariant()},  // unknown item: not shown
        };
        for (const auto &r : rows)
            exec("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 年度预算总额, 上年度结转) VALUES ('JH-2023', ?, ?, ?, ?)",
                 {u(r.category), u(r.subject), mv(r.budget), r.carried});
        exec("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 年度预算总额) VALUES ('JH-2024', '01', '5010201', 1)", {});
    }

    static void fillSchoolFundsUse() {
        const char *school = "办学经费";
        addForm(school, u("01"), at(2023, 1, 15), State::Approved, {{"5010201", "1000.00"}, {"5010203", "200.00"}});
        // Three lines on one subject in one form: 0.10 + 0.20 + 299.70 must give exactly 300,
        // which binary floating point does not promise.
        addForm(school, u("01"), at(2023, 2, 10), State::Pending, {{"5010201", "0.10"}, {"5010201", "0.20"}, {"5010201", "299.70"}});
        addForm(school, u("01"), at(2023, 2, 20), State::Rejected, {{"5010201", "5000.00"}});
        addForm(school, u("01"), at(2023, 3, 5), State::Unsubmitted, {{"5010201", "7000.00"}});
        addForm(school, u("01"), at(2023, 3, 10), State::Returned, {{"5010201", "8000.00"}});
        // The time of day matters: a month's end compared as midnight of the 31st would lose this
        // form.
        addForm(school, u("01"), QDateTime(QDate(2023, 3, 31), QTime(18, 30)), State::Approved, {{"5010201", "123.45"}});
        addForm(school, u("01"), at(2022, 12, 20), State::Approved, {{"5010201", "4444.00"}});  // another year
        addForm(school, u("03"), at(2023, 3, 1), State::Approved, {{"5010204", "1000.05"}});
        // The fund code 01 matches a school category, so only the form's kind keeps these 77.00
        // out of the school figures.
        addForm("专项经费", u("01"), at(2023, 1, 9), State::Approved, {{"5010201", "77.00"}});  // another kind

        // An allocation counts on two sides. It uses up school funds on category 01, subject
        // 5010203, in its month, and it is money received by project KT-A.
        const char *allocation = "INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额) "
                                 "VALUES (?, 'KT-A', '01', '5010203', ?, ?)";
        exec(allocation, {u("DK-1"), at(2023, 2, 15), mv("2500.00")});
        exec(allocation, {u("DK-2"), at(2023, 3, 20), mv("1500.00")});
        // Dated in 2022, so it leaves the 2023 school funds alone, yet it still belongs to what
        // KT-A has received: 10,000 + 700 = 10,700 in January.
        exec(allocation, {u("DK-3"), at(2022, 11, 1), mv("700.00")});

        const char *quota = "INSERT INTO 额度计划 (编号, 年份, 经费类别, 经费科目, 额度计划, 拨付日期) VALUES (?, ?, ?, ?, ?, ?)";
        // The plan's year decides which budget pays, and the date decides when. Paid out in
        // December 2022 for 2023, it lowers the opening balance of January: 105,000.005 - 1,200 =
        // 103,800.005.
        exec(quota, {u("ED-1"), u("2023"), u("01"), u("5010201"), mv("1200.00"), at(2022, 12, 28)});
        exec(quota, {u("ED-2"), u("2023"), u("03"), u("5010204"), mv("600.00"), at(2023, 3, 15)});
        exec(quota, {u("ED-3"), u("2023"), u("03"), u("5010204"), mv("999.00"), QVariant()});  // not started
        // The reverse case: the date falls in February 2023 but the year is 2022, so February's
        // use of 5010201 stays at 300.
        exec(quota, {u("ED-4"), u("2022"), u("01"), u("5010201"), mv("333.00"), at(2023, 2, 1)});  // another year
    }

    static void fillSpecialFunds() {
        // The 执行日期 tells whether a fund has started. ZX-3 has a start date but no 执行日期 and is
        // never listed, while ZX-2 begins and ends in March and is expected in that month alone.
        const char *fund = "INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期, 执行日期, 终止日期) VALUES (?, ?, ?, ?, ?, ?)";
        exec(fund, {u("ZX-1"), u("专项甲"), mv("100000"), at(2022, 6, 1), at(2022, 6, 5), QVariant()});
        exec(fund, {u("ZX-2"), u("专项乙"), mv("50000"), at(2023, 3, 1), at(2023, 3, 1), at(2023, 3, 31)});
        exec(fund, {u("ZX-3"), u("专项丙"), mv("30000"), at(2022, 1, 1), QVariant(), QVariant()});  // not started
        const char *receipt = "INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号, 到款日期, 到款金额) VALUES (?, ?, ?, ?)";
        exec(receipt, {u("DK-1"), u("ZX-1"), at(2022, 7, 1), mv("30000")});
        exec(receipt, {u("DK-2"), u("ZX-1"), at(2023, 2, 10), mv("20000")});
        // Receipts count up to the end of the month shown: ZX-1 stands at 30,000 + 20,000 = 50,000
        // in March and reaches 55,000 in April.
        exec(receipt, {u("DK-3"), u("ZX-1"), at(2023, 4, 1), mv("5000")});
        exec(receipt, {u("DK-4"), u("ZX-2"), at(2023, 3, 2), mv("10000")});
        const char *kind = "专项经费";
        // Subject 5010301 is not in 财务科目, yet the amount counts as used: for special funds the use
        // is summed per fund, not per subject.
        addForm(kind, u("ZX-1"), at(2022, 8, 1), State::Approved, {{"5010301", "4000.00"}});
        addForm(kind, u("ZX-1"), at(2023, 2, 11), State::Pending, {{"5010301", "1000.50"}});
        addForm(kind, u("ZX-1"), at(2023, 3, 15), State::Returned, {{"5010301", "900.00"}});
        addForm(kind, u("ZX-1"), at(2023, 3, 16), State::Rejected, {{"5010301", "800.00"}});
        addForm(kind, u("ZX-2"), at(2023, 3, 20), State::Approved, {{"5010204", "2500.25"}});
    }

    static void fillProjects() {
        const char *project = "INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间, 锁定日期, 终止日期) VALUES (?, ?, ?, ?, ?, ?)";
        // Without an amount, as another program stored it.
        test::execAsAnotherProgram(db(), u(project), {u("KT-A"), u("课题A"), QVariant(), at(2022, 10, 1), at(2022, 10, 2), QVariant()});
        exec(project, {u("KT-B"), u("课题B"), mv("40000"), at(2023, 2, 1), QVariant(), QVariant()});  // not locked
        // Ends on the last day of February, so it is listed in February and gone in March. KT-B
        // above has no 锁定日期 and does not appear at all.
        exec(project, {u("KT-C"), u("课题C"), mv("60000"), at(2023, 1, 1), at(2023, 1, 1), at(2023, 2, 28)});
        const char *receipt = "INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额) VALUES (?, ?, ?, ?)";
        exec(receipt, {u("DK-1"), u("KT-A"), at(2023, 1, 20), mv("10000")});
        exec(receipt, {u("DK-2"), u("KT-C"), at(2023, 1, 10), mv("6000")});
        const char *kind = "课题经费";
        // Both lines count for the project, 1,000 + 500 = 1,500. The line on 5010201 does not
        // touch the school funds' row for that subject, because the form is of another kind.
        addForm(kind, u("KT-A"), at(2023, 3, 3), State::Approved, {{"5010203", "1000.00"}, {"5010201", "500.00"}});
        addForm(kind, u("KT-A"), at(2023, 2, 1), State::Unsubmitted, {{"5010203", "9999.00"}});
        addForm(kind, u("KT-C"), at(2023, 2, 5), State::Pending, {{"5010203", "700.00"}});
    }

    // Not reset between tests, so form numbers keep rising through the run even though the tables
    // are emptied.
    static inline int formSerial = 0;
};

// Expected figures, as exact amounts: code, plan, before/received,
// in month/used, after/balance.
struct Expected {
    const char *code;
    const char *a, *b, *c, *d;
};

// One month's expected rows for the three lists. The rows are compared as ordered lists, so their
// order is checked along with the figures.
struct MonthCase {
    int year, month;
    std::vector<Expected> school, special, projects;
};

// School rows are per month: what one month leaves is the balance the next starts from, as
// 102,800.005 does from January to February. Fund and project rows are cumulative up to the
// month's end, with balance = received - used. ZX-1 in February: 50,000 - (4,000 + 1,000.50) =
// 44,999.50.
const MonthCase kCases[] = {
    // January: the quota plan of the year started last December is already
    // used before the month; the other year's form and the allocation of
    // November do not touch the school funds.
    {2023, 1,
     {{"5010201", "105000.005", "103800.005", "1000", "102800.005"},
      {"5010203", "50000", "50000", "200", "49800"},
      {"5010204", "80000.105", "80000.105", "0", "80000.105"}},
     {{"ZX-1", "100000", "30000", "4000", "26000"}},
     {{"KT-A", "0", "10700", "0", "10700"}, {"KT-C", "60000", "6000", "0", "6000"}}},
    // February: the pending form counts (0.10 + 0.20 + 299.70 exactly),
    // the rejected one does not; an allocation is used on the plan row.
    {2023, 2,
     {{"5010201", "105000.005", "102800.005", "300", "102500.005"},
      {"5010203", "50000", "49800", "2500", "47300"},
      {"5010204", "80000.105", "80000.105", "0", "80000.105"}},
     {{"ZX-1", "100000", "50000", "5000.50", "44999.50"}},
     {{"KT-A", "0", "13200", "0", "13200"}, {"KT-C", "60000", "6000", "700", "5300"}}},
    // March: unsubmitted and returned forms never count, a form late on
    // the last day does; a quota plan started in the month; the special
    // fund ending this month is listed, the project that ended is not.
    {2023, 3,
     {{"5010201", "105000.005", "102500.005", "123.45", "102376.555"},
      {"5010203", "50000", "47300", "1500", "45800"},
      {"5010204", "80000.105", "80000.105", "1600.05", "78400.055"}},
     {{"ZX-1", "100000", "50000", "5000.50", "44999.50"}, {"ZX-2", "50000", "10000", "2500.25", "7499.75"}},
     {{"KT-A", "0", "14700", "1500", "13200"}}},
    {2023, 4,
     {{"5010201", "105000.005", "102376.555", "0", "102376.555"},
      {"5010203", "50000", "45800", "0", "45800"},
      {"5010204", "80000.105", "78400.055", "0", "78400.055"}},
     {{"ZX-1", "100000", "55000", "5000.50", "49999.50"}},
     {{"KT-A", "0", "14700", "1500", "13200"}}},
};

// "code a b c d" with the amounts as exact four-decimal texts.
QStringList describe(const std::vector<Expected> &rows) {
    QStringList out;
    for (const Expected &e : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(u(e.code), m(e.a).format(4, false), m(e.b).format(4, false), m(e.c).format(4, false),
                        m(e.d).format(4, false));
    return out;
}

// Puts the report's rows into the same text form as describe, so a failure prints whole rows side
// by side. Four decimals are needed because two would hide the half cents.
QStringList describeSchool(const std::vector<SchoolFundsRow> &rows) {
    QStringList out;
    for (const SchoolFundsRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.subjectCode, r.plan.format(4, false), r.balanceBefore.format(4, false),
                        r.usedInMonth.format(4, false), r.balanceAfter.format(4, false));
    return out;
}

// The counterpart for special funds and projects, which share FundRow. Its columns stand in the
// order of Expected: plan, received, used, balance.
QStringList describeFunds(const std::vector<FundRow> &rows) {
    QStringList out;
    for (const FundRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.code, r.plan.format(4, false), r.received.format(4, false), r.used.format(4, false),
                        r.balance.format(4, false));
    return out;
}

TEST_F(RunningReportTest, FiguresPerMonth) {
    const plan::FundsRunningReport report;
    const QString plan = report.startedPlanNumber(2023);
    // The school figures are read by this plan number, so the test stops here if it is wrong. The
    // other two lists take only year and month.
    ASSERT_EQ(plan, u("JH-2023"));
    for (const MonthCase &c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        EXPECT_EQ(describeSchool(report.schoolFunds(plan, c.year, c.month)), describe(c.school));
        EXPECT_EQ(describeFunds(report.specialFunds(c.year, c.month)), describe(c.special));
        EXPECT_EQ(describeFunds(report.researchProjects(c.year, c.month)), describe(c.projects));
    }
}

TEST_F(RunningReportTest, SchoolRowsCarryCategoryNamesAndColours) {
    const plan::FundsRunningReport report;
    const auto rows = report.schoolFunds(u("JH-2023"), 2023, 3);
    // Stops the test before the indexing below if the count is off. Three rows, not four: the plan
    // line on 9999999 has no subject to show.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].categoryName, u("教学经费"));
    EXPECT_EQ(rows[0].subjectName, u("办公费"));
    EXPECT_EQ(rows[0].backColour, std::optional<quint32>(kTeachingColour));
    EXPECT_EQ(rows[2].categoryName, u("行政经费"));
    // Category 03 was stored without a colour, and that must arrive as no value rather than as
    // colour 0, which would be black.
    EXPECT_EQ(rows[2].backColour, std::nullopt);
}

TEST_F(RunningReportTest, OnlyStartedAnnualPlansAreFound) {
    const plan::FundsRunningReport report;
    EXPECT_EQ(report.startedPlanNumber(2023), u("JH-2023"));  // not the department plan
    EXPECT_EQ(report.startedPlanNumber(2024), QString());     // not started
    EXPECT_EQ(report.startedPlanNumber(2022), QString());     // none
}

// The totals are sums of rounded figures, so that a column adds up on paper. Rounding the exact
// sum instead would give a cent less in three of the four columns.
TEST_F(RunningReportTest, TotalsAddTheFiguresAsShown) {
    const plan::FundsRunningReport report;
    const plan::ColumnTotals t = plan::totalsAsShown(report.schoolFunds(u("JH-2023"), 2023, 3));
    // 105,000.01 + 50,000.00 + 80,000.11, though the exact plans add up to 235,000.11.
    EXPECT_EQ(t[0].toGrouped(), u("235,000.12"));
    // 102,500.01 + 47,300.00 + 80,000.11; the exact balances add up to 229,800.11.
    EXPECT_EQ(t[1].toGrouped(), u("229,800.12"));
    EXPECT_EQ(t[2].toGrouped(), u("3,223.50"));
    // 102,376.56 + 45,800.00 + 78,400.06. It also equals 229,800.12 - 3,223.50, so the total row
    // agrees with itself in this month.
    EXPECT_EQ(t[3].toGrouped(), u("226,576.62"));
    // Half a cent rounds away from zero on the negative side too; anything below half a cent drops
    // to zero.
    EXPECT_EQ(plan::roundedToCents(m("-0.005")), m("-0.01"));
    EXPECT_EQ(plan::roundedToCents(m("0.0049")), Money());
}

// ------------------------------------------------------------ the window

class RunningReportWindowTest : public RunningReportTest {
protected:
    void SetUp() override {
        // The rows are stored before any window exists, because the form reads them as soon as it
        // opens.
        RunningReportTest::SetUp();
        plan::registerPlanWindows();
        main_ = std::make_unique<test::SuperuserMainWindow>();
    }
    void TearDown() override { main_.reset(); }
    frm经费运行情况 *openFromMenu() { return main_->openFromMenu<frm经费运行情况>(u("经费运行情况")); }
    // Takes every column of the grid, so an added or missing column fails the comparison as well
    // as a wrong text.
    static QStringList row(FlexGrid *g, int r) {
        QStringList out;
        for (int c = 0; c < g->Cols(); ++c)
            out << g->TextMatrix(r, c);
        return out;
    }
    // Reads four total labels in a row, starting at the given index: 1 for the school funds, 5 for
    // the special funds and 10 for the projects. The last group does not start at 9.
    static QStringList totals(frm经费运行情况 *w, int first) {
        QStringList out;
        for (int i = first; i < first + 4; ++i)
            out << w->Label2[i]->text();
        return out;
    }
    std::unique_ptr<test::SuperuserMainWindow> main_;
};

TEST_F(RunningReportWindowTest, OpensOnTheCurrentMonthAndShowsAChosenMonth) {
    const QDate today = QDate::currentDate();
    // In 2023 the form would find JH-2023 on opening and ask nothing. In another year no started
    // plan exists, which the first half of this test relies on.
    ASSERT_NE(today.year(), 2023);
    // Must exist before the form opens, since opening already brings up the message about the
    // missing plan.
    dlg::DialogScript script;
    frm经费运行情况 *w = openFromMenu();
    ASSERT_NE(w, nullptr);

    // The current year has no plan: the message, every month disabled, and
    // still the current month of the special funds and projects.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QString::number(today.year()) + u(" 年度经费预算计划没有找到，请核对"));
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    EXPECT_EQ(w->Text1->text(), QString::number(today.year()));
    // The buttons count from 0, so month n is Option1[n - 1]. The current month stays chosen
    // although its button is disabled.
    EXPECT_TRUE(w->Option1[today.month() - 1]->Value());
    for (OptionButton *b : w->Option1)
        EXPECT_FALSE(b->isEnabled());
    // One row is the heading alone.
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(totals(w, 1), QStringList({u("0.00"), u("0.00"), u("0.00"), u("0.00")}));
    // Heading and ZX-1: ZX-2 has ended and ZX-3 never started. Its figures are those of April
    // 2023, as nothing is booked later.
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 2);
    EXPECT_EQ(row(w->MSFlexGrid2, 1),
              QStringList({u("专项甲"), u("100,000.00"), u("55,000.00"), u("5,000.50"), u("49,999.50")}));

    // Another year with a plan: all months, December first.
    w->Text1->setText(u("2023"));
    // Still the one message from opening: a year with a started plan asks nothing.
    EXPECT_EQ(script.asked().size(), 1u);
    for (OptionButton *b : w->Option1)
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(w->Option1[11]->Value());

    QTest::mouseClick(w->Option1[2], Qt::LeftButton);  // 三月
    EXPECT_TRUE(w->Option1[2]->Value());
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 4);
    // The grid shows cents: 105,000.005 appears as 105,000.01 and 102,376.555 as 102,376.56. The
    // category name stands in each row's text, and merging column 0 is what lets equal neighbours
    // appear as one cell.
    EXPECT_EQ(row(g, 1), QStringList({u("教学经费"), u("5010201"), u("办公费"), u("105,000.01"), u("102,500.01"),
                                      u("123.45"), u("102,376.56")}));
    EXPECT_EQ(row(g, 2), QStringList({u("教学经费"), u("5010203"), u("差旅费"), u("50,000.00"), u("47,300.00"),
                                      u("1,500.00"), u("45,800.00")}));
    EXPECT_EQ(row(g, 3), QStringList({u("行政经费"), u("5010204"), u("会议费"), u("80,000.11"), u("80,000.11"),
                                      u("1,600.05"), u("78,400.06")}));
    EXPECT_EQ(totals(w, 1), QStringList({u("235,000.12"), u("229,800.12"), u("3,223.50"), u("226,576.62")}));
    EXPECT_TRUE(g->MergeCol(0));
    // CellBackColor speaks of the current cell, so row and column are set first. Column 6 is the
    // last one, which shows that the colour reaches the end of the row.
    g->setRow(1);
    g->setCol(6);
    EXPECT_EQ(g->CellBackColor(), kTeachingColour);
    g->setRow(3);
    EXPECT_EQ(g->CellBackColor(), 0u);  // no colour of its own

    ASSERT_EQ(w->MSFlexGrid2->Rows(), 3);
    EXPECT_EQ(row(w->MSFlexGrid2, 2),
              QStringList({u("专项乙"), u("50,000.00"), u("10,000.00"), u("2,500.25"), u("7,499.75")}));
    // 100,000 + 50,000 planned, and 5,000.50 + 2,500.25 = 7,500.75 used.
    EXPECT_EQ(totals(w, 5), QStringList({u("150,000.00"), u("60,000.00"), u("7,500.75"), u("52,499.25")}));
    ASSERT_EQ(w->MSFlexGrid3->Rows(), 2);
    // KT-A was stored without an amount and shows 0.00 as its plan, while its balance still comes
    // from received minus used.
    EXPECT_EQ(row(w->MSFlexGrid3, 1),
              QStringList({u("课题A"), u("0.00"), u("14,700.00"), u("1,500.00"), u("13,200.00")}));
    EXPECT_EQ(totals(w, 10), QStringList({u("0.00"), u("14,700.00"), u("1,500.00"), u("13,200.00")}));

    // A new size of the main window lays the page out again and keeps the rows.
    (*main_)->resize((*main_)->width() - 120, (*main_)->height() - 90);
    // Lets pending events run, so that the new layout is in place before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(3, 6), u("78,400.06"));
    EXPECT_EQ(w->Label2[4]->text(), u("226,576.62"));
    // The bottom edge of Picture3 must land on the height of Picture1 after the window has shrunk.
    EXPECT_EQ(w->Picture3->y() + w->Picture3->height(), w->Picture1->height());

    // A short year disables the months silently; a year without a started
    // plan says so; nothing of the year shown before stays in the lists.
    w->Text1->setText(u("202"));
    EXPECT_EQ(script.asked().size(), 1u);
    w->Text1->setText(u("2023"));
    // Makes sure the lists are filled again; otherwise the checks for empty lists after 2024 would
    // prove nothing.
    ASSERT_EQ(g->Rows(), 4);
    w->Text1->setText(u("2024"));
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.last()->text, u("2024 年度经费预算计划没有找到，请核对"));
    // Unlike on opening, no month stays chosen here. With no month there is nothing to list, so
    // the special funds and projects are emptied too, although they need no plan.
    for (OptionButton *b : w->Option1) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->Value());
    }
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(w->MSFlexGrid2->Rows(), 1);
    EXPECT_EQ(w->MSFlexGrid3->Rows(), 1);
    EXPECT_EQ(totals(w, 1), QStringList({u("0.00"), u("0.00"), u("0.00"), u("0.00")}));
    EXPECT_EQ(totals(w, 5), QStringList({u("0.00"), u("0.00"), u("0.00"), u("0.00")}));

    // Command1 closes the form, and it must then no longer count as loaded.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_FALSE(isFormLoaded<frm经费运行情况>());
}

}  // namespace
