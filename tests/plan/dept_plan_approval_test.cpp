// The approval of department plans through its one service: submission
// under sequential, parallel and NULL-平行审批 systems, a sequential walk
// over a path stored out of order, refusals, parallel ends, opinions, and
// two workstations deciding one plan.
#include "BudgetSystemKeeper.h"
#include "DeptPlanFixture.h"
#include "plan/cmdlYSJH.h"
#include "plan/BudgetSystemData.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/cmdlYSSP.h"
#include "plan/cmdlYSTX.h"
#include "platform/db/TextLengths.h"
#include "support/ChildProcesses.h"

#include <functional>

using namespace dplan_test;
using Kind = db::WriteResult::Kind;

namespace {

// Decides the plan args[0] as the approver args[1] (employee), args[2]
// (dept), args[3] (post), from his in-tray; exit 0 when done, 10 when it
// changed meanwhile (or no longer waits for him).
const bool kDecides = test::registerChildTask(QStringLiteral("decide-dept-plan"), [](const db::Db &conn,
                                                                                      const QStringList &args) {
    const core::ActingUser who = test::logIn(conn, args[1], kPassword, args[2], args[3]);
    for (const plan::WaitingPlan &w : plan::plansWaitingFor(conn, args[1]))
        if (w.plan.number == args[0] && w.post == args[3]) {
            const db::WriteResult r = plan::decidePlan(conn, who, w.handle, plan::approvalsOf(conn, args[0]).image,
                                                       {args[2], args[3]}, true, QStringLiteral("同意"));
            return r.isDone() ? 0 : r.kind == Kind::ChangedMeanwhile ? 10 : 1;
        }
    return 10;
});

class PlanApprovalFlow : public DeptPlanTest {
protected:
    void SetUp() override {
        clearPlanTables();
        organisation();
        // Stored 1, 3, 2; the last step's approver is of another department.
        budgetSystem("SEQ", "顺序审批", 0, {{"S1", "办公费"}}, {{1, "D1", "P1"}, {3, "D3", "P3"}, {2, "D2", "P2"}});
        budgetSystem("PAR", "平行审批", 1, {{"S1", "办公费"}}, {{1, "D1", "P1"}, {2, "D2", "P2"}, {3, "D3", "P3"}});
        budgetSystem("NUL", "未定方式", QVariant(), {{"S1", "办公费"}}, {{1, "D2", "P2"}, {2, "D3", "P3"}});
        budgetSystem("NONE", "无环节", 0, {{"S1", "办公费"}}, {});
    }

    static db::WriteResult agree(const QString &plan, const Approver &who, const char *opinion = "同意") {
        return decide(plan, who, true, s(opinion));
    }
    static db::WriteResult refuse(const QString &plan, const Approver &who) {
        return decide(plan, who, false, s("不同意"));
    }
    // The plans waiting for the approver's user, as "number dept post".
    static QStringList waitingFor(const QString &userId) {
        QStringList out;
        for (const auto &w : plan::plansWaitingFor(d(), userId))
            out << w.plan.number + QLatin1Char(' ') + w.dept + QLatin1Char(' ') + w.post;
        return out;
    }
    // The numbers of the plans waiting for the approver at his post.
    static QStringList pendingFor(const Approver &who) {
        QStringList out;
        for (const auto &w : plan::plansWaitingFor(d(), who.employee)) {
            EXPECT_EQ(w.dept + w.post, who.dept + who.post);
            out << w.plan.number;
        }
        return out;
    }
};

TEST_F(PlanApprovalFlow, SubmissionOpensTheFirstStepOrEveryStep) {
    const QString seq = submitted("顺序审批");
    EXPECT_EQ(rows(seq), QStringList({s("1 D1 P1 pending")}));
    EXPECT_EQ(planState(seq), s("审核中 0 1 open"));

    const QString par = submitted("平行审批");
    EXPECT_EQ(rows(par), QStringList({s("1 D1 P1 pending"), s("2 D2 P2 pending"), s("3 D3 P3 pending")}));

    const QString nul = submitted("未定方式");
    EXPECT_EQ(rows(nul), QStringList({s("1 D2 P2 pending")}));

    const QString none = makePlan("无环节", {});
    EXPECT_EQ(plan::submitPlan(d(), user(kP1), image(none)).reason, plan::kSystemIncomplete);
    EXPECT_EQ(planState(none), s("未审核 0 1 open"));
    const QString gone = makePlan("顺序审批", {});
    const auto goneAsRead = image(gone);
    d().exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {gone});
    EXPECT_EQ(cmdlYSJH(d(), user(kP1)).TJSH(goneAsRead), plan::kSystemIncomplete);

