// Department plans as their data functions make and read them: numbers per
// year, plan word and department (also two workstations numbering one key at
// once), a plan made from a system whose formulas were never copied, lines
// named by their own system, the comparison of two plans, and a department
// plan beside its year's annual plan.
#include "DeptPlanFixture.h"
#include "plan/AnnualPlanData.h"
#include "plan/cmdlYSJH.h"
#include "plan/cmdlYSSP.h"
#include "plan/cmdlYSTX.h"
#include "support/ChildProcesses.h"

#include <QSet>
#include <functional>

using namespace dplan_test;

namespace {

// The initialiser runs while the program's statics are set up, so the task is registered before a
// test can ask for it. runTogether finds it by the same text, so the two literals must change
// together.
const bool kNumbersPlans = test::registerChildTask(QStringLiteral("number-dept-plans"), [](const db::Db &conn,
                                                                                           const QStringList &args) {
    // A child shares no fixture with the test, so it logs in for itself on the connection it is
    // handed.
    const core::ActingUser maker = test::logIn(conn, kP1.employee, kPassword, kP1.dept, kP1.post);
    // A missing argument reads as an empty string and then as 0: the child would make no plan and
    // still return 0. The test therefore counts the plans as well as checking the exit codes. The
    // first creation not done ends the child with 1.
    for (int i = 0; i < args.value(0).toInt(); ++i)
        if (!plan::createDeptPlan(conn, maker, 2031, QStringLiteral("部门支出"), QStringLiteral("D1")).isDone())
            return 1;
    return 0;
});

class DeptPlanData : public DeptPlanTest {
protected:
    // Each test starts from empty plan tables and one system, 部门支出, with subjects S1 to S3. S3
    // carries a formula over rows 1 and 2; the last list gives the system a single approval step,
    // held by P1 of D1. Subjects such as S5 are left out on purpose by the tests that need a
    // subject unknown to the system.
    void SetUp() override {
        clearPlanTables();
        organisation();
        budgetSystem("TX1", "部门支出", 0, {{"S1", "办公费"}, {"S2", "差旅费"}, {"S3", "合计", "R1E+R2E"}},
                     {{1, "D1", "P1"}});
    }

    // Sets the subject alone; total, formula and the rest keep their defaults, which is enough
    // where a write is expected to be refused.
    static plan::NewPlanLine subjectLine(const char *subject) {
        plan::NewPlanLine l;
        l.subject = s(subject);
        return l;
    }

    // "subject name plan total" of lines.
    static QStringList shown(const std::vector<plan::DeptPlanLine> &lines) {
        QStringList out;
        // The four values go to one arg() call, which replaces all places in one pass, so a "%1"
        // inside a name would not be filled again. A line without a name shows two spaces in a
        // row, as in "S5  2031D1YS01 12".
        for (const auto &l : lines)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.subject, l.subjectName, l.plan, l.total.toShortText());
        return out;
    }
};

// The cases stand on both sides of the change of width: 99 still fills the two digits as YS99,
// while 100 no longer fits and becomes YS0100, a zero before its three digits.
TEST_F(DeptPlanData, NumbersKeepTwoDigitsAndPutAZeroBeforeOthers) {
    const std::pair<qint64, const char *> cases[] = {
        {1, "20150102YS01"}, {2, "20150102YS02"}, {10, "20150102YS10"}, {99, "20150102YS99"}, {100, "20150102YS0100"}};
    for (const auto &[running, number] : cases)
        EXPECT_EQ(plan::deptPlanNumber(2015, s("0102"), s("YS"), running), s(number)) << running;
}

