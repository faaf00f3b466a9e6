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
#include <QThread>
#include <algorithm>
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

void waitUntil(qint64 msSinceEpoch) {
    for (qint64 left = msSinceEpoch - QDateTime::currentMSecsSinceEpoch(); left > 0;
         left = msSinceEpoch - QDateTime::currentMSecsSinceEpoch())
        QThread::msleep(quint64(std::min<qint64>(left, 5)));
}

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
            waitUntil(first + qint64(i) * kRaceSlotMs);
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
        waitUntil(first + qint64(i) * kRaceSlotMs);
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