    // A plan already submitted, or approved, is not submitted again.
    EXPECT_EQ(cmdlYSJH(d(), user(kP1)).TJSH(image(seq)), plan::kAlreadySubmitted);
    ASSERT_TRUE(agree(nul, kP2).isDone());
    ASSERT_TRUE(agree(nul, kP3).isDone());
    EXPECT_EQ(plan::submitPlan(d(), user(kP1), image(nul)).reason, plan::kAlreadySubmitted);
    EXPECT_EQ(planState(nul), s("审核通过 1 2 ended"));
    EXPECT_EQ(rows(nul), QStringList({s("1 D2 P2 1"), s("2 D3 P3 1")}));
}

TEST_F(PlanApprovalFlow, ASequentialPlanWalksItsPathInStepOrderToAnotherDepartment) {
    const QString number = submitted("顺序审批");
    EXPECT_EQ(pendingFor(kP1), QStringList({number}));
    ASSERT_TRUE(agree(number, kP1).isDone());
    EXPECT_EQ(planState(number), s("审核中 0 2 open"));
    EXPECT_TRUE(pendingFor(kP1).isEmpty());
    EXPECT_EQ(pendingFor(kP2), QStringList({number}));
    // Not yet the turn of step 3, whatever handle he holds.
    EXPECT_TRUE(pendingFor(kP3).isEmpty());
    EXPECT_EQ(decide(anyListed(number), kP3, true).kind, Kind::ChangedMeanwhile);
    EXPECT_TRUE(plan::approvalPassed(d(), number, s("D1"), s("P1")));
    EXPECT_FALSE(plan::approvalPassed(d(), number, s("D2"), s("P2")));

    ASSERT_TRUE(agree(number, kP2).isDone());
    ASSERT_TRUE(agree(number, kP3).isDone());
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 1"), s("3 D3 P3 1")}));
    EXPECT_EQ(planState(number), s("审核通过 1 3 ended"));
    EXPECT_TRUE(plan::approvalPassed(d(), number, s("D3"), s("P3")));
    EXPECT_TRUE(pendingFor(kP3).isEmpty());
}

TEST_F(PlanApprovalFlow, ARefusalAtStepTwoEndsThePlanAtOnce) {
    const QString number = submitted("顺序审批");
    ASSERT_TRUE(agree(number, kP1).isDone());
    ASSERT_TRUE(refuse(number, kP2).isDone());
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 0")}));
    EXPECT_EQ(planState(number), s("审核未通过 0 2 ended"));
    EXPECT_TRUE(plan::approvalPassed(d(), number, s("D3"), s("P3")));

    // The data class's refusal is the same service.
    const QString other = submitted("顺序审批");
    EXPECT_TRUE(cmdlYSSP(d(), user(kP1)).SetUnChecked(listed(other, kP1), approvals(other), s("D1"), s("P1")).isDone());
    EXPECT_EQ(planState(other), s("审核未通过 0 1 ended"));
}

TEST_F(PlanApprovalFlow, AParallelPlanEndsWithItsLastDecisionRefusedWhenAnyRefused) {
    const QString number = submitted("平行审批");
    ASSERT_TRUE(agree(number, kP2).isDone());
    ASSERT_TRUE(refuse(number, kP1).isDone());
    EXPECT_EQ(planState(number), s("审核中 0 1 open"));
    ASSERT_TRUE(agree(number, kP3).isDone());
    EXPECT_EQ(planState(number), s("审核未通过 0 1 ended"));

    const QString approved = submitted("平行审批");
    for (const auto &who : {kP3, kP1, kP2})
        ASSERT_TRUE(cmdlYSSP(d(), user(who)).SetChecked(listed(approved, who), approvals(approved), who.dept, who.post).isDone());
    EXPECT_EQ(planState(approved), s("审核通过 1 1 ended"));
}