// A key is year, plan word and department together. D1 reaches 02 in 2031, yet 2032 and D2 each
// begin at 01.
TEST_F(DeptPlanData, TheCounterRunsPerKeyAndStepsOverNumbersTaken) {
    EXPECT_EQ(makePlan("部门支出", {}), s("2031D1YS01"));
    EXPECT_EQ(makePlan("部门支出", {}), s("2031D1YS02"));
    EXPECT_EQ(makePlan("部门支出", {}, 2032), s("2032D1YS01"));
    EXPECT_EQ(makePlan("部门支出", {}, 2031, "D2"), s("2031D2YS01"));
    // A plan another program wrote holds the next number.
    d().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 审核状态) VALUES ('2031D1YS03', 2031, 'D1', '未审核')"));
    EXPECT_EQ(makePlan("部门支出", {}), s("2031D1YS04"));
    // The counter stood at 2 and 03 was taken, so the next plan got 04. The counter must keep 4,
    // the number really given, and not 3, the one merely tried.
    EXPECT_EQ(d().scalar(s("SELECT 流水号 FROM 预算流水号 WHERE 年 = 2031 AND 计划字 = 'YS' AND 部门代号 = 'D1'")).toInt(), 4);

    // A creation refused uses no number.
    EXPECT_EQ(plan::createDeptPlan(d(), user(kP1), 2031, s("没有的体系"), s("D1")).kind, db::WriteResult::Kind::Refused);
    // A year of three digits would make a number of another shape, so it is refused before the
    // counter moves.
    EXPECT_EQ(plan::createDeptPlan(d(), user(kP1), 203, s("部门支出"), s("D1")).reason, plan::kYearNotFourDigits);
    // 05 follows 04 directly: neither of the two refusals above left a gap.
    EXPECT_EQ(makePlan("部门支出", {}), s("2031D1YS05"));
}

TEST_F(DeptPlanData, TwoWorkstationsNumberingOneKeyAtOnceGetDistinctNumbers) {
    // Both children get this database's settings and so compete for the same counter row, eight
    // plans each. Separate processes have separate connections, which calls in one process through
    // d() would not show.
    const auto outcomes = test::runTogether(QStringLiteral("number-dept-plans"), database()->settings(), {{s("8")}, {s("8")}});
    for (const auto &o : outcomes)
        ASSERT_EQ(o.exitCode, 0) << o.output.toStdString();
    // A set drops repeats, so two plans sharing a number would make it smaller than 16. The loop
    // after it then proves that the numbers are 1 to 16 without a gap.
    QSet<QString> numbers;
    for (const auto &p : plan::allPlans(d()))
        numbers.insert(p.number);
    ASSERT_EQ(numbers.size(), 16);
    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(numbers.contains(plan::deptPlanNumber(2031, s("D1"), s("YS"), i))) << i;
    // No condition is needed here: 2031, D1 and YS is the only key this test numbers, so the table
    // holds one row.
    EXPECT_EQ(d().scalar(s("SELECT 流水号 FROM 预算流水号")).toInt(), 16);
}

