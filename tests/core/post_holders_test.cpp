// Who holds a post now: a post is held only while it is in force (its
// 终止日期 empty or later than today), in the department it stands in, by
// the employee it names. The condition the in-trays and decisions put into
// their statements, the reader the submission checks use and the list of a
// user's posts all answer alike.
#include "core/PostHolders.h"

#include "core/ActingUser.h"
#include "core/MenuPrivileges.h"

#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class PostHoldersTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("岗位信息new"), s("职能部门new"), s("员工档案"), s("报销单审批"), s("岗位员工new"),
                     s("岗位权限设置"), s("GroupPrivilege")});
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

// The one standing: an employee who has not left, at a post in force that
// names him now. Each way of losing it is refused with its reason, and the
// statement condition and the list of his posts agree with it.
TEST_F(PostHoldersTest, AUserStandsAtAPostOnlyWhileHeHoldsItInForceAndHasNotLeft) {
    test::OrgBuilder org(db());
    org.department(s("D2"), s("教务处"));
    org.employee(s("E3"), s("李三"), s("x"));
    org.post(s("PA"), s("处长"), s("D1"), s("E1"));
    org.post(s("PE"), s("已终止"), s("D1"), s("E1"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'PE'"), {QDate(2021, 1, 1)});
    org.post(s("PO"), s("他人"), s("D1"), s("E3"));
    org.post(s("PL"), s("离职者的"), s("D1"), s("E2"));
    struct Case {
        const char *user, *post, *dept;
        const char *refusalHas;  // nullptr: he stands there
    } cases[] = {
        {"E1", "PA", "D1", nullptr},
        {"E1", "PA", "", nullptr},
        {"E1", "PA", "D2", "不在该部门"},
        {"E1", "PE", "D1", "终止"},
        {"E1", "PO", "D1", "您现在已不担任岗位“财务处 他人”，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
        {"E1", "NONE", "D1", "不存在"},
        {"E2", "PL", "D1", "员工“王二”（E2）已离职，不能办理。如有误，请系统管理员核对员工档案"},
        {"NOBODY", "PA", "D1", "员工“NOBODY”不存在，不能办理。请以您本人的工号登录，或请系统管理员核对员工档案"},
    };
    for (const Case &c : cases) {
        const auto refusal = core::standingRefusal(db(), s(c.user), s(c.post), s(c.dept));
        EXPECT_EQ(core::standsAt(db(), s(c.user), s(c.post), s(c.dept)), c.refusalHas == nullptr) << c.user << c.post;
        if (c.refusalHas) {
            EXPECT_TRUE(refusal && refusal->contains(s(c.refusalHas))) << c.user << c.post << ": " << refusal.value_or(s("none")).toStdString();
        }
    }
    // The employee who has left holds nothing in a statement either.
    EXPECT_TRUE(core::postsHeldBy(db(), s("E2")).isEmpty());
    db().exec(s("DELETE FROM 报销单审批"));
    db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (1, 'D1', 'PL', 0)"));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 报销单审批 a WHERE %1").arg(core::heldByUser(db(), s("a.岗位代号"), s("a.部门代号"))),
                          {s("E2")}).toInt(), 0);
}

// The readers ask the standing the writes ask (core::actAs): a holder whose
// assignment to the post ended yesterday, starts tomorrow or was never made
// is offered no menu item of it, finds no step of it in his in-tray, is no
// handler of its department, and the post is not among his; with his
// assignment in force, all of them are his.
TEST_F(PostHoldersTest, ReadersCountAPostOnlyWhileTheHoldersAssignmentIsInForce) {
    const QDate today = QDate::currentDate();
    test::OrgBuilder org(db());
    org.privilege(s("G1"), s("frm测试窗口"), true);
    struct Case {
        const char *what;
        QVariant starts, ends;  // 入岗日期, 离岗日期
        bool assigned;
        bool stands;
    };
    const Case cases[] = {
        {"in force", QDate(2015, 1, 1), QVariant(), true, true},
        {"started today", today, QVariant(), true, true},
        {"ended yesterday", QDate(2015, 1, 1), today.addDays(-1), true, false},
        {"starts tomorrow", today.addDays(1), QVariant(), true, false},
        {"never assigned", QVariant(), QVariant(), false, false},
    };
    for (const Case &c : cases) {
        db().exec(s("DELETE FROM 岗位信息new"));
        db().exec(s("DELETE FROM 岗位员工new"));
        db().exec(s("DELETE FROM 岗位权限设置"));
        org.post(s("PA"), s("处长"), s("D1"), s("E1"));
        org.grant(s("G1"), s("PA"));
        db().exec(s("DELETE FROM 岗位员工new"));
        if (c.assigned)
            db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期, 离岗日期) VALUES ('E1', 'PA', 1, ?, ?)"),
                      {c.starts, c.ends});
        EXPECT_EQ(core::standsAt(db(), s("E1"), s("PA"), s("D1")), c.stands) << c.what;
        EXPECT_EQ(core::privileges::readMenuGrants(s("E1"), s("PA")).empty(), !c.stands) << c.what;
        EXPECT_EQ(heldInStatement(s("PA"), s("D1")), c.stands) << c.what << ": a step of his in-tray";
        EXPECT_EQ(core::postsHeldBy(db(), s("E1")), c.stands ? QStringList{s("PA")} : QStringList()) << c.what;
        EXPECT_EQ(!core::departmentStandingRefusal(db(), s("E1"), s("D1")), c.stands) << c.what;
        EXPECT_EQ(core::postStanding(db(), s("D1"), s("PA"))->holderId, c.stands ? s("E1") : QString()) << c.what;
        {
            db::Transaction naming(db());  // as a write names him
            EXPECT_EQ(core::namedEmployee(db(), s("E1"), s("D1")).operator bool(), c.stands) << c.what;
        }
        if (!c.stands) {
            EXPECT_TRUE(core::standingRefusal(db(), s("E1"), s("PA"))->contains(c.starts == QVariant(today.addDays(1)) ? s("才到岗位") : s("不在岗位")))
                << c.what << ": " << core::standingRefusal(db(), s("E1"), s("PA"))->toStdString();
        }
    }
}