TEST_F(PlanApprovalFlow, OnlyThePostsHolderDecidesAndNothingIsDecidedTwice) {
    const QString number = submitted("顺序审批");
    const auto atP1 = listed(number, kP1);
    // 赵四 is of D1 but does not hold P1.
    EXPECT_EQ(plan::decidePlan(d(), user(kP4), atP1, approvals(number), kP1.at(), true).kind, Kind::Refused);
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")}));
    ASSERT_TRUE(decide(atP1, kP1, true).isDone());
    // A stale list: the same decision again, and after the plan ended, when
    // the plan's state itself refuses a decision.
    EXPECT_EQ(decide(atP1, kP1, true).kind, Kind::ChangedMeanwhile);
    const auto atP2 = listed(number, kP2);
    ASSERT_TRUE(decide(atP2, kP2, false).isDone());
    EXPECT_EQ(decide(atP2, kP2, false).reason, s("预算计划“%1”现在是“审核未通过”状态，不能审批！").arg(number));
    const QString gone = submitted("顺序审批");
    const auto goneListed = listed(gone, kP1);
    d().exec(s("DELETE FROM 预算计划审批 WHERE 计划编码 = ?"), {gone});
    d().exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {gone});
    EXPECT_EQ(decide(goneListed, kP1, true).kind, Kind::Gone);
    EXPECT_EQ(planState(number), s("审核未通过 0 2 ended"));
    EXPECT_EQ(rows(number).size(), 2);
}

// The list is by holder: every post the user holds now, not only the one he
// logged in with; a post of his that has ended (its 工号 still his) neither
// lists a plan nor decides it, nor saves an opinion on it, and the refusal
// says why.
TEST_F(PlanApprovalFlow, PlansWaitAtThePostsTheUserHoldsNowAndAnEndedPostDecidesNothing) {
    const QString parallel = submitted("平行审批");   // steps at P1, P2, P3
    const QString sequential = submitted("顺序审批");  // at P1
    d().exec(s("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P2'"));  // 张一 holds P1 and P2
    test::OrgBuilder(d()).assign(s("E1"), s("P2"), false);
    EXPECT_EQ(waitingFor(s("E1")), (QStringList{parallel + s(" D1 P1"), parallel + s(" D2 P2"), sequential + s(" D1 P1")}));
    EXPECT_TRUE(waitingFor(s("E2")).isEmpty());
    const Approver e1AtP2{s("E1"), s("D2"), s("P2")};
    const core::ActingUser loggedInAtP2 = user(e1AtP2);
    const auto seqAtP1 = listed(sequential, kP1), parAtP1 = listed(parallel, kP1);

    const QDate today = QDate::currentDate();
    for (const QDate &ended : {QDate(2020, 6, 30), today}) {
        d().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'"), {ended});
        EXPECT_EQ(waitingFor(s("E1")), QStringList{parallel + s(" D2 P2")}) << qPrintable(ended.toString());
        const auto notHeld = [&](const QString &plan, const char *what) {
            return s("预算计划“%1”在 财务处 会计 的审批环节现在不由您担任，不能%2。\n岗位“财务处 会计”已于 %3 终止，"
                     "不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置。")
                .arg(plan, s(what), ended.toString(s("yyyy-MM-dd")));
        };
        EXPECT_EQ(plan::decidePlan(d(), loggedInAtP2, seqAtP1, approvals(sequential), kP1.at(), true).reason, notHeld(sequential, "审批"));
        EXPECT_EQ(plan::decidePlan(d(), loggedInAtP2, parAtP1, approvals(parallel), kP1.at(), false).reason, notHeld(parallel, "审批"));
        EXPECT_EQ(plan::savePlanOpinion(d(), loggedInAtP2, seqAtP1, approvals(sequential), kP1.at(), s("再议")).reason,
                  notHeld(sequential, "保存审批意见"));
        EXPECT_EQ(rows(sequential), QStringList({s("1 D1 P1 pending")}));
        EXPECT_EQ(plan::approverOpinion(d(), sequential, s("D1"), s("P1")), QString());
        EXPECT_EQ(rows(parallel), QStringList({s("1 D1 P1 pending"), s("2 D2 P2 pending"), s("3 D3 P3 pending")}));
    }
    // A post that ends tomorrow still decides.
    d().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'"), {today.addDays(1)});
    ASSERT_TRUE(agree(sequential, kP1).isDone());
    ASSERT_TRUE(agree(parallel, e1AtP2).isDone());
    EXPECT_EQ(rows(parallel), QStringList({s("1 D1 P1 pending"), s("2 D2 P2 1"), s("3 D3 P3 pending")}));
}

