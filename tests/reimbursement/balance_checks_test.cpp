// The first review's balance checks for each fund kind: what counts as used
// (pending and approved forms, not rejected, returned or unsubmitted ones,
// never the form itself), lines of one subject summed before they are
// weighed, the year of a school-funds form, the period of a special fund or
// research project, and the guard that the approval records run at step 0.
#include "ApprovalFixture.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/SignIn.h"
#include "support/OrgBuilder.h"

using namespace approval_test;
using namespace reimbursement;

namespace {

// The first review weighs school forms of the server's year.
const int kYear = QDate::currentDate().year();

class BalanceChecks : public ApprovalDbTest {
protected:
    void SetUp() override {
        clearApprovalTables();
        subject("S1", "办公费");
        subject("S2", "印刷费");
    }

    // Other forms on the fund, in every stage: only the pending and the
    // approved one count.
    static void otherForms(const FormSpec &base, const QDate &date) {
        const std::pair<Stage, const char *> others[] = {
            {Stage::Pending, "200"}, {Stage::Approved, "100"}, {Stage::Rejected, "300"},
            {Stage::Returned, "400"}, {Stage::Unsubmitted, "500"}};
        for (const auto &[stage, amount] : others) {
            FormSpec f = base;
            f.date = date;
            f.lines = {{"S1", amount}};
            addForm(f, stage);
        }
    }

    // Checks a pending form, which counts as used for every form but itself;
    // it is taken back afterwards so that later checks do not count it.
    static FirstReviewCheck check(const FormSpec &f) {
        const qint64 form = addForm(f, Stage::Pending);
        FirstReviewCheck r = checkFirstReview(d(), form, kYear);
        d().exec(s("UPDATE 报销单表 SET 报批日期 = NULL WHERE 报销单ID = ?"), {form});
        return r;
    }

    static QStringList shown(const FundBalances &b) {
        QStringList out;
        for (const SubjectBalance &s : b.subjects)
            out << s.text + QLatin1Char('=') + (s.balance ? s.balance->toPlain() : QStringLiteral("-")) + QLatin1Char('/') +
                       s.formAmount.toPlain();
        return out;
    }
};

struct LinesCase {
    const char *what;
    std::vector<std::pair<const char *, const char *>> lines;
    bool passes;
};

// The balances each fixture leaves on S1 are 550.00 (school), 800.00 (special)
// and 700.00 (research); S2 has none on any of them, S9 is no subject.
const LinesCase kLineCases[] = {
    {"one line within", {{"S1", "120.00"}}, true},
    {"two lines of one subject, each within, together over", {{"S1", "400.00"}, {"S1", "400.01"}}, false},
    {"two lines of one subject together within (the school balance exactly)", {{"S1", "300.00"}, {"S1", "250.00"}}, true},
    {"a subject the fund holds nothing on", {{"S1", "10.00"}, {"S2", "1.00"}}, false},
    {"a line whose subject is unknown", {{"S1", "10.00"}, {"S9", "1.00"}}, false},
    {"a form without lines", {}, false},
};

void runLineCases(const FormSpec &base, FirstReviewCheck (*check)(const FormSpec &)) {
    for (const LinesCase &c : kLineCases) {
        FormSpec f = base;
        f.lines = c.lines;
        const FirstReviewCheck r = check(f);
        EXPECT_EQ(r.passed, c.passes) << base.kind.toStdString() << ": " << c.what;
        EXPECT_TRUE(r.message.isEmpty()) << c.what;
    }
}

TEST_F(BalanceChecks, SchoolFundsWeighThePlanAgainstUseAllocationsAndStartedQuotas) {
    schoolPlan(kYear, {{"01", "S1", "100", "900"}, {"02", "S1", "0", "5000"}});
    // Allocated to research this year (counts) and last year (does not).
    d().exec(s("INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额) VALUES "
               "('H1', 'K', '01', 'S1', ?, 100), ('H2', 'K', '01', 'S1', ?, 999)"),
              {QDate(kYear, 2, 1), QDate(kYear - 1, 12, 31)});
    // Quota plans: started this year (counts), not started, of last year.
    d().exec(s("INSERT INTO 额度计划 (编号, 年份, 经费类别, 经费科目, 额度计划, 拨付日期) VALUES "
               "('E1', ?, '01', 'S1', 50, ?), ('E2', ?, '01', 'S1', 70, NULL), ('E3', ?, '01', 'S1', 80, ?)"),
              {QString::number(kYear), QDate(kYear, 1, 10), QString::number(kYear), QString::number(kYear - 1),
               QDate(kYear - 1, 1, 10)});
    FormSpec base;
    otherForms(base, QDate(kYear, 3, 1));  // 300 used
    FormSpec lastYear = base;
    lastYear.date = QDate(kYear - 1, 11, 1);
    lastYear.lines = {{"S1", "600"}};
    addForm(lastYear, Stage::Approved);  // another year's use
    FormSpec otherCategory = base;
    otherCategory.fund = s("02");
    otherCategory.date = QDate(kYear, 3, 1);
    otherCategory.lines = {{"S1", "700"}};
    addForm(otherCategory, Stage::Approved);

    base.date = QDate(kYear, 6, 1);
    base.lines = {{"S1", "100"}, {"S1", "50"}, {"S9", "5"}};
    const FirstReviewCheck shownForm = check(base);
    // 100 + 900 − 300 used − 100 allocated − 50 quota; the form's own 150
    // is not taken from it.
    EXPECT_EQ(shown(shownForm.balances), (QStringList{s("S1 办公费=550.00/150.00"), s("S9 （科目不存在）=-/5.00")}));
    runLineCases(base, &BalanceChecks::check);
}

TEST_F(BalanceChecks, SchoolFundsOfAnotherYearOrWithoutAStartedPlanFail) {
    schoolPlan(kYear - 1, {{"01", "S1", "0", "1000"}});
    schoolPlan(kYear, {{"01", "S1", "0", "1000"}}, /*started=*/false);
    FormSpec f;
    f.lines = {{"S1", "10"}};
    f.date = QDate(kYear - 1, 12, 20);
    const FirstReviewCheck previous = check(f);
    EXPECT_FALSE(previous.passed);
    EXPECT_EQ(previous.message, kNotThisYearMessage);

    f.date = QDate(kYear, 1, 20);
    const FirstReviewCheck unstarted = check(f);
    EXPECT_FALSE(unstarted.passed);
    EXPECT_TRUE(unstarted.message.isEmpty());
    EXPECT_EQ(unstarted.balances.issue, BalanceIssue::NoStartedPlan);
    // The balance view of last year's form reads last year's plan.
    const FundBalances view = fundBalances(d(), *readFormHeader(d(), addForm(f, Stage::Pending)), kYear - 1);
    EXPECT_EQ(shown(view), QStringList{s("S1 办公费=1000.00/10.00")});
}

// A special fund; one without a start is another program's: no window of
// this one stores it.
void specialFund(const char *code, const QDate &start, const QDate &end) {
    const QString sql = s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 开始日期, 终止日期) VALUES (?, '实验室建设', ?, ?)");
    const QVariantList values{s(code), db::orNull(start), db::orNull(end)};
    if (start.isValid())
        d().exec(sql, values);
    else
        test::execAsAnotherProgram(d(), sql, values);
}

