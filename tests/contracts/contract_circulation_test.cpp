#include "CirculationFixture.h"
#include "contracts/ContractActing.h"

namespace circ {
namespace {

using State = cc::State;

// One answer of a scripted circulation and the state it leaves.
struct Move {
    const char *post, *user;
    bool agree;
    State after;
};
struct Script {
    const char *name;
    cc::Mode mode;
    std::vector<cc::Step> steps;
    std::vector<Move> moves;
    int recordsAtEnd;
};

class CirculationScripts : public CirculationTest {};

TEST_F(CirculationScripts, AnswersMoveTheCirculationAsTheRecordsSay) {
    const auto P = cc::Mode::Parallel;
    const auto S = cc::Mode::Sequential;
    const std::vector<Script> scripts = {
        {"parallel veto first goes on and ends not passed", P,
         {step("D1", "P2", true), step("D2", "P3"), step("D1", "P1")},
         {{"P2", "E2", false, State::InCirculation}, {"P3", "E3", true, State::InCirculation},
          {"P1", "E1", true, State::NotPassed}},
         3},
        {"parallel disagreement without right passes", P,
         {step("D1", "P2", true), step("D2", "P3")},
         {{"P3", "E3", false, State::InCirculation}, {"P2", "E2", true, State::Passed}},
         2},
        {"parallel holder of two posts answers both at once", P,
         {step("D1", "P1"), step("D2", "P4"), step("D2", "P3")},
         {{"P1", "E1", true, State::InCirculation}, {"P3", "E3", true, State::Passed}},
         3},
        {"sequential step 2 disagrees without right: step 3 opens", S,
         {step("D1", "P2", true), step("D2", "P3"), step("D1", "P1", true)},
         {{"P2", "E2", true, State::InCirculation}, {"P3", "E3", false, State::InCirculation},
          {"P1", "E1", true, State::Passed}},
         3},
        {"sequential step 1 veto ends at once", S,
         {step("D1", "P2", true), step("D2", "P3"), step("D1", "P1")},
         {{"P2", "E2", false, State::NotPassed}},
         1},
    };
    for (const Script &sc : scripts) {
        SCOPED_TRACE(sc.name);
        clearTables({s("合同信息"), s("合同流转信息表"), s("合同实际流转路径设置")});
        addContract("HT1");
        ASSERT_TRUE(submit("HT1", sc.steps, sc.mode).isDone());
        for (const Move &m : sc.moves) {
            SCOPED_TRACE(m.post);
            ASSERT_NE(pending("HT1", m.post), 0);
            EXPECT_TRUE(answer("HT1", m.post, m.user, m.agree).isDone());
            EXPECT_EQ(cc::state(db(), s("HT1")), m.after);
        }
        EXPECT_EQ(records("HT1"), sc.recordsAtEnd);
        EXPECT_FALSE(db().scalar(s("SELECT 流转结束日期 FROM 合同信息 WHERE 合同编号 = 'HT1'")).isNull());
    }
}

TEST_F(CirculationScripts, SubmissionNumbersTheStepsByMode) {
    addContract("HP");
    addContract("HS");
    const std::vector<cc::Step> steps = {step("D1", "P1", true), step("D2", "P3"), step("D1", "P2")};
    ASSERT_TRUE(submit("HP", steps, cc::Mode::Parallel).isDone());
    ASSERT_TRUE(submit("HS", steps, cc::Mode::Sequential).isDone());
    const auto parallel = cc::path(db(), s("HP"));
    const auto sequential = cc::path(db(), s("HS"));
    ASSERT_EQ(parallel.size(), 3u);
    ASSERT_EQ(sequential.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parallel[i].step, 0);
        EXPECT_TRUE(parallel[i].parallel);
        EXPECT_EQ(sequential[i].step, i + 1);
        EXPECT_FALSE(sequential[i].parallel);
        EXPECT_EQ(sequential[i].what.post, steps[i].post);
    }
    EXPECT_EQ(records("HP"), 3);
    ASSERT_EQ(records("HS"), 1);
    // The contract carries the step its circulation started at.
    EXPECT_EQ(drive::column("SELECT 合同编号, 环节序号 FROM 合同信息 ORDER BY 合同编号"), (QStringList{s("HP 0"), s("HS 1")}));
    EXPECT_NE(pending("HS", "P1"), 0);
    EXPECT_EQ(cc::state(db(), s("HS")), State::InCirculation);
    // A contract deleted after the window read it is gone.
    addContract("HX");
    const db::Image<cc::CirculatedContract> gone = asRead("HX");
    db().exec(s("DELETE FROM 合同信息 WHERE 合同编号 = 'HX'"));
    EXPECT_EQ(cc::submit(db(), core::actingUser(), gone, steps, cc::Mode::Parallel, cc::SubmittedFrom::SubmissionWindow).kind,
              db::WriteResult::Kind::Gone);
    EXPECT_EQ(submit("HP", {}, cc::Mode::Parallel).reason, cc::kNoSteps);
}

TEST_F(CirculationScripts, ASubmissionNobodyCouldAnswerIsRefused) {
    db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号) VALUES ('PG', '旧岗', 'DG')"));
    const std::pair<const char *, cc::Step> cases[] = {
        {"a department that does not exist", step("D9", "P1")},
        {"a post that does not exist", step("D1", "PX")},
        {"a post of another department", step("D1", "P3")},
        {"a post whose department does not exist", step("DG", "PG")},
    };
    addContract("HT1");
    for (const auto &[name, bad] : cases) {
        SCOPED_TRACE(name);
        const db::WriteResult r = submit("HT1", {step("D1", "P1"), bad}, cc::Mode::Parallel);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(r.reason, s("岗位 %1 不属于部门 %2，请重新选择").arg(bad.post, bad.department));
        EXPECT_EQ(records("HT1"), 0);
        EXPECT_TRUE(cc::path(db(), s("HT1")).empty());
        EXPECT_EQ(cc::state(db(), s("HT1")), State::NotSubmitted);
    }
}

