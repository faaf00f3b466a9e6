// The in-trays of approvers (reimbursement steps, department plans,
// countersign records) open on every approver's workstation over tables that
// grow by millions of rows: each of their statements finds the user's posts
// by his 工号 and the waiting rows through an index on the post, never by a
// scan of the step table. This program links every area.
#include "contracts/ContractCirculation.h"
#include "plan/DeptPlanData.h"
#include "reimbursement/ApprovalData.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class InTrayPlans : public test::DbTest {};

TEST_F(InTrayPlans, EveryInTrayReadsItsWaitingRowsThroughAnIndex) {
    const QString user = s("E1");
    const struct {
        const char *what;
        std::function<void()> read;
    } inTrays[] = {
        {"reimbursement steps", [&] { reimbursement::loadInTray(db(), user); }},
        {"department plans", [&] { plan::plansWaitingFor(db(), user); }},
        {"countersign records", [&] { contracts::circulation::inTray(db(), user); }},
    };
    for (const auto &t : inTrays) {
        const auto statements = test::statementsOf(t.read);
        ASSERT_FALSE(statements.empty()) << t.what;
        for (const auto &[sql, values] : statements) {
            const QStringList plan = test::planOf(sql, values);
            EXPECT_FALSE(test::scansATable(plan)) << t.what << ": " << sql.toStdString() << "\n"
                                                  << plan.join(s("\n")).toStdString();
        }
    }
}

}  // namespace