// An in-tray read while the step's post was the user's meets a refusal that
// says why it no longer is: the post ended or has not started, the employee
// has left, the post went to another; nothing is decided.
TEST_F(PlanApprovalFlow, AStaleInTraySaysWhyThePostIsNoLongerTheUsers) {
    const QDate today = QDate::currentDate();
    const struct {
        const char *what;
        const char *change;
        QVariant value;
        QString why;
    } cases[] = {
        {"ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'", today.addDays(-1),
         s("岗位“财务处 会计”已于 %1 终止").arg(today.addDays(-1).toString(s("yyyy-MM-dd")))},
        {"not started", "UPDATE 岗位信息new SET 起始日期 = ? WHERE 岗位代号 = 'P1'", today.addDays(1),
         s("岗位“财务处 会计”自 %1 起才设立").arg(today.addDays(1).toString(s("yyyy-MM-dd")))},
        {"left", "UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'", today.addDays(-1), s("员工“张一”（E1）已离职")},
        {"another's", "UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = 'P1'", s("E4"), s("您现在已不担任岗位“财务处 会计”")},
        {"department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D1'", today.addDays(-1),
         s("部门“财务处”已于 %1 终止，不能以岗位“财务处 会计”办理").arg(today.addDays(-1).toString(s("yyyy-MM-dd")))},
    };
    for (const auto &c : cases) {
        clearPlanTables();
        organisation();
        SetUp();
        const QString number = submitted("顺序审批");
        const core::ActingUser asRead = user(kP1);
        const auto listedThen = listed(number, kP1);
        d().exec(s(c.change), {c.value});
        const db::WriteResult r = plan::decidePlan(d(), asRead, listedThen, approvals(number), kP1.at(), true, s("同意"));
        EXPECT_EQ(r.kind, Kind::Refused) << c.what;
        EXPECT_TRUE(r.reason.startsWith(s("预算计划“%1”在 财务处 会计 的审批环节现在不由您担任，不能审批。").arg(number)))
            << c.what << ": " << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(c.why)) << c.what << ": " << r.reason.toStdString();
        EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")})) << c.what;
    }
}

// A department's end ends its posts: a step at a post of an ended
// department is in nobody's in-tray, and its holder, logged in at a post of
// his elsewhere, neither decides it nor saves an opinion on it; a plan
// whose path has a step there is not submitted, for nobody would answer it.
TEST_F(PlanApprovalFlow, AnEndedDepartmentsPostsDecideNothingAndReceiveNoPlan) {
    const QString parallel = submitted("平行审批");  // steps at P1, P2, P3
    d().exec(s("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P2'"));  // 张一 holds P1 and P2
    test::OrgBuilder(d()).assign(s("E1"), s("P2"), false);
    const Approver e1AtP1{s("E1"), s("D1"), s("P1")};
    const core::ActingUser loggedInAtP1 = user(e1AtP1);
    const auto parAtP2 = listed(parallel, Approver{s("E1"), s("D2"), s("P2")});
    const QDate today = QDate::currentDate();
    d().exec(s("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'"), {today});
    EXPECT_EQ(waitingFor(s("E1")), QStringList{parallel + s(" D1 P1")});
    const auto notHeld = [&](const char *what) {
        return s("预算计划“%1”在 教务处 教务处长 的审批环节现在不由您担任，不能%2。\n部门“教务处”已于 %3 终止，"
                 "不能以岗位“教务处 教务处长”办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置。")
            .arg(parallel, s(what), today.toString(s("yyyy-MM-dd")));
    };
    EXPECT_EQ(plan::decidePlan(d(), loggedInAtP1, parAtP2, approvals(parallel), {s("D2"), s("P2")}, true).reason, notHeld("审批"));
    EXPECT_EQ(plan::savePlanOpinion(d(), loggedInAtP1, parAtP2, approvals(parallel), {s("D2"), s("P2")}, s("再议")).reason,
              notHeld("保存审批意见"));
    EXPECT_EQ(rows(parallel), QStringList({s("1 D1 P1 pending"), s("2 D2 P2 pending"), s("3 D3 P3 pending")}));
    EXPECT_EQ(plan::approverOpinion(d(), parallel, s("D2"), s("P2")), QString());

    const QString undecided = makePlan("未定方式", {});  // its first step at D2 P2
    EXPECT_EQ(plan::submitPlan(d(), user(kP1), image(undecided)).reason,
              s("预算审批路径第1环节（教务处）的部门已于 %1 终止，无人审批，不能提交审批！").arg(today.toString(s("yyyy-MM-dd"))));
    EXPECT_EQ(planState(undecided), s("未审核 0 1 open"));
    EXPECT_TRUE(rows(undecided).isEmpty());
}