TEST_F(CirculationScripts, SequentialStepOfSeveralPostsOpensTheNextOnceAllAnswered) {
    addContract("HT1");
    db().exec(s("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转) VALUES"
                " ('HT1', 'D1', 'P2', 0, 1, 0), ('HT1', 'D2', 'P3', 0, 2, 0), ('HT1', 'D1', 'P1', 0, 2, 0),"
                " ('HT1', 'D1', 'P2', 0, 3, 0)"));
    db().exec(s("UPDATE 合同信息 SET 提交日期 = '2026-03-02 09:00:00' WHERE 合同编号 = 'HT1'"));
    db().exec(s("INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号, 决策权) VALUES ('HT1', 1, 'D1', 'P2', 0)"));
    ASSERT_TRUE(answer("HT1", "P2", "E2", true).isDone());
    EXPECT_NE(pending("HT1", "P3"), 0);
    EXPECT_NE(pending("HT1", "P1"), 0);
    ASSERT_TRUE(answer("HT1", "P3", "E3", true).isDone());
    EXPECT_EQ(pending("HT1", "P2"), 0) << "step 3 waits for every post of step 2";
    ASSERT_TRUE(answer("HT1", "P1", "E1", true).isDone());
    EXPECT_NE(pending("HT1", "P2"), 0);
}

