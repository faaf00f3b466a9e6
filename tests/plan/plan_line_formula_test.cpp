// A department plan's line carries a formula in the row formula language
// that the execution analyses evaluate: one that does not parse is refused
// where the line is written, not stored to fail in every report.
#include "DeptPlanFixture.h"
#include "plan/BudgetSystemData.h"

#include <QSqlRecord>

using namespace dplan_test;

namespace {

class PlanLineFormula : public DeptPlanTest {
protected:
    void SetUp() override {
        clearPlanTables();
        organisation();
        budgetSystem("TX1", "部门支出", 0, {{"S1", "办公费"}, {"S2", "差旅费"}, {"S3", "合计", "R1E+R2E"}},
                     {{1, "D1", "P1"}});
    }

    static plan::NewPlanLine line(const char *subject, const char *formula) {
        plan::NewPlanLine l;
        l.subject = s(subject);
        l.formula = s(formula);
        return l;
    }
};

TEST_F(PlanLineFormula, AFormulaThatDoesNotParseIsRefusedAndNothingStored) {
    const QString number = makePlan("部门支出", {{"S1", 10}, {"S2", 5}});
    const struct {
        const char *formula;
        bool stored;
    } cases[] = {{"abc((", false}, {"R1E+", false}, {"R1E+(R2E", false}, {"r1e", false}, {"R1E**2", false},
                 {"R1E+R2E", true}, {"(R1E+R2E)*0.5", true}, {"", true}};
    for (const auto &c : cases) {
        const db::WriteResult r = plan::addPlanLine(d(), user(kP1), image(number), line("S3", c.formula));
        EXPECT_EQ(r.isDone(), c.stored) << c.formula << ": " << r.reason.toStdString();
        if (!c.stored) {
            EXPECT_TRUE(r.reason.startsWith(s("公式“") + s(c.formula) + s("”有误："))) << r.reason.toStdString();
        }
    }
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ? AND 科目代码 = 'S3'"), {number}).toInt(), 3);
}

// A formula names lines of the plan by their 序, as the budget system names
// its rows: a row that neither the plan (the new line included) nor its
// system has, the line itself, or a plain zero divisor would fail in every
// report, and is refused with the budget system's own words.
TEST_F(PlanLineFormula, AFormulaNamesRowsThatExistAndDividesByNoPlainZero) {
    const QString number = makePlan("部门支出", {{"S1", 10}});  // the new line is line 2; the system has 3 rows
    const struct {
        const char *formula;
        const char *refusal;  // a part of the message; empty: stored
    } cases[] = {
        {"R999E", "公式引用的行R999E不存在"},
        {"R1E+R4E", "公式引用的行R4E不存在"},
        {"R1E/0", "除数为零"},
        {"R1E/(2-2)", "除数为零"},
        {"R2E+R1E", "公式不能引用本行（R2E）"},
        {"R1E/R3E", ""},  // row 3 of the system, not yet a line of the plan
    };
    for (const auto &c : cases) {
        const db::WriteResult r = plan::addPlanLine(d(), user(kP1), image(number), line("S3", c.formula));
        EXPECT_EQ(r.isDone(), *c.refusal == 0) << c.formula;
        EXPECT_TRUE(r.reason.contains(s(c.refusal))) << c.formula << ": " << r.reason.toStdString();
    }
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {number}).toInt(), 2);
}

// A line's data source is one of the budget system's, or none.
TEST_F(PlanLineFormula, TheDataSourceIsOneOfItsList) {
    const QString number = makePlan("部门支出", {});
    for (const char *source : {"abc", "支出预算 ", "收入预算", "", "代收代付"}) {
        plan::NewPlanLine l = line("S1", "");
        l.source = s(source);
        const db::WriteResult r = plan::addPlanLine(d(), user(kP1), image(number), l);
        EXPECT_EQ(r.isDone(), plan::budgetsystem::kRowSources.contains(l.source) || l.source.isEmpty()) << source;
        if (!r.isDone()) {
            EXPECT_EQ(r.reason, s("预算类型“%1”不是可选的值（支出预算、收入预算、代收代付）").arg(l.source));
        }
    }
    QStringList stored;
    for (const QSqlRecord &r : d().rows(s("SELECT COALESCE(数据来源, '') FROM 预算详细 WHERE 计划编号 = ? ORDER BY 序"), {number}))
        stored << r.value(0).toString();
    EXPECT_EQ(stored, (QStringList{s("收入预算"), s(""), s("代收代付")}));
}

}  // namespace
