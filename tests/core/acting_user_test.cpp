// The acting user: made only by the log-in with the password, and checked
// inside each write's transaction against what stands now (the employee, his
// post and assignment, the post's grants, the record's department).
#include "core/ActingUser.h"
#include "core/LoginData.h"
#include "core/LogonContext.h"
#include "core/MenuPrivileges.h"

#include "platform/settings/AppSettings.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

const QString kControl = QStringLiteral("frm测试窗口");
const core::Right kRight{kControl, QStringLiteral("测试窗口")};

class ActingUserTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("岗位信息new"), s("职能部门new"), s("员工档案"), s("岗位员工new"), s("岗位权限设置"),
                     s("GroupPrivilege"), s("专项审核权限表")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("教务处"));
        org.employee(s("E1"), s("张一"), test::quickPasswordHash(s("pw")));
        org.post(s("P1"), s("会计"), s("D1"), s("E1"));
        org.assign(s("E1"), s("P1"), true);
        org.grant(s("G1"), s("P1"));
        org.privilege(s("G1"), kControl, true);
    }

    // Runs the check in a transaction of its own, as a write would.
    static core::Acting act(const core::ActingUser &user, const core::Right &right = kRight) {
        db::Transaction tx(db());
        return core::actAs(db(), user, right);
    }
    static QString refusal(const core::Acting &a) { return a ? QString() : a.refusal->reason; }
};

TEST_F(ActingUserTest, OnlyTheRightPasswordAndAPostHeldNowMakeAnActingUser) {
    EXPECT_FALSE(core::login::checkAccount(db(), s("E1"), s("wrong")));
    EXPECT_FALSE(core::login::checkAccount(db(), s("E9"), s("pw")));
    const auto account = core::login::checkAccount(db(), s("E1"), s("pw"));
    ASSERT_TRUE(account);
    EXPECT_FALSE(core::logInAt(db(), *account, s("D2"), s("P1"))) << "a post in another department";
    EXPECT_FALSE(core::logInAt(db(), *account, s("D1"), s("P9"))) << "a post he does not hold";
    const auto user = core::logInAt(db(), *account, s("D1"), s("P1"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->employeeId(), s("E1"));
    EXPECT_EQ(user->name(), s("张一"));
    EXPECT_EQ(user->deptName(), s("财务处"));
    EXPECT_FALSE(user->isSuperuser());
    EXPECT_FALSE(core::logInSuperuser(db(), s("wrong")));
    const auto admin = core::logInSuperuser(db(), settings::kDefaultAdminPassword);
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->isSuperuser());
    EXPECT_EQ(admin->employeeId(), core::kSuperuserId);
}

TEST_F(ActingUserTest, ThePostsOfferedAtLogInAreOnlyThoseStartedAndInForce) {
    test::OrgBuilder org(db());
    const QDate tomorrow = QDate::currentDate().addDays(1);
    org.post(s("P2"), s("出纳"), s("D1"), s("E1"));
    org.assign(s("E1"), s("P2"), false);
    org.post(s("P3"), s("审计"), s("D1"), s("E1"));
    org.assign(s("E1"), s("P3"), false);
    db().exec(s("UPDATE 岗位信息new SET 起始日期 = ? WHERE 岗位代号 = 'P2'"), {tomorrow});
    db().exec(s("UPDATE 岗位员工new SET 入岗日期 = ? WHERE 岗位代号 = 'P3'"), {tomorrow});
    QStringList offered;
    for (const auto &p : core::login::currentPosts(db(), s("E1")))
        offered << p.values[4];
    EXPECT_EQ(offered, QStringList{s("P1")});
}

