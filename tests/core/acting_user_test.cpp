// The acting user: made only by the log-in with the password, and checked
// inside each write's transaction against what stands now (the employee, his
// post and assignment, the post's grants, the record's department).
#include "core/ActingUser.h"
#include "core/LoginData.h"
#include "core/LogonContext.h"
#include "core/MenuPrivileges.h"

#include "platform/settings/AppSettings.h"
#include "support/ChildProcesses.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>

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
        {"department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D1'",
         "UPDATE 职能部门new SET 终止日期 = NULL", today, "部门“财务处”已于"},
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
    // Nor is the session of an employee whose number is the superuser's
    // word the superuser's: that is his own log-in's flag.
    EXPECT_FALSE(core::sessionIsSuperuser());
    test::OrgBuilder org(db());
    org.employee(core::kSuperuserId, s("同名者"), test::quickPasswordHash(s("pw")));
    org.post(s("P9"), s("科员"), s("D1"), core::kSuperuserId);
    core::startSession(test::logIn(db(), core::kSuperuserId, s("pw"), s("D1"), s("P9")));
    EXPECT_EQ(core::logon().LogonUserId, core::kSuperuserId);
    EXPECT_FALSE(core::sessionIsSuperuser());
    core::startSession(test::logInSuperuser(db()));
    EXPECT_TRUE(core::sessionIsSuperuser());
    core::endSession();
    EXPECT_FALSE(core::sessionIsSuperuser());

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
    EXPECT_THROW(core::namedEmployee(db(), s("E1")), db::DbError) << "outside the write that names him";
    db::Transaction naming(db());
    EXPECT_EQ(core::namedEmployee(db(), s("E1")).name, s("张一"));
    EXPECT_EQ(core::namedEmployee(db(), s("E1"), s("D1")).name, s("张一"));
    EXPECT_FALSE(core::namedEmployee(db(), s("E1"), s("D2")));
    EXPECT_FALSE(core::namedEmployee(db(), s("E2")));
    EXPECT_FALSE(core::namedEmployee(db(), s("E9")));
}