TEST_F(DeptPlanData, ANewPlanTakesEveryLineOfASystemNeverCopiedInItsOrder) {
    // Rows stored out of their order, no formula copy in 公式表 but one for
    // a formula row without its own formula.
    const qint64 id = budgetSystem("TX2", "未复制体系", 0, {}, {});
    // The rows go in as 3, 1, 2, so reading them back in stored order would fail the test. S2 is
    // marked as a formula row but has no formula of its own; S1 is neither marked nor given one.
    for (const auto &[seq, subject, formula, marked] :
         {std::tuple{3, "S3", "R1E+R2E", 1}, {1, "S1", "", 0}, {2, "S2", "", 1}})
        d().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 公式, 是否有公式) VALUES (?, ?, ?, ?, ?, ?)"),
                 {id, seq, s(subject), s("名") + s(subject), db::orNull(s(formula)), marked});
    // The copy hangs on the ID of the system's detail row, not on the subject code, hence the
    // SELECT that looks the ID up after the insert.
    d().exec(s("INSERT INTO 公式表 (体系明细ID, 公式) SELECT ID, 'R1E*2' FROM 预算体系明细表 WHERE 明细科目代号 = 'S2' "
               "AND 体系ID = ?"),
             {id});
    cmdlYSJH data(d(), user(kP1));
    const auto lines = data.GetNewYSJH(s("未复制体系"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].subject, s("S1"));
    // S2 has to take its formula from 公式表, while S3, which has no row there, keeps the one in its
    // own detail row. Reading from only one of the two places would lose one of these formulas.
    EXPECT_EQ(lines[1].formula, s("R1E*2"));
    EXPECT_EQ(lines[2].formula, s("R1E+R2E"));

    const QString number = data.InsertYSJH(2031, s("未复制体系"), s("D1")).value.toString();
    for (const auto &l : lines)
        ASSERT_TRUE(data.InsertYSJHDetail(image(number), {l.subject, Money::fromInt(120), {}, l.formula, l.source, {}})
                        .isDone());
    // The lines were added in the order GetNewYSJH gave them, and the plan numbers them 1 to 3 in
    // that order.
    QStringList seqs;
    for (const auto &l : plan::planLines(d(), number))
        seqs << QStringLiteral("%1:%2").arg(l.seq).arg(l.subject);
    EXPECT_EQ(seqs, QStringList({s("1:S1"), s("2:S2"), s("3:S3")}));
    EXPECT_EQ(plan::findPlan(d(), number)->state, plan::kPlanNotSubmitted);
}

TEST_F(DeptPlanData, ALineIsNamedOnceByItsOwnSystem) {
    // TX9 names S1 twice and differently. A look-up of names by subject code alone would show S1
    // several times or under a wrong name; the plan's own system must decide.
    budgetSystem("TX9", "另一体系", 0, {{"S1", "另一个名字"}, {"S1", "又一个名字"}}, {});
    // S5 is not in the plan's system, so its line must still appear, with an empty name. The
    // amounts given to makePlan come back twelvefold as totals: 10 as 120 and 1 as 12.
    const QString number = makePlan("部门支出", {{"S1", 10}, {"S5", 1}});
    EXPECT_EQ(shown(plan::planLines(d(), number)), QStringList({s("S1 办公费 ") + number + s(" 120"),
                                                                 s("S5  ") + number + s(" 12")}));
}

TEST_F(DeptPlanData, LinesChangeOnlyWhileThePlanIsNotSubmitted) {
    const QString number = makePlan("部门支出", {{"S1", 10}});
    const auto notSubmitted = image(number);
    ASSERT_TRUE(plan::submitPlan(d(), user(kP1), notSubmitted).isDone());
    // The first image is older than the submission, the second is current. Both must give the
    // reason that the lines are locked, so the state is judged before the stale image is, and the
    // user learns the real cause.
    for (const auto &asRead : {notSubmitted, image(number)}) {
        EXPECT_EQ(plan::addPlanLine(d(), user(kP1), asRead, subjectLine("S2")).reason, plan::kPlanLinesLocked);
        EXPECT_EQ(plan::deletePlanLines(d(), user(kP1), asRead, lineImages(number)).reason, plan::kPlanLinesLocked);
    }
    const QString gone = makePlan("部门支出", {});
    const auto goneAsRead = image(gone);
    d().exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {gone});
    // The missing plan is reported even though the list of lines is empty: having nothing to
    // delete does not count as success.
    EXPECT_EQ(plan::deletePlanLines(d(), user(kP1), goneAsRead, {}).kind, db::WriteResult::Kind::Gone);
    const QString open = makePlan("部门支出", {{"S1", 10}, {"S2", 1}});
    EXPECT_TRUE(cmdlYSJH(d(), user(kP1)).DeleteYSJHDetail(image(open), lineImages(open)).isDone());
    EXPECT_TRUE(plan::planLines(d(), open).empty());
    // The submitted plan still has its one line after the refused deletions and after the other
    // plan was emptied.
    EXPECT_EQ(plan::planLines(d(), number).size(), 1u);
}

