/*
 * Builds departments, posts, budget systems and department plans with their lines and approval
 * rows, all computed from a counter i. fill() goes from the organisation to the systems and then
 * to the plans, whose codes point back at both. The literals 50, 300, 5 and 6 in the SQL repeat
 * the numbers of departments, subjects, systems and steps, so each has to change with its
 * constant. planNumber gives callers the number that numberOf builds in SQL.
 */
#include "fill/DeptPlanFill.h"

#include "BenchCommand.h"

namespace bench::deptplans {

namespace {

constexpr int kDepartments = 50;
constexpr int kPosts = 200;
constexpr int kSubjects = 300;
constexpr int kSystems = 5;
constexpr int kFirstYear = 2015;

// The number of plan `i` (an SQL expression) as planNumber builds it.
QString numberOf(const Fill &f, const QString &i) {
    // Plan 551 is 2016D001YS02: the department changes with every plan, the year every 50, and the
    // final serial every 500, once all ten years are used. Two digits hold the serial up to plan
    // 49,500.
    return u("CAST(%1 + ((%2 - 1) / 50) % 10 AS TEXT) || ").arg(kFirstYear).arg(i) +
           f.code("D", u("(%1 - 1) % 50 + 1").arg(i), 3) + u(" || 'YS' || ") +
           f.code("", u("(%1 - 1) / 500 + 1").arg(i), 2);
}

const QString kMonths = u("一月, 二月, 三月, 四月, 五月, 六月, 七月, 八月, 九月, 十月, 十一月, 十二月");

void organisation(const Fill &f) {
    f.run(kDepartments, u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门ID)"),
          f.code("D", u("i"), 3) + u(", '部门' || i, i"));
    f.run(kPosts, u("INSERT INTO 员工档案 (工号, 姓名)"), f.code("E", u("i"), 4) + u(", '员工' || i"));
    f.run(kPosts, u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号)"),
          f.code("P", u("i"), 3) + u(", '岗位' || i, ") + f.code("D", u("(i - 1) % 50 + 1"), 3) + u(", ") +
              f.code("E", u("i"), 4));
    f.run(kPosts, u("INSERT INTO 岗位员工new (员工代号, 岗位代号, 入岗日期)"),
          f.code("E", u("i"), 4) + u(", ") + f.code("P", u("i"), 3) + u(", ?"), {QDate(kFirstYear, 1, 1)});
    f.run(kSubjects, u("INSERT INTO 财务科目 (科目代号, 科目名称)"), f.code("S", u("i"), 4) + u(", '科目' || i"));
}

void systems(const db::Db &db, const Fill &f) {
    // Only the last system has parallel approval; plans() counts on that when it leaves the plans
    // of system 5 at step 1.
    for (int t = 1; t <= kSystems; ++t)
        db.exec(u("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 预算计划字, 预算控制, 平行审批) "
                  "VALUES (?, ?, ?, 'YS', '月度控制', ?)"),
                {t, u("TX%1").arg(t), u("体系%1").arg(t), t == kSystems ? 1 : 0});
    f.run(kSystems * kSubjects, u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 数据来源)"),
          u("(i - 1) / 300 + 1, (i - 1) % 300 + 1, ") + f.code("S", u("(i - 1) % 300 + 1"), 4) +
              u(", '科目' || ((i - 1) % 300 + 1), '支出预算'"));
    // Step s of system t at post (t - 1) * 6 + s, i = (t - 1) * 6 + s.
    f.run(kSystems * kSteps, u("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号)"),
          u("(i - 1) / 6 + 1, (i - 1) % 6 + 1, ") + f.code("D", u("(i - 1) % 50 + 1"), 3) + u(", ") +
              f.code("P", u("i"), 3));
}

void plans(const Fill &f) {
    // 50 is a multiple of 5, so a department stays with one system, D001 with TX1. Every tenth
    // plan, the ones under review, therefore falls in TX5.
    f.run(kPlans,
          u("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审核完成日期, "
            "审批环节序号, CzyDH)"),
          numberOf(f, u("i")) + u(", 'TX' || ((i - 1) % 5 + 1), '预算主表', ") + f.code("D", u("(i - 1) % 50 + 1"), 3) +
              u(", %1 + ((i - 1) / 50) % 10, CASE WHEN i % 10 = 0 THEN '审核中' ELSE '审核通过' END, "
                "CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END, CASE WHEN i % 10 = 0 THEN NULL ELSE ")
                  .arg(kFirstYear) +
              f.date(7) + u(" END, CASE WHEN (i - 1) % 5 = 4 THEN 1 ELSE 6 END, 'E0001'"));
    // Plans 1 and 2: 300 lines each; the others 100.
    const QString amounts = u("1200, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100");
    f.run(2 * kSubjects, u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, %1, 数据来源)").arg(kMonths),
          numberOf(f, u("((i - 1) / 300 + 1)")) + u(", (i - 1) % 300 + 1, ") + f.code("S", u("(i - 1) % 300 + 1"), 4) +
              u(", ") + amounts + u(", '支出预算'"));
    // The added (i - 1) / 100 moves the first subject on by 101 from plan to plan: plan 3 starts
    // at S0001, plan 4 at S0102, plan 6 at S0004. No subject repeats within a plan.
    f.run(qint64(kPlans - 2) * 100, u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, %1, 数据来源)").arg(kMonths),
          numberOf(f, u("((i - 1) / 100 + 3)")) + u(", (i - 1) % 100 + 1, ") +
              f.code("S", u("((i - 1) + (i - 1) / 100) % 300 + 1"), 4) + u(", ") + amounts + u(", '支出预算'"));
    // Six rows a plan: step s at post (t - 1) * 6 + s; the last step of
    // every tenth plan pending, the rest agreed.
    const QString plan = u("((i - 1) / 6 + 1)");
    // This has to match the path that systems() stores: row 56 is step 2 of plan 10, in system 5,
    // so its post is (5 - 1) * 6 + 2 = 26.
    const QString post = u("((((i - 1) / 6) % 5) * 6 + (i - 1) % 6 + 1)");
    const QString pending = u("(%1 % 10 = 0 AND (i - 1) % 6 = 5)").arg(plan);
    // Row 60, the sixth step of plan 10, stays without record and date; the plan itself is marked
    // 审核中 by the same test for every tenth, so the two tables agree.
    f.run(qint64(kPlans) * kSteps,
          u("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号, 审批记录, 是否通过, 审核日期, czydh)"),
          numberOf(f, plan) + u(", (i - 1) % 6 + 1, ") + f.code("D", u("(%1 - 1) % 50 + 1").arg(post), 3) + u(", ") +
              f.code("P", post, 3) + u(", CASE WHEN %1 THEN NULL ELSE '同意' END, CASE WHEN %1 THEN 0 ELSE 1 END, "
                                         "CASE WHEN %1 THEN NULL ELSE ")
                                         .arg(pending) +
              f.date(7) + u(" END, 'E0001'"));
}

}  // namespace

QString planNumber(int i) {
    return QString::number(kFirstYear + ((i - 1) / 50) % 10) + u("D%1").arg((i - 1) % 50 + 1, 3, 10, QLatin1Char('0')) +
           u("YS") + u("%1").arg((i - 1) / 500 + 1, 2, 10, QLatin1Char('0'));
}

void fill(const db::Db &db) {
    const Fill f(db, kFirstYear);
    organisation(f);
    systems(db, f);
    plans(f);
}

}  // namespace bench::deptplans
