// Two workstations at the same moment, trial after trial: a plan submitted
// while another workstation writes its system's approval path, and a plan
// made while another deletes or renumbers its system. Every trial has a
// system and a plan of its own; both processes start trial i at the same
// instant. Whatever order the database puts them in, what stays must be
// what one order or the other leaves: a plan in approval waits on the path
// its system has, and no plan names a system that is not there.
#include "BudgetSystemKeeper.h"
#include "DeptPlanFixture.h"
#include "plan/BudgetSystemData.h"
#include "plan/PlanApprovalPathData.h"
#include "support/ChildProcesses.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

using namespace dplan_test;

namespace {

constexpr int kTrials = 60;
constexpr int kSlotMs = 40;  // between the starts of two trials

// One trial's system and plan, as the processes find them.
struct Trial {
    qint64 system = 0;
    QString code, name, plan;
};

std::vector<Trial> trials(const db::Db &db, const QString &prefix) {
    std::vector<Trial> out;
    for (const QSqlRecord &r : db.rows(s("SELECT s.ID, s.体系编号, s.体系名称, p.计划编号 FROM 预算体系索引 s "
                                         "LEFT JOIN 预算计划 p ON p.预算体系编号 = s.体系编号 "
                                         "WHERE s.体系编号 LIKE ? ORDER BY s.ID"),
                                       {prefix + s("%")}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
    return out;
}

// args: what this workstation does, the trials' system prefix, the instant
// of the first trial. Each trial's write may be refused or done; only a
// database failure ends the process.
const bool kRaces = test::registerChildTask(s("dept-plan-race"), [](const db::Db &conn, const QStringList &args) {
    using namespace plan::budgetsystem;
    const QString role = args.value(0);
    const std::vector<Trial> all = trials(conn, args.value(1));
    const core::ActingUser keeper = test::budgetKeeper(conn);
    const qint64 first = args.value(2).toLongLong();
    // What the path and system windows read before their user clicks;
    // only the path writer reads them (its own writes alone change them).
    const bool writesPath = role != s("submit") && role != s("create");
    const Approver &who = writesPath ? kP4 : kP1;
    const core::ActingUser user = test::logIn(conn, who.employee, kPassword, who.dept, who.post);
    for (size_t i = 0; i < all.size(); ++i) {
        const Trial &t = all[i];
        std::optional<PlanPath> path;
        std::optional<SystemImage> system;
        std::optional<db::Image<plan::DepartmentPlan>> planAsRead;
        if (writesPath) {
            path = loadPlanPath(conn, t.system);
            system = *systemById(conn, t.system)->image;
        } else if (role == s("submit")) {
            planAsRead = plan::findPlan(conn, t.plan)->image;
        }
        const auto step = [&](size_t n) { return *path->steps.at(n).image; };
        test::waitUntil(first + qint64(i) * kSlotMs);
        if (role == s("submit"))
            plan::submitPlan(conn, user, *planAsRead);
        else if (role == s("create"))
            plan::createDeptPlan(conn, user, 2031, t.name, s("D1"));
        else if (role == s("delete-step-1"))
            deletePlanStep(conn, user, path->system, path->stepsImage, step(0));
        else if (role == s("delete-step-2"))
            deletePlanStep(conn, user, path->system, path->stepsImage, step(1));
        else if (role == s("set-parallel"))
            setParallelApproval(conn, user, path->system, true);
        else if (role == s("swap-steps"))
            swapPlanSteps(conn, user, path->system, step(0), step(1));
        else if (role == s("delete-system"))
            deleteSystem(conn, *system, keeper);
        else if (role == s("renumber-system"))
            modifySystem(conn, *system, {t.code + s("N"), t.name, {}, s("预算主表"), s("月度控制"), {}, s("YS"), s("2031-01-01")},
                         keeper);
        else
            return 2;
    }
    return 0;
});

// One workstation's editor of a department plan's lines: it reads the plan
// and its lines (args[0]), and at the instant args[2] writes them anew, each
// line's remark its name args[1], as the plan data class does it (the lines
// deleted as read, then the new ones added). Exit 0 when written, 10 when it
// was told that another workstation changed them first (then it writes
// nothing more).
const bool kRewritesLines = test::registerChildTask(s("rewrite-dept-plan-lines"), [](const db::Db &conn,
                                                                                    const QStringList &args) {
    const core::ActingUser maker = test::logIn(conn, kP1.employee, kPassword, kP1.dept, kP1.post);
    const auto plan = plan::findPlan(conn, args.value(0));
    std::vector<db::Image<plan::DepartmentPlanLine>> lines;
    for (const plan::DeptPlanLine &l : plan::planLines(conn, args.value(0)))
        lines.push_back(*l.image);
    test::waitUntil(args.value(2).toLongLong());
    const db::WriteResult cleared = plan::deletePlanLines(conn, maker, *plan->image, lines);
    if (cleared.kind == db::WriteResult::Kind::ChangedMeanwhile || cleared.kind == db::WriteResult::Kind::Gone)
        return 10;
    if (!cleared)
        return 1;
    for (const char *subject : {"S1", "S2"}) {
        plan::NewPlanLine l;
        l.subject = s(subject);
        l.remark = args.value(1);
        if (!plan::addPlanLine(conn, maker, *plan->image, l))
            return 2;
    }
    return 0;
});

class DeptPlanRaces : public DeptPlanTest {
protected:
    void SetUp() override {
        clearPlanTables();
        organisation();
        test::makeBudgetKeeper(d());  // the system's writer, whom both processes log in
    }

    // Systems prefix0 … prefix(n-1), each with a path of two steps at D1 P1
    // and D2 P2 and, when `withPlan`, a plan of D1 not yet submitted.
    static void makeTrials(const QString &prefix, bool parallel, bool withPlan) {
        db::Transaction tx(d());
        for (int i = 0; i < kTrials; ++i) {
            const QString code = prefix + QString::number(i);
            const qint64 id = d().insertReturningId(
                s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 预算类型, 预算控制, 平行审批) "
                  "VALUES (?, ?, 'YS', '预算主表', '月度控制', ?)"),
                {code, s("体系") + code, parallel ? 1 : 0});
            d().exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, 1, 'D1', 'P1')"), {id});
            d().exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, 2, 'D2', 'P2')"), {id});
            if (withPlan)
                d().exec(s("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审批环节序号) "
                           "VALUES (?, ?, '预算主表', 'D1', 2031, '未审核', 0, 1)"),
                         {s("2031D1") + code, code});
        }
        tx.commit();
    }

    // Both workstations over every trial, the first trial three seconds on
    // (after the processes have started and read their trials).
    void race(const QString &prefix, const QString &one, const QString &other) {
        const QString first = QString::number(QDateTime::currentMSecsSinceEpoch() + 3000);
        const auto outcomes =
            test::runTogether(s("dept-plan-race"), database()->settings(), {{one, prefix, first}, {other, prefix, first}});
        for (const auto &o : outcomes)
            ASSERT_EQ(o.exitCode, 0) << o.output.toStdString();
    }

    // The trials whose plan is in approval on rows that are not the ones a
    // submission on its system's path and flag as they stand would give.
    static QStringList plansOffTheirPath(const QString &prefix) {
        QStringList out;
        for (const Trial &t : trials(d(), prefix)) {
            const auto p = plan::findPlan(d(), t.plan);
            if (!p || p->state != plan::kPlanInApproval)
                continue;
            const bool parallel = d().scalar(s("SELECT COALESCE(平行审批, 0) FROM 预算体系索引 WHERE ID = ?"), {t.system}).toInt();
            QStringList path, rowsOfPlan;
            for (const QSqlRecord &r : d().rows(s("SELECT 环节序号, 部门编号, 岗位编号 FROM 预算审核路径设置 WHERE 体系ID = ? "
                                                  "ORDER BY 环节序号"),
                                                {t.system}))
                path << QStringLiteral("%1 %2 %3").arg(r.value(0).toInt()).arg(r.value(1).toString(), r.value(2).toString());
            if (!parallel)
                path = path.mid(0, 1);
            for (const plan::PlanApprovalRow &r : plan::approvalRows(d(), t.plan))
                rowsOfPlan << QStringLiteral("%1 %2 %3").arg(r.step).arg(r.dept, r.post);
            if (rowsOfPlan != path)
                out << t.plan + s(": ") + rowsOfPlan.join(s(", ")) + s(" on the path ") + path.join(s(", "));
        }
        return out;
    }
};