// The lines are deleted as the caller read them: a line changed, deleted or
// added meanwhile, a line of another plan or one line twice deletes none.
TEST_F(DeptPlanData, LinesAreDeletedOnlyAsRead) {
    const QString other = makePlan("部门支出", {{"S3", 3}});
    // The given lines are read first and the change in meanwhile is made after that, so a case
    // describes what happened between reading and deleting.
    struct Case {
        const char *what;
        std::function<void(const QString &plan)> meanwhile;
        std::function<std::vector<db::Image<plan::DepartmentPlanLine>>(const QString &plan)> given;
        db::WriteResult::Kind kind;
    };
    const auto asRead = [](const QString &plan) { return lineImages(plan); };
    const Case cases[] = {
        {"a line changed", [](const QString &plan) {
             // Only the second line is changed. The first is still as read, and it must stay too,
             // since a deletion takes all the given lines or none.
             d().exec(s("UPDATE 预算详细 SET 年度预算总额 = 1 WHERE 计划编号 = ? AND 序 = 2"), {plan});
         }, asRead, db::WriteResult::Kind::ChangedMeanwhile},
        {"a line deleted", [](const QString &plan) {
             d().exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ? AND 序 = 1"), {plan});
         }, asRead, db::WriteResult::Kind::Gone},
        {"a line added", [](const QString &plan) {
             // The two given lines are themselves unchanged here; what differs is that the plan
             // now has a third one the caller never saw.
             plan::NewPlanLine l;
             l.subject = s("S3");
             // ASSERT_TRUE returns from the function it stands in, so it works only because this
             // lambda returns nothing, and on failure it leaves the lambda, not the test.
             ASSERT_TRUE(plan::addPlanLine(d(), user(kP1), image(plan), l).isDone());
         }, asRead, db::WriteResult::Kind::ChangedMeanwhile},
        {"a line of another plan", [](const QString &) {}, [&](const QString &plan) {
             auto lines = lineImages(plan);
             lines.push_back(lineImages(other).front());
             return lines;
         }, db::WriteResult::Kind::Refused},
        {"one line twice", [](const QString &) {}, [](const QString &plan) {
             // The repeated line is a wrong request and not a change by someone else, so the kind
             // is Refused and not ChangedMeanwhile.
             auto lines = lineImages(plan);
             lines.push_back(lines.front());
             return lines;
         }, db::WriteResult::Kind::Refused},
    };
    for (const Case &c : cases) {
        const QString number = makePlan("部门支出", {{"S1", 10}, {"S2", 20}});
        const auto lines = c.given(number);
        c.meanwhile(number);
        // Counted after the change, so that only the deletion is measured: 2 lines for the changed
        // one, 1 after the deleted one, 3 after the added one.
        const int stored = int(plan::planLines(d(), number).size());
        // The plan's own image is read anew here, after the change. The results therefore come
        // from the lines given and not from a stale plan.
        EXPECT_EQ(plan::deletePlanLines(d(), user(kP1), image(number), lines).kind, c.kind) << c.what;
        EXPECT_EQ(int(plan::planLines(d(), number).size()), stored) << c.what;
    }
    EXPECT_EQ(plan::planLines(d(), other).size(), 1u);
}