TEST_F(PlanApprovalFlow, OpinionsAreSavedOnPendingRowsOnly) {
    const QString number = submitted("顺序审批");
    const auto atP1 = listed(number, kP1);
    cmdlYSSP p1(d(), user(kP1));
    EXPECT_EQ(p1.UpdateYSSP(atP1, approvals(number), s("D1"), s("P1"), s("先看看"), 1), QString());
    EXPECT_EQ(p1.GetYSJHSPByDepNumAndWorkNum(number, s("D1"), s("P1")), s("先看看"));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")}));
    EXPECT_EQ(p1.UpdateYSSP(atP1, approvals(number), s("D1"), s("P1"), s("x"), 7), plan::kOpinionRowMissing);
    // Deciding without an opinion keeps the saved one.
    ASSERT_TRUE(p1.SetChecked(atP1, approvals(number), s("D1"), s("P1")).isDone());
    EXPECT_EQ(p1.GetYSJHSPByDepNumAndWorkNum(number, s("D1"), s("P1")), s("先看看"));
    // A decided opinion stays.
    EXPECT_EQ(plan::savePlanOpinion(d(), user(kP1), atP1, approvals(number), kP1.at(), s("改主意")).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(p1.GetYSJHSPByDepNumAndWorkNum(number, s("D1"), s("P1")), s("先看看"));
    const auto atP2 = listed(number, kP2);
    EXPECT_EQ(plan::savePlanOpinion(d(), user(kP4), atP2, approvals(number), kP2.at(), s("冒名")).kind, Kind::Refused);
    EXPECT_TRUE(plan::savePlanOpinion(d(), user(kP2), atP2, approvals(number), kP2.at(), s("it's 'quoted'")).isDone());
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D2"), s("P2")), s("it's 'quoted'"));
}

TEST_F(PlanApprovalFlow, TwoWorkstationsDecidingOneStepDecideItOnce) {
    const QString number = submitted("顺序审批");
    const auto outcomes = test::runTogether(QStringLiteral("decide-dept-plan"), database()->settings(),
                                            {{number, s("E1"), s("D1"), s("P1")}, {number, s("E1"), s("D1"), s("P1")}});
    QList<int> codes{outcomes[0].exitCode, outcomes[1].exitCode};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, QList<int>({0, 10})) << outcomes[0].output.toStdString() << outcomes[1].output.toStdString();
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 pending")}));
}

TEST_F(PlanApprovalFlow, TheLastTwoParallelApproversAtOnceEndThePlanOnce) {
    const QString number = submitted("平行审批");
    ASSERT_TRUE(agree(number, kP1).isDone());
    const auto outcomes = test::runTogether(QStringLiteral("decide-dept-plan"), database()->settings(),
                                            {{number, s("E2"), s("D2"), s("P2")}, {number, s("E3"), s("D3"), s("P3")}});
    for (const auto &o : outcomes)
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(planState(number), s("审核通过 1 1 ended"));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 1"), s("3 D3 P3 1")}));
}