TEST_F(CirculationScripts, AnAnsweredRecordOrEndedContractIsNotAnsweredAgain) {
    addContract("HT1");
    ASSERT_TRUE(submit("HT1", {step("D1", "P1"), step("D2", "P4"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
    // E1 holds P1 and P4: the in-tray lists both; the first answer takes both.
    const core::ActingUser e1 = as("E1");
    const auto first = listed(e1, "HT1", "P1"), second = listed(e1, "HT1", "P4");
    ASSERT_TRUE(first && second);
    const qint64 secondId = pending("HT1", "P4");
    ASSERT_TRUE(cc::answer(db(), e1, *first, cc::Answer::Agree, s("好")).isDone());
    EXPECT_EQ(cc::answer(db(), e1, *second, cc::Answer::Disagree, s("改主意")).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(db().scalar(s("SELECT 同意 FROM 合同流转信息表 WHERE ID = ?"), {secondId}).toInt(), 1);
    const core::ActingUser e3 = as("E3");
    const auto last = listed(e3, "HT1", "P3");
    ASSERT_TRUE(cc::answer(db(), e3, *last, cc::Answer::Agree, {}).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::Passed);
    EXPECT_EQ(cc::answer(db(), e3, *last, cc::Answer::Disagree, s("x")).kind, db::WriteResult::Kind::ChangedMeanwhile);
}

// E1, logged in at P1, lists the record of his other post P4; by the time he
// answers, P4 is no longer his to answer for. The refusal says why.
TEST_F(CirculationScripts, AnInTrayRefusalSaysWhyThePostIsNoLongerTheUsers) {
    const QString tomorrow = QDate::currentDate().addDays(1).toString(s("yyyy-MM-dd"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(s("yyyy-MM-dd"));
    const struct {
        const char *name, *sql;
        QVariant value;
        QString why;
    } cases[] = {
        {"ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'", QDate::currentDate().addDays(-1),
         s("岗位“财务处 出纳”已于 %1 终止，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置").arg(yesterday)},
        {"not started", "UPDATE 岗位信息new SET 起始日期 = ? WHERE 岗位代号 = 'P4'", QDate::currentDate().addDays(1),
         s("岗位“财务处 出纳”自 %1 起才设立，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置").arg(tomorrow)},
        {"another's", "UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = 'P4'", s("E2"),
         s("您现在已不担任岗位“财务处 出纳”，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置")},
        // The post stands, but its department (not the one he logged in at) has ended.
        {"department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'", QDate::currentDate().addDays(-1),
         s("部门“财务处”已于 %1 终止，不能以岗位“财务处 出纳”办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置")
             .arg(yesterday)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({s("合同信息"), s("合同流转信息表"), s("合同实际流转路径设置")});
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = NULL, 起始日期 = NULL, 工号 = 'E1' WHERE 岗位代号 = 'P4'"));
        db().exec(s("UPDATE 职能部门new SET 终止日期 = NULL WHERE 职能部门编号 = 'D2'"));
        addContract("HT1");
        ASSERT_TRUE(submit("HT1", {step("D2", "P4"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
        const core::ActingUser e1 = as("E1");
        const auto record = listed(e1, "HT1", "P4");
        ASSERT_TRUE(record);
        db().exec(s(c.sql), {c.value});
        const db::WriteResult r = cc::answer(db(), e1, *record, cc::Answer::Agree, {});
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(r.reason, s("合同“HT1”的会签环节（财务处 出纳）的岗位现在不由您担任（%1），不能会签。\n流转合同信息将重新读取。")
                                .arg(c.why));
        EXPECT_NE(pending("HT1", "P4"), 0);
    }
}

// A user who has left, or whose post lost the in-tray's right, is refused
// before any record is looked at.
TEST_F(CirculationScripts, AnsweringNeedsTheInTraysRightAndAStandingUser) {
    addContract("HT1");
    ASSERT_TRUE(submit("HT1", {step("D1", "P2"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
    const core::ActingUser e2 = as("E2");
    const auto record = listed(e2, "HT1", "P2");
    ASSERT_TRUE(record);
    db().exec(s("DELETE FROM 岗位权限设置 WHERE 岗位代号 = 'P2'"));
    EXPECT_EQ(cc::answer(db(), e2, *record, cc::Answer::Agree, {}).reason,
              s("您现在的岗位没有“合同流转信息”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    db().exec(s("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('GA', 'P2', 1)"));
    db().exec(s("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E2'"), {QDate::currentDate().addDays(-1)});
    EXPECT_EQ(cc::answer(db(), e2, *record, cc::Answer::Agree, {}).kind, db::WriteResult::Kind::Refused);
    EXPECT_NE(pending("HT1", "P2"), 0);
}

// The in-tray reads the standing the answer asks: an assignment that ended
// yesterday or starts tomorrow lists nothing, as the answer refuses it.
TEST_F(CirculationScripts, AnAssignmentNotInForceListsNothingAndAnswersNothing) {
    addContract("HT1");
    ASSERT_TRUE(submit("HT1", {step("D2", "P4"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
    const core::ActingUser e1 = as("E1");
    const auto record = listed(e1, "HT1", "P4");
    ASSERT_TRUE(record);
    const QDate today = QDate::currentDate();
    const struct {
        const char *change;
        QDate day;
    } cases[] = {
        {"UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E1' AND 岗位代号 = 'P4'", today.addDays(-1)},
        {"UPDATE 岗位员工new SET 离岗日期 = NULL, 入岗日期 = ? WHERE 员工代号 = 'E1' AND 岗位代号 = 'P4'", today.addDays(1)},
    };
    for (const auto &c : cases) {
        db().exec(s(c.change), {c.day});
        EXPECT_TRUE(cc::inTray(db(), s("E1")).empty()) << c.change;
        EXPECT_EQ(cc::answer(db(), e1, *record, cc::Answer::Agree, {}).kind, db::WriteResult::Kind::Refused) << c.change;
        EXPECT_NE(pending("HT1", "P4"), 0);
    }
    db().exec(s("UPDATE 岗位员工new SET 入岗日期 = ? WHERE 员工代号 = 'E1' AND 岗位代号 = 'P4'"), {QDate(2015, 1, 1)});
    EXPECT_EQ(cc::inTray(db(), s("E1")).size(), 1u);
}

// A logon context that names the superuser (anyone can fill one in) is no
// one's: he acts only through his own log-in's acting user.
TEST_F(CirculationScripts, AContextNamingTheSuperuserMayNotAct) {
    core::LogonContext named;
    named.LogonUserId = core::kSuperuserId;
    named.LogonDeptCode = s("D2");
    named.LogonPostCode = s("P4");
    EXPECT_TRUE(cc::actingRefusal(db(), named));
    EXPECT_EQ(cc::actingRefusal(db(), named, contracts::kInTrayControl, s("无权")).value_or(QString()).isEmpty(), false);
    named.LogonUserId = s("E1");
    EXPECT_FALSE(cc::actingRefusal(db(), named));
}

// A post that has ended (its 工号 still the user's) lists no record and
// answers none; one that ends tomorrow still answers.
TEST_F(CirculationScripts, AnEndedPostListsNothingAndAnswersNothing) {
    addContract("HT1");
    ASSERT_TRUE(submit("HT1", {step("D2", "P4"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
    const core::ActingUser e1 = as("E1");
    const auto record = listed(e1, "HT1", "P4");
    ASSERT_TRUE(record);
    const QDate today = QDate::currentDate();
    for (const QDate &ended : {QDate(2020, 6, 30), today}) {
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'"), {ended});
        EXPECT_TRUE(cc::inTray(db(), s("E1")).empty()) << qPrintable(ended.toString());
        EXPECT_EQ(cc::answer(db(), e1, *record, cc::Answer::Agree, {}).kind, db::WriteResult::Kind::Refused)
            << qPrintable(ended.toString());
        EXPECT_NE(pending("HT1", "P4"), 0);
    }
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'"), {today.addDays(1)});
    ASSERT_EQ(cc::inTray(db(), s("E1")).size(), 1u);
    ASSERT_TRUE(cc::answer(db(), e1, *record, cc::Answer::Agree, {}).isDone());
}

TEST_F(CirculationScripts, TwoWorkstations) {
    const db::Db other = database()->openSecond(s("circulation-second"));
    addContract("HT1");
    const std::vector<cc::Step> steps = {step("D1", "P2", true), step("D2", "P3")};
    // Submitted from both windows: the second is told and writes nothing.
    ASSERT_TRUE(submit("HT1", steps, cc::Mode::Parallel).isDone());
    const auto again = cc::submit(other, core::actingUser(), asRead("HT1", other), steps, cc::Mode::Sequential,
                                  cc::SubmittedFrom::SubmissionWindow);
    EXPECT_EQ(again.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(again.reason, cc::kAlreadySubmitted);
    EXPECT_EQ(records("HT1"), 2);
    EXPECT_EQ(cc::path(db(), s("HT1")).size(), 2u);
    // The last two answers on two workstations end the circulation once.
    const core::ActingUser e3 = as("E3");
    const auto p3 = listed(e3, "HT1", "P3");
    ASSERT_TRUE(answer("HT1", "P2", "E2", false, other).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::InCirculation);
    ASSERT_TRUE(cc::answer(db(), e3, *p3, cc::Answer::Agree, {}).isDone());
    EXPECT_EQ(cc::state(other, s("HT1")), State::NotPassed);
    EXPECT_EQ(cc::answer(other, e3, *p3, cc::Answer::Agree, {}).kind, db::WriteResult::Kind::ChangedMeanwhile);
}

TEST_F(CirculationScripts, InTrayListsPendingRecordsOfTheUsersPosts) {
    addContract("HA");
    addContract("HB", "T2");
    addContract("HC", "TX");  // a type that does not exist
    ASSERT_TRUE(submit("HA", {step("D1", "P1"), step("D2", "P4")}, cc::Mode::Parallel).isDone());
    ASSERT_TRUE(submit("HB", {step("D2", "P4"), step("D1", "P1")}, cc::Mode::Sequential).isDone());
    ASSERT_TRUE(submit("HC", {step("D1", "P1")}, cc::Mode::Parallel).isDone());
    db().exec(s("UPDATE 合同信息 SET 提交日期 = '2026-03-01 08:00:00' WHERE 合同编号 = 'HB'"));
    const auto tray = cc::inTray(db(), s("E1"));
    ASSERT_EQ(tray.size(), 3u);
    EXPECT_EQ(tray[0].number, s("HB")) << "oldest submission first";
    EXPECT_EQ(tray[0].category, s("收款合同"));
    EXPECT_EQ(tray[1].number, s("HA"));
    EXPECT_EQ(tray[2].number, s("HA"));
    EXPECT_EQ(tray[1].text(), s("HA HA名称[2026-03-01]"));
    EXPECT_TRUE(cc::inTray(db(), s("E2")).empty());
    const auto grid = cc::opinions(db(), s("HA"));
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0].department, s("D1 合同处"));
    EXPECT_EQ(grid[0].holder, s("张三"));
    EXPECT_TRUE(grid[0].agreed.isNull());
}

}  // namespace
}  // namespace circ