// The expected lines run by subject and then by plan, and each stored line appears once. Pairing
// the lines of both plans by subject would show b's S2 twice, because a has two S2 lines. The
// names are 科目S1 and the like, not the system's 办公费, and S5 has one although the system lacks it.
TEST_F(DeptPlanData, TheComparisonShowsTheLinesOfSharedSubjectsOfBothPlans) {
    const QString a = makePlan("部门支出", {{"S1", 10}, {"S2", 20}, {"S2", 21}, {"S4", 40}});
    const QString b = makePlan("部门支出", {{"S1", 11}, {"S2", 22}, {"S3", 30}});
    const QString c = makePlan("部门支出", {{"S5", 50}});
    struct Case {
        QString current, other;
        QStringList expected;
    };
    const Case cases[] = {
        // Shared S1 and S2 (twice in a); S3 and S4 stand alone.
        {a, b, {s("S1 科目S1 ") + a + s(" 120"), s("S1 科目S1 ") + b + s(" 132"), s("S2 科目S2 ") + a + s(" 240"),
                s("S2 科目S2 ") + a + s(" 252"), s("S2 科目S2 ") + b + s(" 264")}},
        // A plan with itself: each line once.
        {c, c, {s("S5 科目S5 ") + c + s(" 600")}},
        // Nothing shared.
        {a, c, {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(shown(plan::comparePlans(d(), k.current, k.other)), k.expected) << k.current.toStdString();

    plan::storeComparison(d(), a, b);
    EXPECT_EQ(cmdlYSSP(d(), user(kP1)).GetJHBJJGInfo().size(), 5u);
    // Storing a comparison replaces the one before: a and c share nothing, so the five lines of a
    // and b must be gone and not remain beside an empty result.
    plan::storeComparison(d(), a, c);
    EXPECT_TRUE(plan::storedComparison(d()).empty());
}

TEST_F(DeptPlanData, ADepartmentPlanStandsBesideItsYearsAnnualPlan) {
    // The annual plan lies in the same two tables as the department plans; its row names no
    // department.
    d().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES ('JH-2031', 2031, ?)"), {QDate(2031, 1, 5)});
    d().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 年度预算总额) VALUES ('JH-2031', '01', 'S1', 500)"));
    const QString number = submitted("部门支出");
    EXPECT_EQ(plan::loadAnnualPlan(d(), 2031)->number, s("JH-2031"));
    EXPECT_EQ(plan::loadAnnualPlanRows(d(), s("JH-2031")).size(), 1u);
    QStringList listed;
    for (const auto &p : plan::plansOfDepartmentInYears(d(), 2031, 2031, s("D1")))
        listed << p.listText();
    EXPECT_EQ(listed, QStringList({number + s("(审核中)")}));
    // Two plans and two lines are stored, but the department plans' reading functions must count
    // one of each, and findPlan must not find the annual plan even by its exact number.
    EXPECT_EQ(plan::allPlans(d()).size(), 1u);
    EXPECT_EQ(plan::planLinesBySeq(d(), {}).size(), 1u);
    EXPECT_FALSE(plan::findPlan(d(), s("JH-2031")));
}

TEST_F(DeptPlanData, ListsAndLookUpsOfTheDataClasses) {
    const QString first = submitted("部门支出");
    const QString second = makePlan("部门支出", {}, 2032);
    cmdlYSSP ssp(d(), user(kP1));
    EXPECT_EQ(ssp.GetYSJHInfo(s("D1")).size(), 2u);
    EXPECT_EQ(ssp.GetYSJHInfo(s("D1"), plan::kPlanInApproval).front().number, first);
    EXPECT_EQ(ssp.GetYSJHInfoByDepNumAndYear(2031, 2032, s("D1")).size(), 2u);
    // A range whose first year is after its last is not turned round; it simply holds no plan.
    EXPECT_TRUE(ssp.GetYSJHInfoByDepNumAndYear(2032, 2031, s("D1")).empty());
    EXPECT_EQ(ssp.GetNumByName(s("职能部门new"), s("职能部门名称"), s("教务处"), s("职能部门编号")), s("D2"));
    // A value that is not found gives an empty string, whereas a table or column outside the
    // permitted list throws, as the next checks show. Callers can tell the two apart.
    EXPECT_EQ(ssp.GetNameByNum(s("职能部门new"), s("职能部门编号"), s("D9"), s("职能部门名称")), QString());
    EXPECT_THROW(ssp.GetNumByName(s("员工档案"), s("帐号密码"), s("x"), s("工号")), db::DbError);
    // Names of tables and columns cannot be bound as parameters and become part of the statement,
    // so a name has to match the list exactly before it is used.
    EXPECT_THROW(ssp.GetNumByName(s("职能部门new; DROP TABLE 预算计划"), s("职能部门名称"), s("x"), s("职能部门编号")),
                 db::DbError);
    EXPECT_EQ(ssp.FillComboBoxFromSQL(s("职能部门new"), s("职能部门名称"), s("职能部门编号")),
              QStringList({s("财务处"), s("教务处"), s("校长办公室")}));
    EXPECT_EQ(ssp.GetENumByDNumAndWNum(s("D2"), s("P2")), s("E2"));
    const auto steps = ssp.GetYSJHSPInfo(first);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].holderName, s("张一"));

    cmdlYSJH jh(d(), user(kP1));
    EXPECT_EQ(jh.GetYSJHIDByJHBH(second), plan::findPlan(d(), second)->id);
    // 0 stands for no such plan, so it must not be used as an ID.
    EXPECT_EQ(jh.GetYSJHIDByJHBH(s("nothing")), 0);
    EXPECT_EQ(jh.GetYSJHInfoByDepNum().size(), 2u);
    EXPECT_EQ(jh.GetYSJHSPInfo().front().deptName, s("财务处"));
    EXPECT_EQ(jh.GetTXInfoByTXMC(s("部门支出")).size(), 1u);
    // The first plan took 2031D1YS01, so 02 is next. The second plan belongs to 2032 and does not
    // move this counter.
    EXPECT_EQ(jh.GetLSH(2031, s("D1"), s("YS")).value.toString(), s("2031D1YS02"));
}

