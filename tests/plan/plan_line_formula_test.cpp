// A department plan's line carries a formula in the row formula language
// that the execution analyses evaluate: one that does not parse is refused
// where the line is written, not stored to fail in every report.
#include "DeptPlanFixture.h"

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

}  // namespace
