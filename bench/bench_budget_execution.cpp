// The budget income and expense execution table on the data of a large
// institution. As a command that a process timer runs beside the database's
// own shell (bench/BenchCommand.h has the command line):
//
//   bench_budget_execution CONN fill
//   bench_budget_execution CONN run|sql open|lines|fees|refresh [TIMES]
//
// The data: 20 departments (D01 …) each standing for one management office
// (1 …); an approved 300-line plan (30 formula lines) per department and
// year 2015 to 2024 under one budget system of 300 subjects (S001 …);
// 250,000 reimbursement forms of 4 lines (1,000,000, 报销类型 on every
// line), 250,000 income vouchers of 4 lines, 1,000,000 personnel rows and
// 100,000 adjustment lines over those ten years; 40,000 households (2,000 an
// office) with ten years of monthly charges (4,800,000 WYZJ rows).
//
// The figures: open (the office list and the viewing right, as the window's
// load reads them), lines (the plan lines with their monthly figures),
// fees (the indicator sums of an office for a month) and refresh (the whole
// refresh of office 1 for December 2024: plan, lines, formulas, indicators).
#include "BenchCommand.h"
#include "budget/ExecutionTableRun.h"

namespace {

using bench::u;

constexpr int kFirstYear = 2015;
constexpr int kYears = 10;
constexpr int kDepts = 20;
constexpr int kSubjects = 300;
constexpr qint64 kForms = 250000;
constexpr qint64 kVouchers = 250000;
constexpr qint64 kPersonnel = 1000000;
constexpr qint64 kAdjustments = 10000;  // of 10 lines each
constexpr qint64 kHouseholds = 40000;

const QString kMonths = u("一月, 二月, 三月, 四月, 五月, 六月, 七月, 八月, 九月, 十月, 十一月, 十二月");

// Plan of department d (1..20) and year index y (0..9), as i = y * 20 + d.
QString planNumber(const bench::Fill &f, const QString &i) { return f.code("JP", i, 4); }

void fill(const db::Db &db) {
    const bench::Fill f(db, kFirstYear);
    const QString dept = f.code("D", u("(i - 1) % 20 + 1"), 2);
    f.run(kDepts, u("INSERT INTO 设置管理处 (GYD_DH, Gyd_name, 对应部门代号)"),
          u("i, '管理处' || i, ") + f.code("D", u("i"), 2));
    db.exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES ('预算执行情况', 'D01')"));
    db.exec(u("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 预算计划字, 预算类型, 预算控制) "
              "VALUES (1, 'TXB', '基准体系', 'JP', '预算主表', '月度控制')"));
    f.run(kSubjects, u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 数据来源)"),
          u("1, i, ") + f.code("S", u("i"), 3) + u(", '科目' || i, '支出预算'"));
    // Plans: every department and year, approved.
    f.run(kDepts * kYears,
          u("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审核完成日期)"),
          planNumber(f, u("i")) + u(", 'TXB', '预算主表', ") + dept + u(", %1 + (i - 1) / 20, '审核通过', 1, ")
                                                                          .arg(kFirstYear) +
              f.date(1, 1));
    // 300 lines a plan; every tenth a formula over the two lines before it;
    // a few income lines.
    const QString plan = u("((i - 1) / 300 + 1)");
    const QString seq = u("((i - 1) % 300 + 1)");
    f.run(qint64(kDepts) * kYears * kSubjects,
          u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, %1, 数据来源, 公式)").arg(kMonths),
          planNumber(f, plan) + u(", ") + seq + u(", ") + f.code("S", seq, 3) +
              u(", 1200, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, "
                "CASE WHEN %1 % 25 = 0 THEN '收入预算' ELSE '支出预算' END, "
                "CASE WHEN %1 % 10 = 0 THEN 'R' || (%1 - 1) || 'E+R' || (%1 - 2) || 'E' END")
                  .arg(seq));
    // Adjustments: ten lines a form, forms over all plans, half approved.
    f.run(kAdjustments, u("INSERT INTO 预算调整审批单 (ID, 预算计划编号, 是否通过)"),
          u("i, ") + planNumber(f, u("(i - 1) % 200 + 1")) + u(", i % 2"));
    f.run(kAdjustments * 10, u("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额)"),
          u("(i - 1) / 10 + 1, CASE (i % 12) WHEN 0 THEN '一月' WHEN 1 THEN '二月' WHEN 2 THEN '三月' WHEN 3 THEN '四月 ' "
            "WHEN 4 THEN '五月' WHEN 5 THEN '六月' WHEN 6 THEN '七月' WHEN 7 THEN '八月' WHEN 8 THEN '九月' "
            "WHEN 9 THEN '十月' WHEN 10 THEN '十一月' ELSE '十二月' END, ") +
              f.code("S", u("(i * 7) % 300 + 1"), 3) + u(", 150, 100"));
    // Forms: submitted over ten years, mostly approved, some pending,
    // rejected or voided; four lines each.
    const QString submitted = f.date(3);
    f.run(kForms,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 部门代号, 报批日期, 审批日期, 审批通过, 作废日期, 出纳退回)"),
          u("i, ") + f.code("BXB", u("i"), 7) + u(", ") + dept + u(", ") + submitted +
              u(", CASE WHEN i % 7 = 0 THEN NULL ELSE %1 END, CASE WHEN i % 7 = 0 OR i % 11 = 0 THEN 0 ELSE 1 END, "
                "CASE WHEN i % 13 = 0 THEN %1 END, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END")
                  .arg(f.daysAfter(submitted, 2)));
    f.run(kForms * 4, u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 报销类型)"),
          u("(i - 1) / 4 + 1, ") + f.code("S", u("(i * 13) % 300 + 1"), 3) +
              u(", 10 + i % 500, CASE WHEN i % 19 = 0 THEN '冲成本' WHEN i % 23 = 0 THEN '非预算' ELSE '预算' END"));
    f.run(kVouchers, u("INSERT INTO 收入凭证 (ID, 收款部门编号, 凭证日期, 交审日期, 审批日期, 审批同意)"),
          u("i, ") + dept + u(", ") + f.date(3) + u(", ") + f.date(3) + u(", CASE WHEN i % 5 = 0 THEN NULL ELSE ") +
              f.date(3) + u(" END, 1"));
    f.run(kVouchers * 4, u("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额)"),
          u("(i - 1) / 4 + 1, ") + f.code("S", u("(i * 11) % 300 + 1"), 3) + u(", '收入', 20 + i % 300"));
    f.run(kPersonnel, u("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期)"),
          f.code("S", u("(i * 17) % 300 + 1"), 3) + u(", 30 + i % 200, CASE WHEN i % 9 = 0 THEN 0 ELSE 1 END, ") + dept +
              u(", ") + f.date(3));
    // Households: one building of 100 rooms after another, 2,000 an office.
    f.run(kHouseholds / 100, u("INSERT INTO 楼表 (L_ID, 管理处)"), u("i, (i - 1) / 20 + 1"));
    f.run(kHouseholds, u("INSERT INTO 室表 (S_ID, L_ID)"), u("i, (i - 1) / 100 + 1"));
    f.run(kHouseholds, u("INSERT INTO 业主表 (ZH_ID, S_ID)"), u("i, i"));
    // Ten years of monthly charges, i = household * 120 + month: mostly
    // collected in their month, every ninth outstanding.
    const QString household = u("((i - 1) / 120 + 1)");
    const QString month = u("((i - 1) % 120)");
    const QString cny = f.pg() ? u("to_char(date '%1-01-01' + (%2 * interval '1 month'), 'YYYYMM')").arg(kFirstYear).arg(month)
                               : u("strftime('%Y%m', '%1-01-01', '+' || %2 || ' months')").arg(kFirstYear).arg(month);
    const QString collected =
        f.pg() ? u("(date '%1-01-15' + (%2 * interval '1 month'))").arg(kFirstYear).arg(month)
               : u("datetime('%1-01-15', '+' || %2 || ' months')").arg(kFirstYear).arg(month);
    f.run(kHouseholds * 120, u("INSERT INTO WYZJ (ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ)"),
          household + u(", ") + cny + u(", 150 + i % 50, CASE WHEN i % 10 = 0 THEN '02' WHEN i % 10 = 1 THEN '03' ELSE '01' END, "
                                        "CASE WHEN i % 9 = 0 THEN NULL ELSE ") +
              collected + u(" END"));
}

budget::ManagementOffice officeOne(const db::Db &db) { return budget::managementOffices(db).front(); }

const QDate kMonth(kFirstYear + kYears - 1, 12, 1);

std::function<void()> figure(const db::Db &db, const QString &name) {
    if (name == u("open"))
        return bench::timedFigure(name, [&db] {
            budget::managementOffices(db);
            budget::mayViewEveryOffice(db, u("D01"));
        });
    if (name == u("lines"))
        return bench::timedFigure(name, [&db] {
            const auto plan = budget::approvedPlan(db, u("D01"), kMonth.year());
            budget::planLineFigures(db, {plan->number, u("D01"), kMonth.year(), {}});
        });
    if (name == u("fees"))
        return bench::timedFigure(name, [&db] { budget::feeSums(db, 1, kMonth); });
    if (name == u("refresh"))
        return bench::timedFigure(name, [&db] {
            const budget::ManagementOffice office = officeOne(db);
            budget::executionTable(db, u("D01"), office, kMonth);
        });
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_budget_execution CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) { bench::fillDatabase(db, fill); }, figure);
}