// Every write of a department plan checks whose department it is and the
// codes it is given, whoever calls it: 王二 of D2 cannot write D1's plans, a
// department or plan word that does not exist takes no number, a line names
// a subject; nothing is written then. The plan-keeping right opens every
// department; a post that has ended opens none.
TEST_F(DeptPlanData, PlanWritesCheckTheDepartmentAndTheCodes) {
    const QString number = makePlan("部门支出", {{"S1", 10}});
    const auto open = image(number);
    test::OrgBuilder org(d());
    org.employee(s("E5"), s("钱五"), test::quickPasswordHash(kPassword));
    org.post(s("P5"), s("出纳"), s("D1"), s("E5"));
    org.assign(s("E5"), s("P5"), true);
    // All three users are built before the post is ended below. That order matters: ended must
    // hold a login that was valid, so that the refusal can come only from a check made at the time
    // of writing.
    const cmdlYSJH other(d(), user(kP2)), ended(d(), user({s("E5"), s("D1"), s("P5")})), own(d(), user(kP1));
    // 钱五's post ended after he logged in.
    d().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P5'"), {QDate(2020, 1, 1)});
    const QString postEnded = s("岗位“财务处 出纳”已于 2020-01-01 终止，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置");
    plan::NewPlanLine big;
    big.subject = s("S1");
    big.total = Money::fromInt(999999);
    // A copy of the good line with only the subject changed, so nothing else can be the reason for
    // the refusal.
    plan::NewPlanLine unknown = big;
    unknown.subject = s("S9");
    const QString notD1 = plan::notPlanKeeperOf(s("D1"));
    // Joined into a statement as text, this would make its condition true for every row; it has to
    // be treated as one department code that does not exist.
    const QString hostile = s("D1' OR '1'='1");
    struct Case {
        const char *what;
        std::function<db::WriteResult()> write;
        QString reason;
    };
    const Case cases[] = {
        {"a plan for another department", [&] { return other.InsertYSJH(2031, s("部门支出"), s("D1")); }, notD1},
        {"a plan by an ended post", [&] { return ended.InsertYSJH(2031, s("部门支出"), s("D1")); }, postEnded},
        {"a plan for a department that does not exist",
         [&] { return own.InsertYSJH(2031, s("部门支出"), hostile); }, plan::departmentMissing(hostile)},
        {"a line on another department's plan", [&] { return other.InsertYSJHDetail(open, big); }, notD1},
        {"a line of a subject that does not exist", [&] { return own.InsertYSJHDetail(open, unknown); },
         s("财务科目中没有科目代码“S9”！")},
        {"the lines of another department's plan deleted",
         [&] { return other.DeleteYSJHDetail(open, lineImages(number)); }, notD1},
        {"a number of another department", [&] { return other.GetLSH(2031, s("D1"), s("YS")); }, notD1},
        {"a number of any text", [&] { return own.GetLSH(2031, s("<任意>"), s("YS")); }, plan::departmentMissing(s("<任意>"))},
        {"a number of a plan word no system has", [&] { return own.GetLSH(2031, s("D1"), s("ZZ")); },
         s("没有预算计划字为“ZZ”的预算体系！")},
        {"a number of a year not of four digits", [&] { return own.GetLSH(31, s("D1"), s("YS")); }, plan::kYearNotFourDigits},
        {"another department's plan submitted", [&] { return plan::submitPlan(d(), user(kP2), open); }, notD1},
    };
    // One text stands for all that a write could leave behind: plans, lines, approvals and
    // counters. The counters' rows are counted beside their sum because a new row holding 0 would
    // not change the sum. COALESCE is needed since SUM over no rows is NULL, and NULL joined with
    // || makes the whole text NULL, so that every comparison would pass.
    const auto stored = [] {
        return d().scalar(s("SELECT (SELECT COUNT(*) FROM 预算计划) || '/' || (SELECT COUNT(*) FROM 预算详细) || '/' || "
                            "(SELECT COUNT(*) FROM 预算计划审批) || '/' || "
                            "(SELECT COALESCE(SUM(流水号), 0) FROM 预算流水号) || '/' || (SELECT COUNT(*) FROM 预算流水号)"))
            .toString();
    };
    const QString before = stored();
    for (const Case &c : cases) {
        const db::WriteResult r = c.write();
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(stored(), before) << c.what;
    }
    // TJSH answers with the reason itself, and with an empty string when the plan was submitted.
    EXPECT_EQ(other.TJSH(open), notD1);
    EXPECT_EQ(plan::findPlan(d(), number)->state, plan::kPlanNotSubmitted);

    // The department's own holder, and a post with the plan-keeping right.
    EXPECT_TRUE(own.GetLSH(2031, s("D1"), s("YS")).isDone());
    // The right is entered for P2 of D2, and the same object other, refused above, may now write
    // for D1 and D3 alike. So the right is read at each write and not kept from the login.
    d().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, 'D2', 'P2')"), {plan::kPlanKeepingRight});
    EXPECT_TRUE(other.InsertYSJHDetail(open, big).isDone());
    // The image open was read before the line was added, and it still serves: adding a line does
    // not make the plan's image stale.
    EXPECT_EQ(other.TJSH(open), QString());
    EXPECT_TRUE(other.InsertYSJH(2031, s("部门支出"), s("D3")).isDone());
    EXPECT_FALSE(ended.InsertYSJH(2031, s("部门支出"), s("D3")).isDone());
}

