// The demo's execution table as its two users meet it: the property
// office's head logs in, finds the item in his menu and sees his own office
// only, with this year's plan, a computed formula row and the office's fee
// indicators; the head of finance may look at every office.
#include "admin/Demo.h"
#include "budget/ExecutionTableRun.h"
#include "core/LoginData.h"
#include "support/DemoDbTest.h"

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

class DemoBudgetExecution : public test::DemoDbTest {
protected:
    // The department of the post under which the employee logs in and finds
    // the execution table enabled, or "" when there is none.
    static QString departmentOpening(const QString &employee) {
        if (!core::login::checkAccount(db(), employee, admin::demo::kDemoPassword))
            return {};
        for (const core::login::PostRecord &p : core::login::currentPosts(db(), employee)) {
            if (postEnables(p.values[4], {u("统计报表YS"), u("frm预算收支执行表")}))
                return p.values[2];
        }
        return {};
    }
};

TEST_F(DemoBudgetExecution, ThePropertyOfficeSeesItsPlanAndIndicators) {
    const QString dept = departmentOpening(u("1012"));
    ASSERT_EQ(dept, u("00701"));
    const auto offices = budget::managementOffices(db());
    ASSERT_EQ(offices.size(), 3u);
    EXPECT_FALSE(budget::mayViewEveryOffice(db(), dept));
    const int own = budget::officeOfDepartment(offices, dept);
    ASSERT_EQ(own, 0);
    const QDate today = QDate::currentDate();
    const budget::ExecutionTable table = budget::executionTable(db(), dept, offices[0], today);
    ASSERT_EQ(table.outcome, budget::ExecutionTable::Outcome::Shown);
    EXPECT_EQ(table.plan, QString::number(today.year()) + u("00701CW01"));
    ASSERT_EQ(table.rows.size(), 8u);
    const budget::ExecutionRow &profit = table.rows.back();
    EXPECT_EQ(profit.subject, u("9000"));
    EXPECT_TRUE(profit.error.isEmpty());
    Money expected = table.rows[0].figures.cumActual + table.rows[1].figures.cumActual;
    for (int i = 2; i < 6; ++i)
        expected -= table.rows[size_t(i)].figures.cumActual;
    EXPECT_EQ(profit.figures.cumActual, expected);
    EXPECT_FALSE(table.indicators[0][0].isEmpty());  // owners' fees receivable
    EXPECT_FALSE(table.indicators[8][0].isEmpty());  // main business cost
    EXPECT_EQ(budget::executionTable(db(), dept, offices[2], today).outcome,
              budget::ExecutionTable::Outcome::NotAllowed);
}

TEST_F(DemoBudgetExecution, TheHeadOfFinanceLooksAtEveryOffice) {
    const QString dept = departmentOpening(u("1002"));
    ASSERT_EQ(dept, u("002"));
    EXPECT_TRUE(budget::mayViewEveryOffice(db(), dept));
    const auto offices = budget::managementOffices(db());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(budget::executionTable(db(), dept, offices[0], today).outcome, budget::ExecutionTable::Outcome::Shown);
    EXPECT_EQ(budget::executionTable(db(), dept, offices[1], today).outcome, budget::ExecutionTable::Outcome::NoPlan);
    EXPECT_EQ(budget::executionTable(db(), dept, offices[2], today).plan, QString::number(today.year()) + u("002CW01"));
}

}  // namespace