TEST_F(BalanceChecks, SpecialFundsWeighReceiptsAgainstUseOverAllYears) {
    specialFund("ZX1", QDate(kYear - 1, 1, 1), QDate());
    d().exec(s("INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号) VALUES ('R1', 'ZX1'), ('R2', 'ZX1'), ('R3', 'ZX2')"));
    d().exec(s("INSERT INTO ZX专项到款记录明细 (到款记录编号, 经费代号, 到位金额) VALUES "
               "('R1', 'S1', 600), ('R2', 'S1', 500), ('R3', 'S1', 9000), ('R3', 'S2', 10)"));
    FormSpec base;
    base.kind = s("专项经费");
    base.fund = s("ZX1");
    otherForms(base, QDate(kYear - 1, 5, 1));  // 300 used last year, counted all the same
    base.date = QDate(kYear, 2, 1);
    base.lines = {{"S1", "10"}};
    EXPECT_EQ(shown(check(base).balances), QStringList{s("S1 办公费=800.00/10.00")});
    runLineCases(base, &BalanceChecks::check);
}

TEST_F(BalanceChecks, ResearchProjectsWeighReceiptsAndAllocationsOnTheirPlanSubjects) {
    d().exec(s("INSERT INTO KT课题信息 (课题编号, 课题名称, 开始时间) VALUES ('KT1', '课题一', ?)"), {QDate(kYear - 1, 3, 1)});
    d().exec(s("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) VALUES ('KT1', 'S1', 5000), ('KT2', 'S2', 5000)"));
    d().exec(s("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号) VALUES ('T1', 'KT1'), ('T2', 'KT2')"));
    d().exec(s("INSERT INTO KT课题到款记录明细 (到款记录编号, 经费代号, 到位金额) VALUES ('T1', 'S1', 700), "
               "('T1', 'S2', 50), ('T2', 'S1', 9000)"));
    d().exec(s("INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额) VALUES "
               "('H1', 'KT1', '01', 'S1', ?, 300)"),
             {QDate(kYear, 1, 3)});
    d().exec(s("INSERT INTO KT课题划拨记录明细 (划拨记录编号, 经费代号, 金额) VALUES ('H1', 'S1', 300)"));
    FormSpec base;
    base.kind = s("课题经费");
    base.fund = s("KT1");
    otherForms(base, QDate(kYear, 1, 20));  // 300 used
    base.date = QDate(kYear, 2, 1);
    // S2 has a receipt but is not in the project's plan: no balance.
    base.lines = {{"S1", "10"}, {"S2", "5"}};
    EXPECT_EQ(shown(check(base).balances), (QStringList{s("S1 办公费=700.00/10.00"), s("S2 印刷费=-/5.00")}));
    base.lines = {};
    runLineCases(base, &BalanceChecks::check);
}