// A plan's lines are read only for a user who may keep its department's
// plans; every plan's lines are those of his departments.
TEST_F(DeptPlanData, PlanLinesAreReadForTheirDepartmentsKeepersOnly) {
    const QString d1 = makePlan("部门支出", {{"S1", 10}, {"S2", 20}});
    const QString d2 = makePlan("部门支出", {{"S3", 30}}, 2031, "D2");
    const auto subjects = [](const std::vector<plan::DeptPlanLine> &lines) {
        QStringList out;
        for (const auto &l : lines)
            out << l.plan + QLatin1Char(' ') + l.subject;
        return out;
    };
    EXPECT_EQ(subjects(cmdlYSJH(d(), user(kP1)).GetYSJHByNum(d1)), QStringList({d1 + s(" S1"), d1 + s(" S2")}));
    EXPECT_TRUE(cmdlYSJH(d(), user(kP2)).GetYSJHByNum(d1).empty());
    // Without a number the call returns the lines of every plan the user may keep: for 王二 those of
    // D2 and none of D1.
    EXPECT_EQ(subjects(cmdlYSJH(d(), user(kP2)).GetYSJHByNum()), QStringList({d2 + s(" S3")}));
    EXPECT_TRUE(cmdlYSJH(d(), user(kP3)).GetYSJHByNum().empty());
    // This row names a department but no post, and it opens the plans to D3's user all the same.
    // He then sees three lines, two of D1 and one of D2.
    d().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES (?, 'D3')"), {plan::kPlanKeepingRight});
    EXPECT_EQ(cmdlYSJH(d(), user(kP3)).GetYSJHByNum().size(), 3u);
}

