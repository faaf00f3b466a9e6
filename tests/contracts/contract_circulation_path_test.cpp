/*
 * Exercises edits to the path of a contract in circulation (adding, deleting and moving steps) and
 * the direct approval that needs no path. The helpers put contract HT1 into a known state through
 * the same submit and answer calls the other circulation tests use, then read the stored path, the
 * pending records and the state back from the database. An edit is handed images of what its user
 * last read, so tests of stale data take those images first and let a second connection write
 * before using them. Refusals are compared by their full text.
 */
#include "CirculationFixture.h"
#include "contracts/ContractTypes.h"
#include "core/Connection.h"
#include "platform/util/Dates.h"

#include <functional>

namespace circ {
namespace {

using State = cc::State;
using Kind = db::WriteResult::Kind;

const QString kNoPathEditRight = QStringLiteral("您现在的岗位没有“合同流转路径修改”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权");

// Helpers around one contract, HT1. The edit helpers read their images immediately before the
// call, so they can't produce a stale edit by themselves; a test that needs one takes the images
// earlier and calls the cc functions directly.
class PathEditTest : public CirculationTest {
protected:
    // The argument is wrapped in QByteArray because == on two char pointers would compare
    // addresses. Any post other than P1 and P2 counts as D2, even one that does not exist.
    static const char *departmentOf(const char *post) {
        return QByteArray(post) == "P1" || QByteArray(post) == "P2" ? "D1" : "D2";
    }
    // Submits HT1 with the posts in order (a '!' after a post: decision
    // right) and gives the answers in order.
    static void circulate(cc::Mode mode, const std::vector<const char *> &posts,
                          const std::vector<std::tuple<const char *, const char *, bool>> &answers = {}) {
        // An ASSERT that fails in here leaves this helper but not the test that called it, so the
        // checks that follow still run and fail as well.
        addContract("HT1");
        std::vector<cc::Step> steps;
        for (const char *p : posts) {
            // "P2!" becomes department D1, post P2, decision right true; "P2" gives the same step
            // with the right false.
            const QString post = s(p).remove(QLatin1Char('!'));
            steps.push_back({s(departmentOf(post.toUtf8().constData())), post, s(p).endsWith(QLatin1Char('!'))});
        }
        ASSERT_TRUE(submit("HT1", steps, mode).isDone());
        for (const auto &[post, user, agree] : answers)
            ASSERT_TRUE(answer("HT1", post, user, agree).isDone()) << post;
    }
    // The steps of HT1 as the path editor lists them, and the one of a post.
    static std::vector<cc::EditedStep> pathSteps(const db::Db &on = db()) { return cc::pathForEditing(on, s("HT1")).steps; }
    // Throws when the post is not listed, so a wrong setup ends the test with a message and no
    // empty image is ever used.
    static db::Image<cc::PathStep> stepOf(const char *post, const db::Db &on = db()) {
        for (const cc::EditedStep &st : pathSteps(on))
            if (st.what.post == s(post))
                return *st.image;
        throw std::runtime_error("the post is not listed on the path");
    }
    // The stored path as "post:step" in path order.
    static QStringList storedPath() {
        // Steps of a parallel path all carry number 0, so the ID decides and they come out in the
        // order they were added. The table is read directly, which also shows rows the editor does
        // not list.
        return drive::column("SELECT 岗位编号 || ':' || CAST(环节序号 AS VARCHAR(10)) FROM 合同实际流转路径设置"
                             " WHERE 合同编号 = 'HT1' ORDER BY 环节序号, ID");
    }
    // A record without a date is a question still waiting for its answer. A sequential path has at
    // most one in these tests, a parallel one can have several.
    static QStringList pendingPosts() {
        return drive::column("SELECT 岗位编号 FROM 合同流转信息表 WHERE 合同编号 = 'HT1' AND 日期 IS NULL ORDER BY ID");
    }
    // The default arguments are evaluated anew on each call, so `who` is the user acting at that
    // moment.
    static db::WriteResult add(const char *post, bool right = false, const db::Db &on = db(),
                               const core::ActingUser &who = core::actingUser()) {
        // The department is derived from the post and so always fits P1 to P4; cases that need a
        // mismatch call cc::addPathStep themselves.
        return cc::addPathStep(on, who, asRead("HT1", on), {s(departmentOf(post)), s(post), right});
    }
    // A delete takes the image of the whole path besides those of the contract and the step, since
    // removing one step can renumber the ones after it.
    static db::WriteResult del(const char *post, const db::Db &on = db(), const core::ActingUser &who = core::actingUser()) {
        return cc::deletePathStep(on, who, asRead("HT1", on), *cc::pathForEditing(on, s("HT1")).image, stepOf(post, on));
    }
    // Swaps the post's step with its listed neighbour before (-1) or after
    // (+1), as the editor's arrows do.
    static db::WriteResult move(const char *post, int direction, const db::Db &on = db(),
                                const core::ActingUser &who = core::actingUser()) {
        // The neighbour is found by position in the listing, not by step number. Moving the first
        // step up or the last one down has no neighbour: the index falls outside the vector and
        // at() throws std::out_of_range.
        const std::vector<cc::EditedStep> steps = pathSteps(on);
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].what.post == s(post))
                return cc::movePathStep(on, who, asRead("HT1", on), *steps[i].image,
                                        *steps.at(size_t(int(i) + direction)).image);
        throw std::runtime_error("the post is not listed on the path");
    }
};