// Every refusal of the acting check and of a name chosen from a list says
// what to do about it, as the standing's own refusals do.
TEST_F(ActingUserTest, EachRefusalSaysWhatToDo) {
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"));
    test::OrgBuilder org(db());
    org.employee(s("E2"), s("王二"), s("x"), QDate(2021, 3, 1));
    db::Transaction tx(db());
    EXPECT_EQ(refusal(core::actAs(db(), user, core::Right{s("frm别的窗口"), s("别的窗口")})),
              s("您现在的岗位没有“别的窗口”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    const core::Acting acting = core::actAs(db(), user, kRight);
    ASSERT_TRUE(acting);
    EXPECT_EQ(core::reachRefusal(db(), acting.actor, s("D2"))->reason,
              s("部门“教务处”的业务不在您的岗位的办理范围内，不能办理。"
                "请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围"));
    EXPECT_EQ(core::reachRefusal(db(), user, s("D2"))->reason, core::reachRefusal(db(), acting.actor, s("D2"))->reason)
        << "a reader reaches what the writes reach";
    const struct {
        const char *employee, *dept, *refusal, *why;
    } named[] = {
        {"E9", "", "员工“E9”不存在。请从列表中另选一人，或请系统管理员核对员工档案", "员工“E9”不存在"},
        {"E2", "", "员工“王二”（E2）已离职。请从列表中另选一人，或请系统管理员核对员工档案", "员工“王二”（E2）已离职"},
        {"E1", "D2", "员工“张一”（E1）现在在部门“教务处”没有在任的岗位。请从列表中另选一人，或请系统管理员核对岗位设置",
         "员工“张一”（E1）现在在部门“教务处”没有在任的岗位"},
    };
    for (const auto &n : named) {
        const core::Named refused = core::namedEmployee(db(), s(n.employee), s(n.dept));
        ASSERT_FALSE(refused) << n.employee;
        EXPECT_EQ(refused.refusal->reason, s(n.refusal));
        EXPECT_EQ(refused.why, s(n.why));
    }
}

// A step may be at another post he holds than the one he logged in at: the
// decision asks his standing there, each way of losing it refused, and the
// post he logged in at answers from what the acting check held.
TEST_F(ActingUserTest, ADecisionAtAnotherPostAsksHisStandingThere) {
    test::OrgBuilder org(db());
    org.post(s("P2"), s("教务员"), s("D2"), s("E1"));
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"), s("D1"), s("P1"));
    const auto holds = [&](const char *dept, const char *post) {
        db::Transaction tx(db());
        const core::Acting acting = core::actAs(db(), user, kRight);
        return acting && core::holdStandingAt(db(), acting.actor, s(dept), s(post));
    };
    EXPECT_TRUE(holds("D2", "P2"));
    EXPECT_TRUE(holds("D1", "P1"));
    EXPECT_FALSE(holds("D1", "P2")) << "the post, but not in that department";
    const QDate today = QDate::currentDate();
    const struct {
        const char *what, *change, *undo;
        QVariant value;
    } losses[] = {
        {"the post ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P2'",
         "UPDATE 岗位信息new SET 终止日期 = NULL WHERE 岗位代号 = 'P2'", today},
        {"the post given to another", "UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = 'P2'",
         "UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P2'", s("E3")},
        {"his assignment ended", "UPDATE 岗位员工new SET 离岗日期 = ? WHERE 岗位代号 = 'P2'",
         "UPDATE 岗位员工new SET 离岗日期 = NULL WHERE 岗位代号 = 'P2'", today.addDays(-1)},
        {"its department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'",
         "UPDATE 职能部门new SET 终止日期 = NULL WHERE 职能部门编号 = 'D2'", today},
    };
    for (const auto &l : losses) {
        db().exec(s(l.change), {l.value});
        EXPECT_FALSE(holds("D2", "P2")) << l.what;
        EXPECT_TRUE(holds("D1", "P1")) << l.what << ": his own post still";
        db().exec(s(l.undo));
    }
    const core::ActingUser admin = test::logInSuperuser(db());
    db::Transaction tx(db());
    const core::Acting superuser = core::actAs(db(), admin, core::Right{kControl, s("测试窗口"), true});
    ASSERT_TRUE(superuser);
    EXPECT_FALSE(core::holdStandingAt(db(), superuser.actor, s("D2"), s("P2"))) << "the superuser stands at no post";
}

// What the check answered stays so until the write commits: another
// workstation's end of the post, its reassignment, the end of his assignment
// or of the department, or his departure, waits (here: gives up) while the
// write that held them is open; so does the end of a handler's standing
// while the write that names him is open. (On SQLite the open write already
// keeps every other writer out.)
TEST_F(ActingUserTest, WhatTheCheckAnsweredIsHeldUntilTheWriteEnds) {
    test::OrgBuilder org(db());
    org.post(s("P2"), s("教务员"), s("D2"), s("E1"));
    org.employee(s("E3"), s("李三"), s("x"));
    org.post(s("P3"), s("出纳"), s("D2"), s("E3"));
    const core::ActingUser user = test::logIn(db(), s("E1"), s("pw"), s("D1"), s("P1"));
    const db::Db other = database()->openSecond(s("standing-ender"));
    test::waitBriefly(other);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const struct {
        const char *what, *change;
        QVariant value;
    } endsOfP2[] = {
        {"the post ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P2'", yesterday},
        {"the post given to another", "UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = 'P2'", s("E3")},
        {"his assignment ended", "UPDATE 岗位员工new SET 离岗日期 = ? WHERE 岗位代号 = 'P2'", yesterday},
        {"its department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'", yesterday},
        {"he left", "UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'", yesterday},
    };
    {
        db::Transaction decision(db());
        const core::Acting acting = core::actAs(db(), user, kRight);
        ASSERT_TRUE(acting && core::holdStandingAt(db(), acting.actor, s("D2"), s("P2")));
        for (const auto &e : endsOfP2)
            EXPECT_THROW(other.exec(s(e.change), {e.value}), db::DbError) << e.what;
    }
    const struct {
        const char *what, *change;
        QVariant value;
    } endsOfE3[] = {
        {"the handler's post ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P3'", yesterday},
        {"the handler's assignment ended", "UPDATE 岗位员工new SET 离岗日期 = ? WHERE 岗位代号 = 'P3'", yesterday},
        {"the handler's department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'", yesterday},
        {"the handler left", "UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E3'", yesterday},
    };
    {
        db::Transaction naming(db());
        ASSERT_TRUE(core::namedEmployee(db(), s("E3"), s("D2")));
        for (const auto &e : endsOfE3)
            EXPECT_THROW(other.exec(s(e.change), {e.value}), db::DbError) << e.what;
    }
    // Both writes over, each end goes through.
    for (const auto &e : endsOfP2)
        EXPECT_NO_THROW(other.exec(s(e.change), {e.value})) << e.what;
    EXPECT_NO_THROW(other.exec(s(endsOfE3[0].change), {endsOfE3[0].value}));
}

// ------------------------------------------------------------------ races

// Two workstations at the same instant, trial after trial: one writes
// through the acting frame at a post of its own (core::writeActing, the
// frame of every acting write), the other ends his assignment to that post,
// or withdraws the post's grant, and then, before it commits, counts what
// the first has written. Whatever order the database puts them in, a write
// that committed must have been there to count: the acting check holds every
// row its answer read, so an end that came first refuses the write, and one
// that came second waits for the write's commit.
constexpr int kRaceTrials = 200;
constexpr int kRaceSlotMs = 20;  // between the starts of two trials
const QString kRacePassword = QStringLiteral("pw");

QString racePost(const QString &prefix, int trial) { return prefix + QString::number(trial); }
QString raceText(const QString &prefix, int trial) { return QStringLiteral("race-") + racePost(prefix, trial); }

// args: the role ("write", "end-assignment" or "withdraw-grant"), the
// trials' prefix, the instant of the first trial. The ender writes to its
// standard error "unseen N" for each trial whose write it did not count.
const bool kActingRace = test::registerChildTask(QStringLiteral("acting-race"), [](const db::Db &conn,
                                                                                   const QStringList &args) {
    const QString role = args.value(0), prefix = args.value(1);
    const qint64 first = args.value(2).toLongLong();
    const QString employee = prefix + QStringLiteral("E");
    if (role == QLatin1String("write")) {
        std::vector<core::ActingUser> users;  // logged in at every trial's post before the first starts
        for (int i = 0; i < kRaceTrials; ++i)
            users.push_back(test::logIn(conn, employee, kRacePassword, prefix + QStringLiteral("D"), racePost(prefix, i)));
        for (int i = 0; i < kRaceTrials; ++i) {
            test::waitUntil(first + qint64(i) * kRaceSlotMs);
            // Done, or refused by the acting check; a database failure (a
            // deadlock, say) ends the task.
            core::writeActing(conn, users[size_t(i)], kRight, [&](const core::Actor &) {
                conn.exec(QStringLiteral("INSERT INTO 编辑列表信息 (NewAdd_Text, Index_Text) VALUES (?, 'race')"),
                          {raceText(prefix, i)});
                return db::WriteResult::done();
            });
        }
        return 0;
    }
    const bool endsAssignment = role == QLatin1String("end-assignment");
    for (int i = 0; i < kRaceTrials; ++i) {
        test::waitUntil(first + qint64(i) * kRaceSlotMs);
        db::Transaction tx(conn);
        if (endsAssignment)
            conn.exec(QStringLiteral("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = ? AND 岗位代号 = ?"),
                      {QDate::currentDate().addDays(-1), employee, racePost(prefix, i)});
        else
            conn.exec(QStringLiteral("UPDATE 岗位权限设置 SET 授权 = 0 WHERE 岗位代号 = ?"), {racePost(prefix, i)});
        const int counted =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM 编辑列表信息 WHERE NewAdd_Text = ?"), {raceText(prefix, i)}).toInt();
        tx.commit();
        if (counted == 0)
            std::fprintf(stderr, "unseen %d\n", i);
    }
    return 0;
});

class ActingRace : public ActingUserTest {
protected:
    void SetUp() override {
        if (!db().dialect().isPostgres())
            GTEST_SKIP() << "SQLite lets one writer in at a time: no write comes in between";
        ActingUserTest::SetUp();
        clearTables({s("编辑列表信息")});
    }

    // One employee holding a post of his own for every trial, each assigned
    // and granted the test window on its own.
    static void makeTrials(const QString &prefix) {
        db::Transaction tx(db());
        test::OrgBuilder org(db());
        const QString dept = prefix + QStringLiteral("D"), employee = prefix + QStringLiteral("E");
        org.department(dept, s("竞争部门") + prefix);
        org.employee(employee, s("竞争者") + prefix, test::quickPasswordHash(kRacePassword));
        for (int i = 0; i < kRaceTrials; ++i) {
            const QString post = racePost(prefix, i), group = QStringLiteral("G") + post;
            org.post(post, s("岗位") + post, dept, employee);
            org.grant(group, post);
            org.privilege(group, kControl, true);
        }
        tx.commit();
    }

    // Races the two workstations; the trials whose write committed although
    // the ender, which had already ended the standing, did not count it
    // before its own commit.
    static QStringList writtenAfterTheEnd(const QString &prefix, const QString &role) {
        const QString first = QString::number(QDateTime::currentMSecsSinceEpoch() + 3000);
        const auto outcomes = test::runTogether(QStringLiteral("acting-race"), database()->settings(),
                                                {{QStringLiteral("write"), prefix, first}, {role, prefix, first}});
        for (const auto &o : outcomes)
            EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
        QStringList late;
        static const QRegularExpression unseen(QStringLiteral("^unseen (\\d+)$"), QRegularExpression::MultilineOption);
        for (auto m = unseen.globalMatch(outcomes.at(1).output); m.hasNext();) {
            const int trial = m.next().captured(1).toInt();
            if (db().scalar(s("SELECT COUNT(*) FROM 编辑列表信息 WHERE NewAdd_Text = ?"), {raceText(prefix, trial)}).toInt() > 0)
                late << racePost(prefix, trial);
        }
        return late;
    }
};

TEST_F(ActingRace, NoWriteCommitsAfterItsAssignmentEndedOrItsGrantWasWithdrawn) {
    for (const auto &[prefix, role] : {std::pair{"RA", "end-assignment"}, std::pair{"RG", "withdraw-grant"}}) {
        makeTrials(s(prefix));
        const QStringList late = writtenAfterTheEnd(s(prefix), s(role));
        EXPECT_TRUE(late.isEmpty()) << role << ": " << late.size() << " of " << kRaceTrials << " trials: "
                                    << late.join(s(", ")).toStdString();
        // Every end took effect, and the writes that came first went in.
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 岗位员工new a JOIN 岗位权限设置 g ON g.岗位代号 = a.岗位代号 "
                                "WHERE a.员工代号 = ? AND a.离岗日期 IS NULL AND g.授权 = 1"),
                              {s(prefix) + s("E")})
                      .toInt(),
                  0)
            << role;
    }
}

}  // namespace