// The budget system's and the department plans' data classes look up over
// one list of tables and columns: what one may name the other may, and what
// one refuses the other refuses.
TEST_F(DeptPlanData, BothPlanDataClassesLookUpOverOneList) {
    d().exec(s("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称) VALUES ('01', '行政部门')"));
    const cmdlYSTX systems(d());
    const cmdlYSSP plans(d(), user(kP1));
    struct Case {
        const char *table, *field, *value, *returned;
        const char *found;  // nullptr: refused
    };
    const Case cases[] = {
        {"职能部门类别", "部门类别名称", "行政部门", "部门类别代号", "01"},
        {"员工档案", "工号", "E2", "姓名", "王二"},
        {"岗位信息new", "岗位代号", "P4", "职能部门代号", "D1"},
        {"预算体系索引", "体系名称", "部门支出", "预算计划字", "YS"},
        {"员工档案", "工号", "E2", "帐号密码", nullptr},
        {"职能部门new; DELETE FROM 预算计划", "职能部门名称", "x", "职能部门编号", nullptr},
        {"财务科目", "1=1 OR 科目代号", "x", "科目名称", nullptr},
    };
    for (const Case &c : cases) {
        // A refusal becomes an empty optional, so it stays distinct from a look-up that was
        // allowed but found nothing, which gives an empty string.
        const auto ask = [&](auto lookUp) {
            try {
                return std::optional<QString>(lookUp(s(c.table), s(c.field), s(c.value), s(c.returned)));
            } catch (const db::DbError &) {
                return std::optional<QString>();
            }
        };
        const auto bySystems = ask([&](auto... a) { return systems.GetNumByName(a...); });
        const auto byPlans = ask([&](auto... a) { return plans.GetNameByNum(a...); });
        EXPECT_EQ(bySystems, byPlans) << c.table << ' ' << c.returned;
        // Agreement alone is not enough, since both classes could refuse everything and still be
        // equal; the result is also held against the expected value.
        EXPECT_EQ(bySystems, c.found ? std::optional<QString>(s(c.found)) : std::nullopt) << c.table << ' ' << c.returned;
    }
    EXPECT_EQ(systems.FillComboBoxFromSQL(s("员工档案"), s("姓名"), s("工号"), QString()),
              plans.FillComboBoxFromSQL(s("员工档案"), s("姓名"), s("工号")));
    EXPECT_THROW(plans.FillComboBoxFromSQL(s("职能部门类别"), s("部门类别名称"), s("ID"), s("x")), db::DbError);
    EXPECT_FALSE(systems.GetPreviousOrNextInfo(s("预算体系索引"), 0, true).empty());
    // 员工档案 may be looked up, as the cases above show, but not stepped through record by record:
    // the tables open to stepping are a narrower choice.
    EXPECT_THROW(systems.GetPreviousOrNextInfo(s("员工档案"), 0, true), db::DbError);
}

}  // namespace