// One row of the table below: build the state, make one edit, then compare its result and
// everything stored. `reason` stays empty for an edit that is done, and `stateAfter` is named just
// by the cases that expect the circulation to have ended.
struct EditCase {
    const char *name;
    std::function<void()> setUp;
    std::function<db::WriteResult()> edit;
    Kind kind;
    QString reason;  // the refusal's text
    // In the form storedPath gives, such as "P1:1".
    QStringList pathAfter;
    // Compared after every edit, refused ones included, so a refusal that still wrote a record
    // would show.
    QStringList pendingAfter;
    State stateAfter = State::InCirculation;
};

TEST_F(PathEditTest, EditsAroundTheCurrentStepAndThePendingPosts) {
    const auto P = cc::Mode::Parallel;
    const auto S = cc::Mode::Sequential;
    // The usual sequential start: P1 is asked at step 1, while P2 and P3 wait without a record.
    const auto seq3 = [S] { circulate(S, {"P1", "P2", "P3"}); };
    // The usual parallel start: all three posts are asked at once with step number 0, and P2 holds
    // the decision right.
    const auto par3 = [P] { circulate(P, {"P1", "P2!", "P3"}); };
    // The step the user moves decides the outcome. Moving P2 up against the pending P1 is Done
    // with nothing changed, whereas moving P1 down, the same pair seen from the other side, is
    // Refused. Among the parallel endings, a "no" from P2 without the decision right still passes
    // on P1's agreement; with the right it is a veto, and with no agreement at all the circulation
    // stays open.
    const std::vector<EditCase> cases = {
        {"sequential: a waiting step moves down", seq3, [] { return move("P2", +1); }, Kind::Done, {},
         {"P1:1", "P3:2", "P2:3"}, {"P1"}},
        {"sequential: nothing moves up across the pending step", seq3, [] { return move("P2", -1); }, Kind::Done,
         {}, {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"sequential: the pending step does not move", seq3, [] { return move("P1", +1); }, Kind::Refused,
         cc::kStepMoveCirculated, {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"sequential: the pending step is not deleted", seq3, [] { return del("P1"); }, Kind::Refused,
         cc::kStepCirculated, {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"sequential: an answered step is not deleted",
         [S] { circulate(S, {"P1", "P2", "P3"}, {{"P1", "E1", true}}); }, [] { return del("P1"); }, Kind::Refused,
         cc::kStepCirculated, {"P1:1", "P2:2", "P3:3"}, {"P2"}},
        {"sequential: deleting step 2 of 4 closes the gap, no record touched",
         [S] { circulate(S, {"P1", "P2", "P3", "P4"}); }, [] { return del("P2"); }, Kind::Done, {},
         {"P1:1", "P3:2", "P4:3"}, {"P1"}},
        {"sequential: a new step follows every stored one, a hidden step included, without a record",
         [S] {
             circulate(S, {"P1", "P2"});
             // PX is the step the editor does not list, yet it occupies number 3. The new step
             // therefore has to get 4; counting the listed steps would give 3 a second time.
             db().exec(s("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                         " VALUES ('HT1', 'D9', 'PX', 0, 3, 0)"));
         },
         [] { return add("P3"); }, Kind::Done, {}, {"P1:1", "P2:2", "PX:3", "P3:4"}, {"P1"}},
        {"a post already on the path is refused", seq3, [] { return add("P2"); }, Kind::Refused, contracts::types::kPostInPath,
         {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"a post of another department is refused", seq3,
         [] { return cc::addPathStep(db(), core::actingUser(), asRead("HT1"), {s("D1"), s("P4"), false}); }, Kind::Refused,
         QStringLiteral("岗位 P4 不属于部门 D1，请重新选择"), {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"parallel: an added step is pending at once", par3, [] { return add("P4", true); }, Kind::Done, {},
         {"P1:0", "P2:0", "P3:0", "P4:0"}, {"P1", "P2", "P3", "P4"}},
        {"parallel: an answered post is not deleted", [P] { circulate(P, {"P1", "P2", "P3"}, {{"P2", "E2", true}}); },
         [] { return del("P2"); }, Kind::Refused, cc::kStepCirculated, {"P1:0", "P2:0", "P3:0"}, {"P1", "P3"}},
        {"parallel: a pending post goes with its record", par3, [] { return del("P3"); }, Kind::Done, {},
         {"P1:0", "P2:0"}, {"P1", "P2"}},
        {"parallel: deleting the last pending post ends passed",
         [P] { circulate(P, {"P1", "P2", "P3"}, {{"P1", "E1", true}, {"P2", "E2", false}}); },
         [] { return del("P3"); }, Kind::Done, {}, {"P1:0", "P2:0"}, {}, State::Passed},
        {"parallel: deleting the last pending post after a veto ends not passed",
         [P] { circulate(P, {"P1", "P2!", "P3"}, {{"P1", "E1", true}, {"P2", "E2", false}}); },
         [] { return del("P3"); }, Kind::Done, {}, {"P1:0", "P2:0"}, {}, State::NotPassed},
        {"parallel: deleting every pending post of an unanswered path leaves it open", par3,
         [] {
             // EXPECT is used because this lambda returns a value, and ASSERT compiles only in
             // functions returning void. Each del reads the path again, as it must after the
             // previous one changed it.
             EXPECT_TRUE(del("P1").isDone());
             EXPECT_TRUE(del("P2").isDone());
             return del("P3");
         },
         Kind::Done, {}, {}, {}, State::InCirculation},
        {"parallel: a post added after every post was deleted is asked at once, in parallel", par3,
         [] {
             // With the path emptied there is no step left to show the mode. "P4:0" together with
             // a pending record proves the new post still joins as a parallel one.
             EXPECT_TRUE(del("P1").isDone());
             EXPECT_TRUE(del("P2").isDone());
             EXPECT_TRUE(del("P3").isDone());
             return add("P4");
         },
         Kind::Done, {}, {"P4:0"}, {"P4"}},
        {"parallel: with no agreement, deleting the last pending post leaves it open",
         [P] { circulate(P, {"P1", "P2", "P3"}, {{"P1", "E1", false}, {"P2", "E2", false}}); },
         [] { return del("P3"); }, Kind::Done, {}, {"P1:0", "P2:0"}, {}, State::InCirculation},
        {"a user whose post is not granted the path editor adds nothing", seq3, [] { return add("P4", false, db(), as("E2")); },
         Kind::Refused, kNoPathEditRight, {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"a granted post that went to another meanwhile deletes nothing", seq3,
         [] {
             // The user stays logged in at P1 while the post passes to E2. It has to be given back
             // before returning, because the loop clears the contract tables but not the posts,
             // and later cases act from P1 again.
             db().exec(s("UPDATE 岗位信息new SET 工号 = 'E2' WHERE 岗位代号 = 'P1'"));
             const db::WriteResult r = del("P3");
             db().exec(s("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P1'"));
             return r;
         },
         Kind::Refused, QStringLiteral("您现在已不担任岗位“合同处 处长”，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"), {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"an ungranted user moves nothing", seq3, [] { return move("P2", +1, db(), as("E3")); }, Kind::Refused,
         kNoPathEditRight, {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"a step of another contract's path is refused, nothing of either written",
         [S] {
             // Both contracts have P3 on their path, so the post alone can't tell the steps apart;
             // what must be noticed is the contract the step belongs to.
             circulate(S, {"P1", "P2", "P3"});
             addContract("HT2");
             ASSERT_TRUE(submit("HT2", {step("D1", "P2"), step("D2", "P3")}, S).isDone());
         },
         [] {
             // The contract and path images are those of HT1, and just the step comes from HT2, so
             // the refusal can have no other cause.
             const cc::EditedPath other = cc::pathForEditing(db(), s("HT2"));
             return cc::deletePathStep(db(), core::actingUser(), asRead("HT1"), *cc::pathForEditing(db(), s("HT1")).image,
                                       *other.steps.back().image);
         },
         Kind::Refused, QStringLiteral("流转环节不属于当前记录，未作修改"), {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"a post that does not exist is refused", seq3,
         [] { return cc::addPathStep(db(), core::actingUser(), asRead("HT1"), {s("D1"), s("PX"), false}); }, Kind::Refused,
         QStringLiteral("岗位 PX 不属于部门 D1，请重新选择"), {"P1:1", "P2:2", "P3:3"}, {"P1"}},
        {"parallel: steps do not move", par3, [] { return move("P2", +1); }, Kind::Refused, cc::kStepMoveCirculated,
         {"P1:0", "P2:0", "P3:0"}, {"P1", "P2", "P3"}},
        {"an ended circulation is not edited",
         [S] { circulate(S, {"P1", "P2!"}, {{"P1", "E1", true}, {"P2", "E2", false}}); },
         [] { return add("P3"); }, Kind::Refused, cc::kNotInCirculation, {"P1:1", "P2:2"}, {}, State::NotPassed},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case submits HT1 anew, so the contract, its records and its path must go first.
        // Users, posts and rights are kept from SetUp.
        clearTables({s("合同信息"), s("合同流转信息表"), s("合同实际流转路径设置")});
        c.setUp();
        const db::WriteResult r = c.edit();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.reason, c.reason);
        // The stored rows are compared even after a refusal, which must leave them as they were.
        EXPECT_EQ(storedPath(), c.pathAfter);
        EXPECT_EQ(pendingPosts(), c.pendingAfter);
        EXPECT_EQ(cc::state(db(), s("HT1")), c.stateAfter);
    }
}

// A parallel countersign stripped of every pending post is not frozen: the
// post added next is asked, and its answer ends the circulation.
TEST_F(PathEditTest, AStrippedParallelCirculationStaysParallelAndCanBeFinished) {
    circulate(cc::Mode::Parallel, {"P1", "P2", "P3"});
    for (const char *post : {"P1", "P2", "P3"})
        ASSERT_TRUE(del(post).isDone());
    // No step is left at this point, so the mode has to be known from something other than the
    // steps on the path.
    EXPECT_TRUE(cc::pathForEditing(db(), s("HT1")).parallel);
    ASSERT_TRUE(add("P4").isDone());
    EXPECT_EQ(pendingPosts(), QStringList{s("P4")});
    // P4 is now the single post on the path, so its agreement alone completes the circulation.
    ASSERT_TRUE(answer("HT1", "P4", "E1", true).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::Passed);
}

TEST_F(PathEditTest, NotSubmittedOrMissingContractsAreNotEdited) {
    addContract("HT1");
    // The contract exists but was never submitted, so the edit is refused by its state, before any
    // path exists.
    EXPECT_EQ(add("P1").reason, cc::kNotInCirculation);
    addContract("HT2");
    // Taken while HT2 is still there. The add helper would read the contract after the delete, too
    // late for this case.
    const db::Image<cc::CirculatedContract> gone = asRead("HT2");
    db().exec(s("DELETE FROM 合同信息 WHERE 合同编号 = 'HT2'"));
    EXPECT_EQ(cc::addPathStep(db(), core::actingUser(), gone, step("D1", "P1")).kind, Kind::Gone);
    EXPECT_TRUE(storedPath().isEmpty());
}

TEST_F(PathEditTest, TheEditorsListingMarksWhatHasCirculated) {
    // P1 has answered, P2 is being asked and P3 is still waiting, which gives one step of each
    // kind.
    circulate(cc::Mode::Sequential, {"P1", "P2!", "P3"}, {{"P1", "E1", true}});
    const cc::EditedPath seq = cc::pathForEditing(db(), s("HT1"));
    EXPECT_FALSE(seq.parallel);
    ASSERT_EQ(seq.steps.size(), 3u);
    EXPECT_EQ(seq.steps[1].departmentText, s("D1 合同处"));
    EXPECT_EQ(seq.steps[1].postText, s("P2 科长"));
    EXPECT_TRUE(seq.steps[1].what.decisionRight);
    // In a sequential path the pending step already counts as circulated, which matches the
    // refusal to delete or move it.
    const std::vector<bool> circulated = {seq.steps[0].circulated, seq.steps[1].circulated, seq.steps[2].circulated};
    EXPECT_EQ(circulated, (std::vector<bool>{true, true, false})) << "answered and pending steps count";

    clearTables({s("合同信息"), s("合同流转信息表"), s("合同实际流转路径设置")});
    // In a parallel path the pending P1 and P3 do not count as circulated. This is why such posts
    // can still be deleted along with their records, while the answered P2 can't.
    circulate(cc::Mode::Parallel, {"P1", "P2", "P3"}, {{"P2", "E2", true}});
    const cc::EditedPath par = cc::pathForEditing(db(), s("HT1"));
    EXPECT_TRUE(par.parallel);
    ASSERT_EQ(par.steps.size(), 3u);
    EXPECT_EQ(std::vector<bool>({par.steps[0].circulated, par.steps[1].circulated, par.steps[2].circulated}),
              (std::vector<bool>{false, true, false}))
        << "only the answered post";
}

TEST_F(PathEditTest, AStaleEditFromASecondWorkstationIsToldChangedMeanwhile) {
    // A second connection to the same database plays the other workstation.
    const db::Db other = database()->openSecond(s("path-second"));
    circulate(cc::Mode::Sequential, {"P1", "P2", "P3", "P4"});
    // Both show P3 at step 3; the other workstation moves it first.
    const db::Image<cc::CirculatedContract> contract = asRead("HT1");
    // The images hold P2 at 2, P3 at 3 and P4 at 4. They must be taken before the other connection
    // writes, otherwise nothing would be stale.
    const db::Image<cc::PathStep> p2 = stepOf("P2"), p3 = stepOf("P3"), p4 = stepOf("P4");
    const db::ListImage<cc::PathStep> path = *cc::pathForEditing(db(), s("HT1")).image;
    // Swaps P3 with P4, leaving P4 at 3 and P3 at 4.
    ASSERT_TRUE(move("P3", +1, other).isDone());
    // P2 still matches its image, but P3 has gone from 3 to 4, and one outdated step is enough to
    // stop the swap.
    EXPECT_EQ(cc::movePathStep(db(), core::actingUser(), contract, p3, p2).kind, Kind::ChangedMeanwhile);
    // Both show P4; the other deletes it first.
    ASSERT_TRUE(del("P4", other).isDone());
    // The path image is out of date as well, but the result names the stronger fact, that the step
    // no longer exists.
    EXPECT_EQ(cc::deletePathStep(db(), core::actingUser(), contract, path, p4).kind, Kind::Gone);
    // P4 was deleted from number 3, so P3 moves back from 4 to 3. Neither stale edit left a trace.
    EXPECT_EQ(storedPath(), (QStringList{s("P1:1"), s("P2:2"), s("P3:3")}));
    // An answer that ended the circulation meanwhile stops an edit.
    clearTables({s("合同信息"), s("合同流转信息表"), s("合同实际流转路径设置")});
    circulate(cc::Mode::Parallel, {"P1", "P3"}, {{"P1", "E1", true}});
    // The last open answer arrives through the other connection and ends the circulation, so the
    // add that follows is stopped by the state and no new question is put.
    ASSERT_TRUE(answer("HT1", "P3", "E3", true, other).isDone());
    EXPECT_EQ(add("P2").reason, cc::kNotInCirculation);
    EXPECT_EQ(pendingPosts(), QStringList());
}

// Adds nothing to the fixture; it gives the direct approval tests a suite name of their own.
class DirectApprovalTest : public CirculationTest {};

TEST_F(DirectApprovalTest, PassesOnTheServersDayWithoutPathOrRecordsAndOnlyWithoutADefaultPath) {
    addContract("HT1");
    addContract("HT2", "T2");
    // A single default step for type T2 is enough to bar HT2 from direct approval. HT1 is added
    // without naming a type, and no default path is set up for it here.
    db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                " VALUES ('T2', 'D1', 'P1', 0, 1, 0)"));
    // Kept for the second attempt below, which has to present the reading made before the first
    // approval.
    const db::Image<cc::CirculatedContract> ht1 = asRead("HT1");
    ASSERT_TRUE(cc::approveDirectly(db(), core::actingUser(), ht1).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::Passed);
    const auto row = db().rows(s("SELECT 提交日期, 流转结束日期, 合同状态 FROM 合同信息 WHERE 合同编号 = 'HT1'")).front();
    // The expected value is midnight of the server's date, so a stored time of day would fail the
    // comparison, as would a workstation date that differs from the server's.
    const QDateTime day(core::serverDate(db()), QTime(0, 0));
    EXPECT_EQ(dates::fromDb(row.value(0)), day);
    EXPECT_EQ(dates::fromDb(row.value(1)), day);
    EXPECT_EQ(row.value(2).toString(), s("审批通过"));
    // Approval without circulation asks nobody, so there must be neither records nor path steps.
    EXPECT_EQ(records("HT1"), 0);
    EXPECT_TRUE(cc::path(db(), s("HT1")).empty());
    // A second press is refused by the state, a type that has a default path
    // meets a changed reading; neither changes anything.
    EXPECT_EQ(cc::approveDirectly(db(), core::actingUser(), ht1).reason, cc::kAlreadySubmitted);
    // The image of HT2 is fresh, so the result comes from the default path of its type and not
    // from a change to the contract row.
    EXPECT_EQ(cc::approveDirectly(db(), core::actingUser(), asRead("HT2")).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(cc::state(db(), s("HT2")), State::NotSubmitted);
    addContract("HT3");
    // Read before the delete, so that the approval meets a contract that has vanished since.
    const db::Image<cc::CirculatedContract> gone = asRead("HT3");
    db().exec(s("DELETE FROM 合同信息 WHERE 合同编号 = 'HT3'"));
    EXPECT_EQ(cc::approveDirectly(db(), core::actingUser(), gone).kind, Kind::Gone);
}

// A teacher of another department whose post grants only 报销管理 neither
// approves a contract directly nor submits it; given the register's right he
// still reaches only his department's contracts, unless his post holds the
// company's contract right.
TEST_F(DirectApprovalTest, TheRegistersRightAndReachAreChecked) {
    // Builds the teacher from the ground up: department, employee, post and assignment, then group
    // GT with its one right, granted to post PT.
    test::OrgBuilder org(db());
    org.department(s("D3"), s("计算机系"));
    org.employee(s("E9"), s("教师甲"), s("x"));
    org.post(s("PT"), s("教师"), s("D3"), s("E9"));
    org.assign(s("E9"), s("PT"), true);
    org.privilege(s("GT"), s("报销管理"), true);
    org.grant(s("GT"), s("PT"));
    addContract("HT1");
    // Logged in once and used to the end. The rights added further down take effect without a new
    // log-in, so they must be looked up when the write happens and not remembered from here.
    const core::ActingUser teacher = test::logIn(db(), s("E9"), s("x"), s("D3"), s("PT"));
    // HT1 also lies outside the teacher's department, yet the missing right is what he is told, so
    // the right is checked ahead of the reach.
    EXPECT_EQ(cc::approveDirectly(db(), teacher, asRead("HT1")).reason, s("您现在的岗位没有“合同信息”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    EXPECT_EQ(cc::submit(db(), teacher, asRead("HT1"), {step("D1", "P1")}, cc::Mode::Parallel, cc::SubmittedFrom::Editor).reason,
              s("您现在的岗位没有“合同信息”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    // The same submission from the other window asks for a different right, and the refusal names
    // that one.
    EXPECT_EQ(cc::submit(db(), teacher, asRead("HT1"), {step("D1", "P1")}, cc::Mode::Parallel,
                         cc::SubmittedFrom::SubmissionWindow)
                  .reason,
              s("您现在的岗位没有“合同提交流转”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    // From here on the right is present, so the refusals now come from the reach: HT1 belongs to
    // 合同处, the teacher to D3.
    org.privilege(s("GT"), s("frm合同管理"), true);
    const QString outOfReach = s("部门“合同处”的业务不在您的岗位的办理范围内，不能办理。请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围");
    EXPECT_EQ(cc::approveDirectly(db(), teacher, asRead("HT1")).reason, outOfReach);
    EXPECT_EQ(cc::submit(db(), teacher, asRead("HT1"), {step("D1", "P1")}, cc::Mode::Parallel, cc::SubmittedFrom::Editor).reason,
              outOfReach);
    // Five refused attempts have gone before, and none may have submitted or approved the
    // contract.
    EXPECT_EQ(cc::state(db(), s("HT1")), State::NotSubmitted);
    // This row for the teacher's post lifts the limit to his own department; the same call that
    // was refused above now succeeds.
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D3', 'PT')"));
    EXPECT_TRUE(cc::approveDirectly(db(), teacher, asRead("HT1")).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::Passed);
}

// The superuser acts through his own log-in: the register's acts are his.
TEST_F(DirectApprovalTest, TheSuperuserApprovesThroughHisOwnLogIn) {
    addContract("HT1");
    // Unlike the teacher, the superuser is given no right, post or reach in this test before he
    // approves.
    EXPECT_TRUE(cc::approveDirectly(db(), test::logInSuperuser(db()), asRead("HT1")).isDone());
    EXPECT_EQ(cc::state(db(), s("HT1")), State::Passed);
}

}  // namespace
}  // namespace circ