// A plan walks the live path of its system: while one is in approval, every
// write of the path refuses, whoever calls it (the data class, the path
// window's functions), so no approver is skipped, added or exchanged; once
// the plan has ended the path may change again.
TEST_F(PlanApprovalFlow, NoWriteOfThePathChangesItWhileAPlanWalksIt) {
    using namespace plan::budgetsystem;
    const QString number = submitted("顺序审批");
    const qint64 sys = d().scalar(s("SELECT ID FROM 预算体系索引 WHERE 体系编号 = 'SEQ'")).toLongLong();
    const auto path = [sys] {
        QStringList out;
        const PlanPath read = *loadPlanPath(d(), sys);
        for (const PlanStep &st : read.steps)
            out << QStringLiteral("%1 %2 %3").arg(st.number).arg(st.departmentCode, st.postCode);
        return out;
    };
    // The system and its steps as page 4 reads them.
    const auto system = [sys] { return loadPlanPath(d(), sys)->system; };
    const auto step = [sys](int n) {
        const PlanPath read = *loadPlanPath(d(), sys);
        for (const PlanStep &st : read.steps)
            if (st.number == n)
                return *st.image;
        throw db::DbError(-1, s("no step %1").arg(n));
    };
    const QStringList before = path();
    const cmdlYSTX data(d());
    const core::ActingUser keeper = user(kP4);
    const StepInput p4{s("D1"), s("P4"), QString()};
    struct Case {
        const char *what;
        std::function<db::WriteResult()> write;
    };
    const Case cases[] = {
        {"DeleteYSSH of step 2", [&] { return data.DeleteYSSH(system(), step(2), keeper); }},
        {"DeleteYSSH of step 3", [&] { return data.DeleteYSSH(system(), step(3), keeper); }},
        {"InsertYSSH of a fourth step", [&] { return data.InsertYSSH(system(), s("4"), s("D1"), s("P4"), QString(), keeper); }},
        {"UpdateYSSH of step 2 to step 1's post",
         [&] { return data.UpdateYSSH(system(), step(2), s("2"), s("D1"), s("P1"), QString(), keeper); }},
        {"UpdateHJXH of steps 2 and 3", [&] { return data.UpdateHJXH(system(), step(2), step(3), false, keeper); }},
        {"addPlanStep", [&] { return addPlanStep(d(), keeper, system(), p4); }},
        {"updatePlanStep", [&] { return updatePlanStep(d(), keeper, system(), step(3), p4); }},
        {"deletePlanStep", [&] { return deletePlanStep(d(), keeper, system(), loadPlanPath(d(), sys)->stepsImage, step(3)); }},
        {"swapPlanSteps", [&] { return swapPlanSteps(d(), keeper, system(), step(2), step(3)); }},
        {"setParallelApproval", [&] { return setParallelApproval(d(), keeper, system(), true); }},
    };
    for (const Case &c : cases) {
        const db::WriteResult r = c.write();
        EXPECT_EQ(r.kind, Kind::Refused) << c.what;
        EXPECT_EQ(r.reason, kPlanInApprovalRefusal) << c.what;
        EXPECT_EQ(path(), before) << c.what;
    }
    // Every approver is still asked, in turn.
    ASSERT_TRUE(agree(number, kP1).isDone());
    EXPECT_EQ(planState(number), s("审核中 0 2 open"));
    ASSERT_TRUE(agree(number, kP2).isDone());
    ASSERT_TRUE(agree(number, kP3).isDone());
    EXPECT_EQ(planState(number), s("审核通过 1 3 ended"));
    EXPECT_TRUE(data.DeleteYSSH(system(), step(3), keeper).isDone());
    EXPECT_EQ(path().size(), 2);
}

