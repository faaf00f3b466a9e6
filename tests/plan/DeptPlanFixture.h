// Builders for the department plan tests: an organisation of three
// departments whose posts have holders, finance subjects, budget systems with
// their lines and approval paths, and plans made and submitted through the
// plan data functions.
#pragma once
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanWrites.h"
#include "plan/PlanApproval.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>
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

// Approvers: 张一 (D1 P1), 王二 (D2 P2), 李三 (D3 P3), 赵四 (D1 P4).
inline const plan::PlanApprover kP1{s("E1"), s("D1"), s("P1")};
inline const plan::PlanApprover kP2{s("E2"), s("D2"), s("P2")};
inline const plan::PlanApprover kP3{s("E3"), s("D3"), s("P3")};
inline const plan::PlanApprover kP4{s("E4"), s("D1"), s("P4")};

class DeptPlanTest : public test::DbTest {
protected:
    static void clearPlanTables() {
        clearTables({s("预算计划"), s("预算详细"), s("预算计划审批"), s("预算流水号"), s("预算比较结果表"), s("预算体系索引"),
                     s("预算体系明细表"), s("公式表"), s("预算审核路径设置"), s("财务科目"), s("职能部门new"),
                     s("上级部门new"), s("岗位信息new"), s("岗位员工new"), s("员工档案"), s("职能部门类别"),
                     s("岗位类别"), s("专项审核权限表")});
    }

    static void organisation() {
        test::OrgBuilder org(d());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("教务处"));
        org.department(s("D3"), s("校长办公室"));
        struct Holder { const char *no, *name, *post, *postName, *dept; };
        for (const Holder &h : {Holder{"E1", "张一", "P1", "会计", "D1"}, Holder{"E2", "王二", "P2", "教务处长", "D2"},
                                Holder{"E3", "李三", "P3", "校长", "D3"}, Holder{"E4", "赵四", "P4", "财务处长", "D1"}}) {
            org.employee(s(h.no), s(h.name), s("x"));
            org.post(s(h.post), s(h.postName), s(h.dept), s(h.no));
            org.assign(s(h.no), s(h.post), true);
        }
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

    // Who makes a department's plans in these tests: a holder of one of its posts.
    static QString makerOf(const QString &dept) {
        return dept == s("D2") ? s("E2") : dept == s("D3") ? s("E3") : s("E1");
    }

    // A plan of D1 made under the named system with one line per
    // (subject, yuan a month); not submitted.
    static QString makePlan(const char *systemName, const std::vector<std::pair<const char *, int>> &lines,
                            int year = 2031, const char *dept = "D1") {
        const QString maker = makerOf(s(dept));
        const db::WriteResult made = plan::createDeptPlan(d(), year, s(systemName), s(dept), maker);
        EXPECT_TRUE(made.isDone()) << made.reason.toStdString();
        const QString number = made.value.toString();
        for (const auto &[subject, monthly] : lines) {
            plan::NewPlanLine l;
            l.subject = s(subject);
            l.total = Money::fromInt(monthly * 12);
            l.months.fill(Money::fromInt(monthly));
            EXPECT_TRUE(plan::addPlanLine(d(), number, l, maker).isDone());
        }
        return number;
    }

    static QString submitted(const char *systemName, const std::vector<std::pair<const char *, int>> &lines = {{"S1", 10}}) {
        const QString number = makePlan(systemName, lines);
        EXPECT_TRUE(plan::submitPlan(d(), number, s("E1")).isDone());
        return number;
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
