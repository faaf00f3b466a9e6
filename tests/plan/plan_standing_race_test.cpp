// A decision at a step whose post is not the one its approver logged in at,
// racing another workstation that ends that post, gives it to another, ends
// his assignment to it or ends its department. Both workstations start trial
// i at the same instant, trial after trial: the approver decides the plan
// waiting at his post of the trial, the other makes the end and then, before
// its own commit, counts whether the decision is there. A decision that
// commits although the end, made first, did not see it was taken by a post
// that had already ended: the decision must hold the post, its department
// and his assignment to it until it commits, so that an end made first
// refuses it and one made second waits for it.
#include "DeptPlanFixture.h"
#include "support/ChildProcesses.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>
#include <map>

using namespace dplan_test;

namespace {

constexpr int kTrials = 200;
constexpr int kSlotMs = 20;  // between the starts of two trials

// Trial i's department, post and plan; the approver and the login post.
QString deptOf(const QString &prefix, int i) { return prefix + s("D") + QString::number(i); }
QString postOf(const QString &prefix, int i) { return prefix + s("P") + QString::number(i); }
QString planOf(const QString &prefix, int i) { return prefix + s("-") + QString::number(i); }
QString approverOf(const QString &prefix) { return prefix + s("E"); }
QString loginPostOf(const QString &prefix) { return prefix + s("L"); }

int decidedRows(const db::Db &db, const QString &plan) {
    return db.scalar(s("SELECT COUNT(*) FROM 预算计划审批 WHERE 计划编码 = ? AND 审核日期 IS NOT NULL"), {plan}).toInt();
}

// args: the role ("decide", or the end: "end-post", "reassign",
// "end-assignment", "end-department"), the trials' prefix, the instant of the
// first trial. The ender writes "unseen N" to its standard error for each
// trial whose decision it did not count; the approver "failed N: why" for a
// decision the database failed (a refusal is an answer, not a failure).
const bool kStandingRace = test::registerChildTask(s("plan-standing-race"), [](const db::Db &conn,
                                                                              const QStringList &args) {
    const QString role = args.value(0), prefix = args.value(1);
    const qint64 first = args.value(2).toLongLong();
    if (role == s("decide")) {
        const core::ActingUser user =
            test::logIn(conn, approverOf(prefix), kPassword, s("D1"), loginPostOf(prefix));
        std::map<QString, plan::WaitingPlan> waiting;  // his in-tray, read before the first trial
        std::map<QString, db::ListImage<plan::PlanApprovalEntry>> approvals;  // as his window read them
        for (plan::WaitingPlan &w : plan::plansWaitingFor(conn, approverOf(prefix))) {
            approvals.emplace(w.plan.number, plan::approvalsOf(conn, w.plan.number).image);
            waiting.emplace(w.plan.number, std::move(w));
        }
        for (int i = 0; i < kTrials; ++i) {
            const auto w = waiting.find(planOf(prefix, i));
            if (w == waiting.end())
                return 2;
            test::waitUntil(first + qint64(i) * kSlotMs);
            try {
                plan::decidePlan(conn, user, w->second.handle, approvals.at(w->first), {w->second.dept, w->second.post},
                                 true, std::nullopt);
            } catch (const db::DbError &e) {
                std::fprintf(stderr, "failed %d: %s\n", i, e.description().toUtf8().constData());
            }
        }
        return 0;
    }
    const QDate yesterday = QDate::currentDate().addDays(-1);
    for (int i = 0; i < kTrials; ++i) {
        test::waitUntil(first + qint64(i) * kSlotMs);
        db::Transaction tx(conn);
        if (role == s("end-post"))
            conn.exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = ?"), {yesterday, postOf(prefix, i)});
        else if (role == s("reassign"))
            conn.exec(s("UPDATE 岗位信息new SET 工号 = 'E2' WHERE 岗位代号 = ?"), {postOf(prefix, i)});
        else if (role == s("end-assignment"))
            conn.exec(s("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = ? AND 岗位代号 = ?"),
                      {yesterday, approverOf(prefix), postOf(prefix, i)});
        else if (role == s("end-department"))
            conn.exec(s("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = ?"), {yesterday, deptOf(prefix, i)});
        else
            return 2;
        const int counted = decidedRows(conn, planOf(prefix, i));
        tx.commit();
        if (counted == 0)
            std::fprintf(stderr, "unseen %d\n", i);
    }
    return 0;
});

class PlanStandingRace : public DeptPlanTest {
protected:
    void SetUp() override {
        if (!d().dialect().isPostgres())
            GTEST_SKIP() << "SQLite lets one writer in at a time: no end comes in between";
        clearPlanTables();
        organisation();
    }