// A post stands only while its department stands: once the department's
// 终止日期 has come, its posts are nobody's for the log-in, the menus, the
// in-trays, the handler lists, the route checks and the acting check alike,
// and the refusal says so and what to do.
TEST_F(PostHoldersTest, APostStandsOnlyWhileItsDepartmentStands) {
    const QDate today = QDate::currentDate();
    test::OrgBuilder org(db());
    org.privilege(s("G1"), s("frm测试窗口"), true);
    struct Case {
        const char *what;
        QDate ended;  // the department's 终止日期
        bool stands;
    };
    const Case cases[] = {
        {"no end", QDate(), true},
        {"ends tomorrow", today.addDays(1), true},
        {"ends today", today, false},
        {"ended in 2021", QDate(2021, 6, 30), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString dept = QStringLiteral("DX%1").arg(++n), post = QStringLiteral("PX%1").arg(n);
        org.department(dept, s("处") + QString::number(n), QString(), c.ended);
        org.post(post, s("科长"), dept, s("E1"));
        org.grant(s("G1"), post);
        EXPECT_EQ(core::standsAt(db(), s("E1"), post, dept), c.stands) << c.what;
        EXPECT_EQ(heldInStatement(post, dept), c.stands) << c.what << ": a step of his in-tray";
        EXPECT_EQ(core::postsHeldBy(db(), s("E1")).contains(post), c.stands) << c.what;
        EXPECT_EQ(core::privileges::readMenuGrants(s("E1"), post).empty(), !c.stands) << c.what;
        EXPECT_EQ(!core::departmentStandingRefusal(db(), s("E1"), dept), c.stands) << c.what;
        EXPECT_EQ(!core::unansweredPost(db(), dept, post), c.stands) << c.what;
        {
            db::Transaction acting(db());
            EXPECT_EQ(core::holdStanding(db(), {s("E1"), post, dept, s("frm测试窗口")}).has_value(), c.stands) << c.what;
            EXPECT_EQ(core::namedEmployee(db(), s("E1"), dept).operator bool(), c.stands) << c.what;
        }
        const auto standing = core::postStanding(db(), dept, post);
        ASSERT_TRUE(standing) << c.what;
        EXPECT_EQ(standing->holderId, c.stands ? s("E1") : QString()) << c.what;
        EXPECT_EQ(standing->deptEnded, c.stands ? QDate() : c.ended) << c.what;
        EXPECT_FALSE(standing->ended.isValid()) << c.what << ": the post itself has not ended";
    }
    EXPECT_EQ(core::standingRefusal(db(), s("E1"), s("PX4"), s("DX4")),
              s("部门“处4”已于 2021-06-30 终止，不能以岗位“处4 科长”办理。"
                "请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"));
    const auto unanswered = core::unansweredPost(db(), s("DX4"), s("PX4"));
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->why, core::UnansweredPost::Why::DepartmentEnded);
    EXPECT_EQ(unanswered->text(), s("（处4）的部门已于 2021-06-30 终止"));
    // A post whose department row is not there stands nowhere either.
    org.post(s("PN"), s("无部门"), s("DNONE"), s("E1"));
    EXPECT_FALSE(core::standsAt(db(), s("E1"), s("PN")));
    EXPECT_EQ(core::unansweredPost(db(), s("DNONE"), s("PN"))->why, core::UnansweredPost::Why::Missing);
}

// A post a path stores must be answerable: there, in force, held by someone
// who has not left.
TEST_F(PostHoldersTest, APostNobodyCanAnswerIsToldWhy) {
    test::OrgBuilder org(db());
    org.post(s("PA"), s("处长"), s("D1"), s("E1"));
    org.post(s("PV"), s("空岗"), s("D1"));
    org.post(s("PL"), s("离职者的"), s("D1"), s("E2"));
    org.post(s("PE"), s("已终止"), s("D1"), s("E1"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'PE'"), {QDate(2021, 1, 1)});
    using Why = core::UnansweredPost::Why;
    EXPECT_FALSE(core::unansweredPost(db(), s("D1"), s("PA")));
    EXPECT_FALSE(core::unansweredPost(db(), QString(), s("PA")));
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("PV"))->why, Why::Vacant);
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("PL"))->why, Why::Vacant);
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("PE"))->why, Why::Ended);
    EXPECT_EQ(core::unansweredPost(db(), s("D2"), s("PA"))->why, Why::Missing);
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("NONE"))->why, Why::Missing);
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("PE"))->text(), s("（财务处 已终止）的岗位已于 2021-01-01 终止"));
    EXPECT_EQ(core::unansweredPost(db(), s("D1"), s("PV"))->text(), s("（财务处 空岗）现在没有在岗人员"));
}

}  // namespace
