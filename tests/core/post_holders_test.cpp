// Who holds a post now: a post is held only while it is in force (its
// 终止日期 empty or later than today), in the department it stands in, by
// the employee it names. The condition the in-trays and decisions put into
// their statements, the reader the submission checks use and the list of a
// user's posts all answer alike.
#include "core/PostHolders.h"

#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class PostHoldersTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("岗位信息new"), s("职能部门new"), s("员工档案"), s("报销单审批")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.employee(s("E1"), s("张一"), s("x"));
        org.employee(s("E2"), s("王二"), s("x"), QDate(2021, 3, 1));  // has left
    }

    // Whether E1 holds, by the statement condition, the post of a step at
    // the post `code` in department `dept` (in any department when
    // `anyDept`).
    static bool heldInStatement(const QString &code, const QString &dept, bool anyDept = false) {
        db().exec(s("DELETE FROM 报销单审批"));
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (1, ?, ?, 0)"), {dept, code});
        return db().scalar(s("SELECT COUNT(*) FROM 报销单审批 a WHERE %1")
                               .arg(core::heldByUser(db(), s("a.岗位代号"), anyDept ? QString() : s("a.部门代号"))),
                           {s("E1")})
                   .toInt() == 1;
    }
};

TEST_F(PostHoldersTest, APostIsHeldOnlyWhileInForceInItsDepartmentByItsHolder) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char *what;
        QVariant ended;  // 终止日期
        bool held;
    };
    const Case cases[] = {
        {"no end", QVariant(), true},
        {"ends tomorrow", QDateTime(today.addDays(1), QTime(0, 0)), true},
        {"ended in 2020", QDateTime(QDate(2020, 6, 30), QTime(0, 0)), false},
        {"ended yesterday", QDateTime(today.addDays(-1), QTime(0, 0)), false},
        {"ends today", QDateTime(today, QTime(0, 0)), false},
        {"ends later today", QDateTime(today, QTime(23, 59)), false},
    };
    test::OrgBuilder org(db());
    int n = 0;
    for (const Case &c : cases) {
        const QString code = QStringLiteral("P%1").arg(++n);
        org.post(code, s(c.what), s("D1"), s("E1"));
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = ?"), {c.ended, code});
        EXPECT_EQ(heldInStatement(code, s("D1")), c.held) << c.what;
        EXPECT_FALSE(heldInStatement(code, s("D2"))) << c.what << ": another department's step";
        EXPECT_EQ(heldInStatement(code, s("D2"), true), c.held) << c.what << ": the post wherever it stands";
        const auto standing = core::postStanding(db(), s("D1"), code);
        ASSERT_TRUE(standing) << c.what;
        EXPECT_EQ(standing->holderId, c.held ? s("E1") : QString()) << c.what;
        EXPECT_EQ(standing->ended.isValid(), !c.held) << c.what;
        EXPECT_EQ(standing->postName, s(c.what));
        EXPECT_EQ(standing->deptName, s("财务处"));
    }
    EXPECT_EQ(core::postsHeldBy(db(), s("E1")), (QStringList{s("P1"), s("P2")}));

    // Vacant, held by one who has left, not in that department, not there.
    org.post(s("PV"), s("空岗"), s("D1"));
    org.post(s("PL"), s("离职"), s("D1"), s("E2"));
    EXPECT_TRUE(core::postStanding(db(), s("D1"), s("PV"))->holderId.isEmpty());
    EXPECT_FALSE(core::postStanding(db(), s("D1"), s("PV"))->ended.isValid());
    EXPECT_TRUE(core::postStanding(db(), s("D1"), s("PL"))->holderId.isEmpty());
    EXPECT_FALSE(core::postStanding(db(), s("D2"), s("P1")));
    EXPECT_FALSE(core::postStanding(db(), s("D1"), s("NONE")));
    EXPECT_TRUE(core::postsHeldBy(db(), s("NOBODY")).isEmpty());
}

}  // namespace