// The class's step writes check the codes they are given, and a swap meets
// only the steps of one system.
TEST_F(PlanApprovalFlow, TheClassesStepWritesTakeOnlyCodesInForce) {
    using namespace plan::budgetsystem;
    const qint64 none = d().scalar(s("SELECT ID FROM 预算体系索引 WHERE 体系编号 = 'NONE'")).toLongLong();
    const qint64 nul = d().scalar(s("SELECT ID FROM 预算体系索引 WHERE 体系编号 = 'NUL'")).toLongLong();
    const cmdlYSTX data(d());
    const core::ActingUser keeper = user(kP4);
    const auto noneSystem = loadPlanPath(d(), none)->system;
    const struct {
        const char *dept, *post;
    } refused[] = {{"D9", "P1"}, {"D1", "P9"}, {"D1", "P2"}, {"D1' OR '1'='1", "P1"}};
    for (const auto &c : refused)
        EXPECT_EQ(data.InsertYSSH(noneSystem, s("1"), s(c.dept), s(c.post), QString(), keeper).kind, Kind::Refused)
            << c.dept << c.post;
    const db::WriteResult added = data.InsertYSSH(noneSystem, s("1"), s("D1"), s("P1"), QString(), keeper);
    ASSERT_TRUE(added.isDone());
    const auto addedStep = *loadPlanPath(d(), none)->steps.front().image;
    EXPECT_EQ(data.UpdateYSSH(noneSystem, addedStep, s("1"), s("D2"), s("P1"), QString(), keeper).kind, Kind::Refused);
    d().exec(s("DELETE FROM 预算审核路径设置 WHERE ID = ?"), {added.value});
    EXPECT_EQ(data.UpdateYSSH(noneSystem, addedStep, s("1"), s("D1"), s("P1"), QString(), keeper).kind, Kind::Gone);
    ASSERT_TRUE(data.InsertYSSH(noneSystem, s("1"), s("D1"), s("P1"), QString(), keeper).isDone());
    // Step 1 of NONE and step 2 of NUL: numbers that would fit, systems that do not.
    const auto nulPath = *loadPlanPath(d(), nul);
    const auto nonePath = *loadPlanPath(d(), none);
    EXPECT_EQ(data.UpdateHJXH(nonePath.system, *nonePath.steps.front().image, *nulPath.steps.back().image, false, keeper)
                  .kind,
              Kind::Refused);
    EXPECT_EQ(d().scalar(s("SELECT 环节序号 FROM 预算审核路径设置 WHERE ID = ?"), {nulPath.steps.back().id}).toInt(), 2);
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ?"), {none}).toInt(), 1);
    // A system gone meanwhile takes no step.
    d().exec(s("DELETE FROM 预算审核路径设置 WHERE 体系ID = ?"), {none});
    d().exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {none});
    EXPECT_EQ(data.InsertYSSH(noneSystem, s("1"), s("D1"), s("P1"), QString(), keeper).kind, Kind::Gone);
}

// A system that a plan names keeps its number and stays: the plan finds
// its path by it, and without it the next agreement would pass the plan.
TEST_F(PlanApprovalFlow, ASystemThatAPlanNamesKeepsItsNumberAndStays) {
    const QString number = submitted("顺序审批");
    const qint64 sys = d().scalar(s("SELECT ID FROM 预算体系索引 WHERE 体系编号 = 'SEQ'")).toLongLong();
    const cmdlYSTX data(d());
    const core::ActingUser keeper = test::budgetKeeper(d());
    const auto header = [sys] { return *plan::budgetsystem::systemById(d(), sys)->image; };
    EXPECT_EQ(data.DeleteYSTX(header(), keeper).kind, Kind::Refused);
    EXPECT_EQ(data.UpdateYSTXInfo(header(), s("SEQ2"), s("顺序审批"), QString(), s("预算主表"), s("月度控制"), QDate(),
                                  QString(), s("YS"), keeper)
                  .kind,
              Kind::Refused);
    const plan::budgetsystem::SystemImage asRead = header();
    EXPECT_TRUE(data.UpdateYSTXInfo(asRead, s("SEQ"), s("顺序审批改"), QString(), s("预算主表"), s("月度控制"), QDate(2026, 1, 1),
                                    QString(), s("YS"), keeper)
                    .isDone());
    ASSERT_TRUE(agree(number, kP1).isDone());
    EXPECT_EQ(planState(number), s("审核中 0 2 open"));
    EXPECT_EQ(data.DeleteYSTX(asRead, keeper).kind, Kind::ChangedMeanwhile);
}

// An opinion longer than its column holds is refused whether it is saved
// or given with the decision (bound inside an expression there), and
// nothing is decided; on both databases alike.
TEST_F(PlanApprovalFlow, AnOverlongOpinionIsRefusedAndDecidesNothing) {
    const QString number = submitted("顺序审批");
    const QString overlong(5000, QChar(0x610F));
    const auto atP1 = listed(number, kP1);
    for (bool agreeing : {true, false})
        EXPECT_THROW(decide(atP1, kP1, agreeing, overlong), db::TextTooLongError) << agreeing;
    EXPECT_THROW(plan::savePlanOpinion(d(), user(kP1), atP1, approvals(number), kP1.at(), overlong), db::TextTooLongError);
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")}));
    EXPECT_EQ(planState(number), s("审核中 0 1 open"));
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), QString());
    ASSERT_TRUE(agree(number, kP1, "同意").isDone());
}

}  // namespace