TEST_F(BalanceChecks, SpecialFundsAndProjectsPassOnlyInsideTheirMonths) {
    specialFund("ZX1", QDate(kYear, 1, 15), QDate(kYear, 3, 10));
    specialFund("ZX2", QDate(), QDate());
    d().exec(s("INSERT INTO KT课题信息 (课题编号, 课题名称, 开始时间, 终止日期) VALUES ('KT1', '课题一', ?, ?)"),
             {QDate(kYear, 2, 1), QDate(kYear, 6, 30)});
    struct Case {
        const char *fund;
        QDate date;
        bool open;
    };
    const Case special[] = {{"ZX1", QDate(kYear, 1, 1), true},  {"ZX1", QDate(kYear, 3, 31), true},
                            {"ZX1", QDate(kYear, 4, 1), false}, {"ZX1", QDate(kYear - 1, 12, 31), false},
                            {"ZX2", QDate(2040, 1, 1), true},   {"ZX9", QDate(kYear, 2, 1), false}};
    for (const Case &c : special)
        EXPECT_EQ(specialFundOpenOn(d(), s(c.fund), c.date), c.open) << c.fund << " " << c.date.toString().toStdString();
    EXPECT_FALSE(researchProjectOpenOn(d(), s("KT1"), QDate(kYear, 1, 31)));
    EXPECT_TRUE(researchProjectOpenOn(d(), s("KT1"), QDate(kYear, 6, 30)));
    EXPECT_FALSE(researchProjectOpenOn(d(), s("KT1"), QDate(kYear, 7, 1)));

    FormSpec ended;
    ended.kind = s("专项经费");
    ended.fund = s("ZX1");
    ended.date = QDate(kYear, 4, 2);
    ended.lines = {{"S1", "1"}};
    EXPECT_EQ(check(ended).message, s("ZX1 实验室建设专项经费已经截止，无法报销！"));
    FormSpec early;
    early.kind = s("课题经费");
    early.fund = s("KT1");
    early.date = QDate(kYear, 1, 2);
    early.lines = {{"S1", "1"}};
    EXPECT_EQ(check(early).message, s("KT1 课题一课题经费已经截止，无法报销！"));
    FormSpec quota;
    quota.kind = s("额度报销");
    quota.fund = s("E1");
    quota.date = QDate(kYear, 2, 2);
    quota.lines = {{"S1", "1"}};
    const FirstReviewCheck q = check(quota);
    EXPECT_FALSE(q.passed);
    EXPECT_TRUE(q.message.isEmpty());
}

// Agreeing at the first review runs the check itself, whoever calls: a form
// the fund cannot hold (a total over the balance, a 90,000,000 form) is
// refused with nothing written; once the fund holds it, it passes.
TEST_F(BalanceChecks, TheFirstReviewRefusesWhatTheFundCannotHoldWhoeverCalls) {
    schoolPlan(kYear, {{"01", "S1", "0", "100"}});
    test::OrgBuilder(d()).post(s("P0"), s("初审"), s("D1"), s("u1"));
    const core::ActingUser u1 = reimbursement_test::signedIn(d(), s("u1"), s("P0"), {kApprovalRight.control});
    const auto stepOf = [](qint64 form) {
        for (const InTrayItem &i : loadInTray(d(), s("u1")))
            if (i.formId == form)
                return *i.image;
        throw db::DbError(-1, s("the step is not in the in-tray"));
    };
    FormSpec f;
    f.date = QDate(kYear, 5, 5);
    f.lines = {{"S1", "60"}, {"S1", "60"}};
    const qint64 form = addForm(f, Stage::Pending);
    route(form, {{0, "P0"}, {1, "P1"}});
    FirstReviewCheck outcome;
    const db::WriteResult r = approveStep(d(), u1, {stepOf(form), s("同意")}, &outcome);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(shown(outcome.balances), QStringList{s("S1 办公费=100.00/120.00")});
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {form}).toInt(), 1);

    d().exec(s("UPDATE 预算详细 SET 年度预算总额 = 120"));
    EXPECT_TRUE(approveStep(d(), u1, {stepOf(form), s("同意")}, &outcome).isDone());
    EXPECT_TRUE(outcome.passed);
    EXPECT_EQ(d().scalar(s("SELECT 审批环节序号 FROM 报销单审批 WHERE ID = ?"), {pendingStep(form)}).toInt(), 1);
    FormSpec huge;
    huge.date = QDate(kYear, 5, 6);
    huge.lines = {{"S1", "90000000"}};
    const qint64 hugeForm = addForm(huge, Stage::Pending);
    route(hugeForm, {{0, "P0"}, {1, "P1"}});
    const db::WriteResult refused = approveStep(d(), u1, {stepOf(hugeForm), s("同意")});
    EXPECT_EQ(refused.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(refused.reason, kBalanceShortMessage);
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {hugeForm}).toInt(), 1);
}

}  // namespace
