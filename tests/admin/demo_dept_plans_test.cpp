// The demo's department plans as their approvers meet them: every plan
// under approval is approved to its end, each step decided by the employee
// who holds its post now, who logs in with the demo password under that
// post and finds 预算计划审批 enabled in its menu.
#include "admin/Demo.h"
#include "core/LoginData.h"
#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "support/DemoDbTest.h"

#include <QDate>
#include <QSet>
#include <map>
#include <optional>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

class DemoDeptPlans : public test::DemoDbTest {
protected:
    // Whether the employee logs in under the department and post and its
    // grants enable the approval window and its menu.
    static bool opensApproval(const QString &employee, const QString &dept, const QString &post) {
        if (!core::login::checkAccount(db(), employee, admin::demo::kDemoPassword))
            return false;
        for (const core::login::PostRecord &p : core::login::currentPosts(db(), employee)) {
            if (p.values[2] != dept || p.values[4] != post)
                continue;
            return postEnables(post, {u("经费Tessaly"), u("frm预算计划审批")});
        }
        return false;
    }
};

TEST_F(DemoDeptPlans, EveryPlanUnderApprovalIsApprovedByTheHoldersOfItsPosts) {
    std::vector<QString> underway;
    QSet<QString> states;
    for (const plan::DeptPlan &p : plan::allPlans(db())) {
        states.insert(p.state);
        if (p.state == plan::kPlanInApproval)
            underway.push_back(p.number);
    }
    EXPECT_EQ(states, QSet<QString>({plan::kPlanNotSubmitted, plan::kPlanInApproval, plan::kPlanApproved,
                                     plan::kPlanRefused}));
    ASSERT_EQ(underway.size(), 4u);
    // Each holder logs in once at each post he decides at.
    std::map<QString, core::ActingUser> loggedIn;
    for (const QString &number : underway) {
        for (int guard = 0; guard < 10 && plan::findPlan(db(), number)->state == plan::kPlanInApproval; ++guard) {
            for (const plan::PlanApprovalRow &row : plan::approvalRows(db(), number)) {
                if (!row.isPending())
                    continue;
                const QString holder =
                    db().scalar(u("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ?"), {row.post, row.dept})
                        .toString();
                ASSERT_TRUE(opensApproval(holder, row.dept, row.post)) << number.toStdString() << " " << row.post.toStdString();
                // He logs in there and decides from his in-tray.
                const QString at = holder + QLatin1Char('@') + row.post;
                if (!loggedIn.count(at))
                    loggedIn.emplace(at, admin::demo::loggedIn(db(), holder, row.dept, row.post));
                const core::ActingUser &user = loggedIn.at(at);
                std::optional<db::ListHandle<plan::DepartmentPlan>> listed;
                for (const plan::WaitingPlan &w : plan::plansWaitingFor(db(), holder))
                    if (w.plan.number == number && w.post == row.post)
                        listed = w.handle;
                ASSERT_TRUE(listed) << number.toStdString() << " " << row.post.toStdString();
                const db::WriteResult r = plan::decidePlan(db(), user, *listed, plan::approvalsOf(db(), number).image,
                                                           {row.dept, row.post}, true, u("同意"));
                ASSERT_TRUE(r.isDone()) << number.toStdString() << " " << r.reason.toStdString();
                break;
            }
        }
        EXPECT_EQ(plan::findPlan(db(), number)->state, plan::kPlanApproved) << number.toStdString();
    }
}

}  // namespace

namespace {

// Every line of every department plan carries its twelve months and the
// year's total of them, as a line the program writes does, so that the plan
// query and its comparison show the budget of each line; a formula or
// extraction line carries what its formula or share gives.
TEST_F(DemoDeptPlans, EveryPlanLineCarriesItsMonthsAndTheirTotal) {
    const QString months = u("COALESCE(一月, 0) + COALESCE(二月, 0) + COALESCE(三月, 0) + COALESCE(四月, 0) + "
                             "COALESCE(五月, 0) + COALESCE(六月, 0) + COALESCE(七月, 0) + COALESCE(八月, 0) + "
                             "COALESCE(九月, 0) + COALESCE(十月, 0) + COALESCE(十一月, 0) + COALESCE(十二月, 0)");
    const auto count = [](const QString &where) {
        return db().scalar(u("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 NOT LIKE 'JH-%' AND ") + where).toInt();
    };
    EXPECT_GT(count(u("1 = 1")), 50);
    EXPECT_EQ(count(u("(年度预算总额 IS NULL OR 一月 IS NULL OR 年度预算总额 <> ") + months + u(")")), 0);
    // The execution report's plans: 支出合计 (R1E+R2E) of the finance office's
    // plan this year, and 提取发展基金, a tenth of 事业收入.
    const int year = QDate::currentDate().year();
    const QString plan = QStringLiteral("BM%1-002").arg(year);
    const auto total = [&](const char *subject) {
        return Money::fromVariant(db().scalar(u("SELECT 年度预算总额 FROM 预算详细 WHERE 计划编号 = ? AND 科目代码 = ?"),
                                              {plan, u(subject)}));
    };
    EXPECT_EQ(total("5019"), total("5010201") + total("5010301"));
    EXPECT_EQ(total("5010201").toPlain(), u("37200.00"));  // 12 × 3000 + 4 × (100 + 200)
    EXPECT_EQ(total("2901").toPlain(), u("14520.00"));     // a tenth of 12 × 12000 + 4 × (100 + 200)
}

}  // namespace