// A path write and a submission at once, each way it can go wrong: the
// write takes the system's row exclusively, the submission shares it for as
// long as it reads the path, so one waits for the other and sees what it
// wrote.
TEST_F(DeptPlanRaces, APathWriteRacingASubmissionNeverLeavesThePlanOnAnotherPath) {
    const struct {
        const char *prefix;
        bool parallel;
        const char *write;
    } cases[] = {
        {"RA", false, "delete-step-1"},  // step by step: the plan would wait at a post no longer on the path
        {"RB", true, "delete-step-2"},   // in parallel: a post no longer on the path would hold a row
        {"RC", false, "set-parallel"},   // the second approver would never get his row
        {"RD", false, "swap-steps"},     // the first approver would decide twice, the second never
    };
    for (const auto &c : cases) {
        makeTrials(s(c.prefix), c.parallel, true);
        race(s(c.prefix), s("submit"), s(c.write));
        const QStringList off = plansOffTheirPath(s(c.prefix));
        EXPECT_TRUE(off.isEmpty()) << c.write << ": " << off.size() << " of " << kTrials << " trials\n  "
                                   << off.join(s("\n  ")).toStdString();
    }
}

// Two workstations whose editors show one plan's lines write them anew at
// the same instant, trial after trial: one writes, the other is told that
// the lines changed and writes nothing, so the plan holds the lines of one
// of them, never a mix or both.
TEST_F(DeptPlanRaces, TwoWorkstationsWritingOnePlansLinesAtOnceLeaveTheLinesOfOne) {
    budgetSystem("LN", "明细体系", 0, {{"S1", "办公费"}, {"S2", "差旅费"}}, {{1, "D1", "P1"}});
    for (int trial = 0; trial < 3; ++trial) {
        const QString number = makePlan("明细体系", {{"S1", 10}, {"S2", 20}});
        const QString at = QString::number(QDateTime::currentMSecsSinceEpoch() + 3000);
        const auto outcomes = test::runTogether(s("rewrite-dept-plan-lines"), database()->settings(),
                                                {{number, s("甲"), at}, {number, s("乙"), at}});
        QList<int> codes{outcomes[0].exitCode, outcomes[1].exitCode};
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, QList<int>({0, 10})) << outcomes[0].output.toStdString() << outcomes[1].output.toStdString();
        const QString winner = outcomes[0].exitCode == 0 ? s("甲") : s("乙");
        QStringList stored;
        for (const plan::DeptPlanLine &l : plan::planLines(d(), number))
            stored << l.subject + QLatin1Char(' ') + l.remark;
        EXPECT_EQ(stored, QStringList({s("S1 ") + winner, s("S2 ") + winner})) << "trial " << trial;
    }
}

