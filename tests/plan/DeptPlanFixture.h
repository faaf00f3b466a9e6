// Builders for the department plan tests: an organisation of three
// departments whose posts have holders, finance subjects, budget systems with
// their lines and approval paths, and plans made and submitted through the
// plan data functions.
#pragma once
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanWrites.h"
#include "plan/PlanApproval.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>
#include <optional>
#include <vector>

namespace dplan_test {

inline QString s(const char *text) { return QString::fromUtf8(text); }
inline db::Db d() { return db::Db::shared(); }

struct SystemLineSpec {
    const char *subject;
    const char *name;
    const char *formula = nullptr;
    const char *remark = nullptr;
};

struct StepSpec {
    int step;
    const char *dept;
    const char *post;
};

// Who acts at a post: an employee, the department and the post.
struct Approver {
    QString employee, dept, post;
    plan::ApproverPost at() const { return {dept, post}; }
};

// Approvers: 张一 (D1 P1), 王二 (D2 P2), 李三 (D3 P3), 赵四 (D1 P4).
inline const Approver kP1{s("E1"), s("D1"), s("P1")};
inline const Approver kP2{s("E2"), s("D2"), s("P2")};
inline const Approver kP3{s("E3"), s("D3"), s("P3")};
inline const Approver kP4{s("E4"), s("D1"), s("P4")};

// Every test employee's password.
inline const QString kPassword = s("pw");

class DeptPlanTest : public test::DbTest {
protected:
    static void clearPlanTables() {
        clearTables({s("预算计划"), s("预算详细"), s("预算计划审批"), s("预算流水号"), s("预算比较结果表"), s("预算体系索引"),
                     s("预算体系明细表"), s("公式表"), s("预算审核路径设置"), s("财务科目"), s("职能部门new"),
                     s("上级部门new"), s("岗位信息new"), s("岗位员工new"), s("员工档案"), s("职能部门类别"),
                     s("岗位类别"), s("专项审核权限表")});
    }