TEST_F(ActingUserTest, AWriteChecksInItsTransactionWhatStandsNow) {
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"));
    {
        const core::Acting a = act(user);
        ASSERT_TRUE(a) << refusal(a).toStdString();
        EXPECT_EQ(a.actor.employeeId, s("E1"));
        EXPECT_EQ(a.actor.dept, s("D1"));
    }
    // The name stored is the archive's at the moment of the act.
    db().exec(s("UPDATE 员工档案 SET 姓名 = '张一新' WHERE 工号 = 'E1'"));
    EXPECT_EQ(act(user).actor.name, s("张一新"));

    const QDate today = QDate::currentDate();
    struct Case {
        const char *what;
        const char *change;  // undone after the case
        const char *undo;
        QVariant value;
        const char *refusalHas;
    };
    const Case cases[] = {
        {"left", "UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'", "UPDATE 员工档案 SET 离职日期 = NULL", today.addDays(-1), "离职"},
        {"post ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'", "UPDATE 岗位信息new SET 终止日期 = NULL",
         today, "终止"},
        {"post starts tomorrow", "UPDATE 岗位信息new SET 起始日期 = ? WHERE 岗位代号 = 'P1'",
         "UPDATE 岗位信息new SET 起始日期 = NULL", today.addDays(1), "才设立"},
        {"assignment starts tomorrow", "UPDATE 岗位员工new SET 入岗日期 = ? WHERE 员工代号 = 'E1'",
         "UPDATE 岗位员工new SET 入岗日期 = NULL", today.addDays(1), "才到岗位"},
        {"assignment ended", "UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E1'",
         "UPDATE 岗位员工new SET 离岗日期 = NULL", today.addDays(-1), "不在岗位"},
        {"post given to another", "UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = 'P1'",
         "UPDATE 岗位信息new SET 工号 = 'E1'", s("E2"), "不担任"},
        {"grant withdrawn", "UPDATE 岗位权限设置 SET 授权 = ? WHERE 岗位代号 = 'P1'", "UPDATE 岗位权限设置 SET 授权 = 1",
         0, "没有“测试窗口”的权限"},
        {"gone from the archive", "DELETE FROM 员工档案 WHERE 工号 = 'E1' AND ? = 1",
         "INSERT INTO 员工档案 (工号, 姓名) VALUES ('E1', '张一')", 1, "不存在"},
    };
    for (const Case &c : cases) {
        db().exec(s(c.change), {c.value});
        const core::Acting a = act(user);
        EXPECT_FALSE(a) << c.what;
        EXPECT_TRUE(refusal(a).contains(s(c.refusalHas))) << c.what << ": " << refusal(a).toStdString();
        db().exec(s(c.undo));
        EXPECT_TRUE(act(user)) << c.what << " undone";
    }
    // Every acting write names its right: one that names none is the
    // caller's fault, never a pass on standing alone.
    EXPECT_THROW(act(user, core::Right{}), db::DbError);
    EXPECT_THROW(act(user, core::Right{QString(), s("测试窗口"), true}), db::DbError);
}

TEST_F(ActingUserTest, TheSuperuserActsOnlyWhereTheRightIsHis) {
    const core::ActingUser admin = test::logInSuperuser(db());
    EXPECT_FALSE(act(admin));
    EXPECT_TRUE(refusal(act(admin)).contains(s("超级用户")));
    const core::Acting a = act(admin, core::Right{kControl, s("测试窗口"), true});
    ASSERT_TRUE(a);
    EXPECT_TRUE(a.actor.superuser);
    EXPECT_FALSE(core::reachRefusal(db(), a.actor, s("D2")));
}

// The superuser acts only through his own log-in's acting user: a logon
// context that merely names him (anyone can fill one in) holds no post and
// may use no window's right.
TEST_F(ActingUserTest, AContextNamingTheSuperuserIsGivenNoRight) {
    core::LogonContext named;
    named.LogonUserId = core::kSuperuserId;
    named.LogonPostCode = s("P1");
    named.LogonDeptCode = s("D1");
    EXPECT_FALSE(core::privileges::mayUse(db(), named, kControl));
    EXPECT_TRUE(core::privileges::rightRefusal(db(), core::kSuperuserId, s("P1"), kControl, s("测试窗口")));
    core::LogonContext holder = named;
    holder.LogonUserId = s("E1");
    EXPECT_TRUE(core::privileges::mayUse(db(), holder, kControl));
}

TEST_F(ActingUserTest, ARecordOfAnotherDepartmentIsReachedOnlyWithTheWideRight) {
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"));
    const core::Actor actor = act(user).actor;
    EXPECT_FALSE(core::reachRefusal(db(), actor, s("D1")));
    const auto refused = core::reachRefusal(db(), actor, s("D2"), s("合同管理"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->reason.contains(s("教务处"))) << refused->reason.toStdString();
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', 'P1')"));
    EXPECT_FALSE(core::reachRefusal(db(), actor, s("D2"), s("合同管理")));
    EXPECT_TRUE(core::reachRefusal(db(), actor, s("D2"), s("预算计划")));
}

TEST_F(ActingUserTest, OutsideATransactionTheCheckIsAFaultOfTheCaller) {
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"));
    EXPECT_THROW(core::actAs(db(), user, kRight), db::DbError);
}

TEST_F(ActingUserTest, SomeoneNamedOnARecordMustStandToo) {
    test::OrgBuilder org(db());
    org.employee(s("E2"), s("王二"), s("x"), QDate(2021, 3, 1));
    EXPECT_EQ(core::namedEmployee(db(), s("E1")).name, s("张一"));
    EXPECT_TRUE(core::namedEmployee(db(), s("E1"), s("D1")));
    EXPECT_FALSE(core::namedEmployee(db(), s("E1"), s("D2")));
    EXPECT_FALSE(core::namedEmployee(db(), s("E2")));
    EXPECT_FALSE(core::namedEmployee(db(), s("E9")));
}

}  // namespace