// A plan made while its system is deleted or renumbered: the plan names the
// system as it stands, or is refused.
TEST_F(DeptPlanRaces, APlanMadeWhileItsSystemGoesOrIsRenumberedNamesASystemThatIsThere) {
    for (const auto &[prefix, write] : {std::pair{"RE", "delete-system"}, std::pair{"RF", "renumber-system"}}) {
        makeTrials(s(prefix), false, false);
        race(s(prefix), s("create"), s(write));
        QStringList orphans;
        for (const QSqlRecord &r : d().rows(s("SELECT p.计划编号, p.预算体系编号 FROM 预算计划 p WHERE NOT EXISTS "
                                              "(SELECT 1 FROM 预算体系索引 s WHERE s.体系编号 = p.预算体系编号)")))
            orphans << r.value(0).toString() + s(" names ") + r.value(1).toString();
        EXPECT_TRUE(orphans.isEmpty()) << write << ": " << orphans.size() << " of " << kTrials << " plans\n  "
                                       << orphans.join(s("\n  ")).toStdString();
    }
    // A renumbered system keeps its name: every plan of it was made.
    EXPECT_EQ(d().scalar(s("SELECT COUNT(*) FROM 预算计划 WHERE 预算体系编号 LIKE 'RF%'")).toInt(), kTrials);
}

}  // namespace
