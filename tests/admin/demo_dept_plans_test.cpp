// The demo's department plans as their approvers meet them: every plan
// under approval is approved to its end, each step decided by the employee
// who holds its post now, who logs in with the demo password under that
// post and finds 预算计划审批 enabled in its menu.
#include "admin/Demo.h"
#include "core/LoginData.h"
#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "support/DemoDbTest.h"

#include <QSet>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

class DemoDeptPlans : public test::DemoDbTest {
protected:
    // Whether the employee logs in under the department and post and its
    // grants enable the approval window and its menu.
    static bool opensApproval(const QString &employee, const QString &dept, const QString &post) {
        if (!core::login::checkAccount(employee, admin::demo::kDemoPassword))
            return false;
        for (const core::login::PostRecord &p : core::login::currentPosts(employee)) {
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
    for (const QString &number : underway) {
        for (int guard = 0; guard < 10 && plan::findPlan(db(), number)->state == plan::kPlanInApproval; ++guard) {
            for (const plan::PlanApprovalRow &row : plan::approvalRows(db(), number)) {
                if (!row.isPending())
                    continue;
                const QString holder =
                    db().scalar(u("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ?"), {row.post, row.dept})
                        .toString();
                ASSERT_TRUE(opensApproval(holder, row.dept, row.post)) << number.toStdString() << " " << row.post.toStdString();
                const db::WriteResult r = plan::decidePlan(db(), number, {holder, row.dept, row.post}, true, u("同意"));
                ASSERT_TRUE(r.isDone()) << number.toStdString() << " " << r.reason.toStdString();
                break;
            }
        }
        EXPECT_EQ(plan::findPlan(db(), number)->state, plan::kPlanApproved) << number.toStdString();
    }
}

}  // namespace