    // Four departments' posts, each held, each granted the approval window;
    // 赵四's (P4) the budget system window too, where paths are kept.
    static void organisation() {
        clearTables({s("岗位权限设置"), s("GroupPrivilege")});
        test::OrgBuilder org(d());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("教务处"));
        org.department(s("D3"), s("校长办公室"));
        const QString hash = test::quickPasswordHash(kPassword);
        org.privilege(s("GAPP"), s("frm预算计划审批"), true);
        org.privilege(s("GAPP"), plan::kPlanMakingControl, true);
        struct Holder { const char *no, *name, *post, *postName, *dept; };
        for (const Holder &h : {Holder{"E1", "张一", "P1", "会计", "D1"}, Holder{"E2", "王二", "P2", "教务处长", "D2"},
                                Holder{"E3", "李三", "P3", "校长", "D3"}, Holder{"E4", "赵四", "P4", "财务处长", "D1"}}) {
            org.employee(s(h.no), s(h.name), hash);
            org.post(s(h.post), s(h.postName), s(h.dept), s(h.no));
            org.assign(s(h.no), s(h.post), true);
            org.grant(s("GAPP"), s(h.post));
        }
        org.privilege(s("GSYS"), s("Frm预算计划体系设置"), true);
        org.grant(s("GSYS"), s("P4"));
        for (const char *code : {"S1", "S2", "S3", "S4", "S5"})
            d().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s("科目") + s(code)});
    }

    // A budget system with its lines (序 1..n) and its path steps stored in
    // the order given. `parallel` null leaves 平行审批 NULL.
    static qint64 budgetSystem(const char *code, const char *name, const QVariant &parallel,
                               const std::vector<SystemLineSpec> &lines, const std::vector<StepSpec> &steps,
                               const char *control = "月度控制", const char *word = "YS") {
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 预算类型, 预算控制, 平行审批) "
              "VALUES (?, ?, ?, '预算主表', ?, ?)"),
            {s(code), s(name), s(word), s(control), parallel});
        int seq = 0;
        for (const SystemLineSpec &l : lines)
            d().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 备注) "
                       "VALUES (?, ?, ?, ?, ?, '支出预算', ?, ?)"),
                     {id, ++seq, s(l.subject), s(l.name), l.formula ? 1 : 0, db::orNull(s(l.formula)),
                      db::orNull(s(l.remark))});
        for (const StepSpec &st : steps)
            d().exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                     {id, st.step, s(st.dept), s(st.post)});
        return id;
    }

    // The employee logged in at the post, as the log-in makes him.
    static core::ActingUser user(const Approver &who) {
        return test::logIn(d(), who.employee, kPassword, who.dept, who.post);
    }

    // Who makes a department's plans in these tests: the holder of one of its posts.
    static Approver makerOf(const QString &dept) {
        return dept == s("D2") ? kP2 : dept == s("D3") ? kP3 : kP1;
    }

    // The plan as the plan lists read it.
    static db::Image<plan::DepartmentPlan> image(const QString &number) {
        const auto p = plan::findPlan(d(), number);
        if (!p)
            throw db::DbError(-1, s("no plan ") + number);
        return *p->image;
    }
    // Its lines as read, every one of them.
    static std::vector<db::Image<plan::DepartmentPlanLine>> lineImages(const QString &number) {
        std::vector<db::Image<plan::DepartmentPlanLine>> out;
        for (const plan::DeptPlanLine &l : plan::planLines(d(), number))
            out.push_back(*l.image);
        return out;
    }

    // A plan of D1 made under the named system with one line per
    // (subject, yuan a month); not submitted.
    static QString makePlan(const char *systemName, const std::vector<std::pair<const char *, int>> &lines,
                            int year = 2031, const char *dept = "D1") {
        const core::ActingUser maker = user(makerOf(s(dept)));
        const db::WriteResult made = plan::createDeptPlan(d(), maker, year, s(systemName), s(dept));
        EXPECT_TRUE(made.isDone()) << made.reason.toStdString();
        const QString number = made.value.toString();
        for (const auto &[subject, monthly] : lines) {
            plan::NewPlanLine l;
            l.subject = s(subject);
            l.total = Money::fromInt(monthly * 12);
            l.months.fill(Money::fromInt(monthly));
            EXPECT_TRUE(plan::addPlanLine(d(), maker, image(number), l).isDone());
        }
        return number;
    }

    static QString submitted(const char *systemName, const std::vector<std::pair<const char *, int>> &lines = {{"S1", 10}}) {
        const QString number = makePlan(systemName, lines);
        EXPECT_TRUE(plan::submitPlan(d(), user(kP1), image(number)).isDone());
        return number;
    }

    // The handle of the plan as the in-tray of the employee lists it at the
    // post; throws when it does not wait for him there.
    static db::ListHandle<plan::DepartmentPlan> listed(const QString &plan, const Approver &at) {
        for (const plan::WaitingPlan &w : plan::plansWaitingFor(d(), at.employee))
            if (w.plan.number == plan && w.dept == at.dept && w.post == at.post)
                return w.handle;
        throw db::DbError(-1, s("%1 does not wait for %2 at %3").arg(plan, at.employee, at.post));
    }
    // The plan's handle from whichever in-tray lists it now.
    static db::ListHandle<plan::DepartmentPlan> anyListed(const QString &plan) {
        for (const Approver &who : {kP1, kP2, kP3, kP4})
            for (const plan::WaitingPlan &w : plan::plansWaitingFor(d(), who.employee))
                if (w.plan.number == plan)
                    return w.handle;
        throw db::DbError(-1, s("%1 waits for nobody").arg(plan));
    }

    // The approver's decision from his in-tray, as the approval window makes it.
    static db::WriteResult decide(const QString &plan, const Approver &who, bool agree,
                                  const std::optional<QString> &opinion = std::nullopt) {
        return plan::decidePlan(d(), user(who), listed(plan, who), approvals(plan), who.at(), agree, opinion);
    }
    // The same with a handle the caller kept (a stale in-tray), its
    // approval rows read now.
    static db::WriteResult decide(const db::ListHandle<plan::DepartmentPlan> &plan, const Approver &who, bool agree,
                                  const std::optional<QString> &opinion = std::nullopt) {
        return plan::decidePlan(d(), user(who), plan, approvals(plan.key().toString()), who.at(), agree, opinion);
    }
    // The plan's approval rows as a window reads them now.
    static db::ListImage<plan::PlanApprovalEntry> approvals(const QString &plan) {
        return plan::approvalsOf(d(), plan).image;
    }

    // "step dept post state" of every approval row of the plan, by step and
    // ID; state is pending, 1 (agreed) or 0 (refused).
    static QStringList rows(const QString &plan) {
        QStringList out;
        for (const plan::PlanApprovalRow &r : plan::approvalRows(d(), plan))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.step)
                       .arg(r.dept, r.post, r.isPending() ? s("pending") : QString::number(r.agreed ? 1 : 0));
        return out;
    }

    // "state passed step ended?" of the plan.
    static QString planState(const QString &number) {
        const auto p = plan::findPlan(d(), number);
        if (!p)
            return s("none");
        return QStringLiteral("%1 %2 %3 %4")
            .arg(p->state)
            .arg(p->passed ? 1 : 0)
            .arg(p->step)
            .arg(p->ended.isValid() ? s("ended") : s("open"));
    }
};

}  // namespace dplan_test