    // The approver, logged in at a post of D1 granted the approval window,
    // holds besides a post of a department of its own for every trial, where
    // a plan waits for him.
    static void makeTrials(const QString &prefix) {
        db::Transaction tx(d());
        test::OrgBuilder org(d());
        const QString approver = approverOf(prefix);
        org.employee(approver, s("审批者") + prefix, test::quickPasswordHash(kPassword));
        org.post(loginPostOf(prefix), s("登录岗位"), s("D1"), approver);
        org.grant(s("GAPP"), loginPostOf(prefix));
        const qint64 system = budgetSystem(qPrintable(prefix + s("SYS")), qPrintable(prefix + s("体系")), 0, {},
                                           {{1, "D1", "P1"}});
        const QString systemCode = d().scalar(s("SELECT 体系编号 FROM 预算体系索引 WHERE ID = ?"), {system}).toString();
        for (int i = 0; i < kTrials; ++i) {
            org.department(deptOf(prefix, i), s("部门") + deptOf(prefix, i));
            org.post(postOf(prefix, i), s("审批岗位"), deptOf(prefix, i), approver);
            d().exec(s("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审批环节序号) "
                       "VALUES (?, ?, '预算主表', 'D1', 2031, ?, 0, 1)"),
                     {planOf(prefix, i), systemCode, plan::kPlanInApproval});
            d().exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号, 是否通过) VALUES (?, 1, ?, ?, 0)"),
                     {planOf(prefix, i), deptOf(prefix, i), postOf(prefix, i)});
        }
        tx.commit();
    }

    // Races the two workstations over every trial; the plans decided after
    // the end had been made without seeing them.
    static QStringList decidedAfterTheEnd(const QString &prefix, const QString &end) {
        const QString first = QString::number(QDateTime::currentMSecsSinceEpoch() + 3000);
        const auto outcomes = test::runTogether(s("plan-standing-race"), database()->settings(),
                                                {{s("decide"), prefix, first}, {end, prefix, first}});
        for (const auto &o : outcomes)
            EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
        EXPECT_FALSE(outcomes.at(0).output.contains(s("failed"))) << outcomes.at(0).output.toStdString();
        QStringList late;
        static const QRegularExpression unseen(s("^unseen (\\d+)$"), QRegularExpression::MultilineOption);
        for (auto m = unseen.globalMatch(outcomes.at(1).output); m.hasNext();) {
            const QString plan = planOf(prefix, m.next().captured(1).toInt());
            if (decidedRows(d(), plan) > 0)
                late << plan;
        }
        return late;
    }
};

TEST_F(PlanStandingRace, NoDecisionCommitsAfterItsPostItsAssignmentOrItsDepartmentEnded) {
    const struct {
        const char *prefix, *end;
    } races[] = {{"RP", "end-post"}, {"RR", "reassign"}, {"RA", "end-assignment"}, {"RD", "end-department"}};
    for (const auto &r : races) {
        makeTrials(s(r.prefix));
        const QStringList late = decidedAfterTheEnd(s(r.prefix), s(r.end));
        const int decided = d().scalar(s("SELECT COUNT(*) FROM 预算计划审批 WHERE 计划编码 LIKE ? AND 审核日期 IS NOT NULL"),
                                       {s(r.prefix) + s("-%")})
                                .toInt();
        std::printf("%s: %lld of %d decisions committed after the end (%d decided)\n", r.end,
                    static_cast<long long>(late.size()), kTrials, decided);
        EXPECT_TRUE(late.isEmpty()) << r.end << ": " << late.size() << " of " << kTrials << " trials: "
                                    << late.join(s(", ")).toStdString();
    }
}

}  // namespace
