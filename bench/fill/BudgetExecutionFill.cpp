/*
 * Fills a database with budget plans and the bookings against them, through INSERT statements
 * whose values are SQL expressions of a row counter i. No row is read back: helpers turn i into
 * department, subject and plan codes, and rows of different tables meet because they share that
 * arithmetic. fill() writes departments and plans first, then the adjustments, bookings and
 * household charges that refer to them. deptCode and planNumber repeat the code formulas in C++
 * for callers, so both forms have to change together.
 */
#include "fill/BudgetExecutionFill.h"

#include "BenchCommand.h"

#include <algorithm>

namespace bench::budgetexec {

namespace {

const QString kMonths = u("一月, 二月, 三月, 四月, 五月, 六月, 七月, 八月, 九月, 十月, 十一月, 十二月");

int deptWidth(const Sizes &s) { return s.depts >= 100 ? 3 : 2; }

// Department 1 … of a counter expression.
QString dept(const Fill &f, const Sizes &s, const QString &n) { return f.code("D", n, deptWidth(s)); }
// The department of row i when rows go round the departments with plans.
QString deptOfRow(const Fill &f, const Sizes &s) {
    // With 100 departments that have plans, row 101 returns to department 1. The space after the
    // modulo sign is needed: QString::arg would read a percent sign directly followed by digits as
    // a place marker.
    return dept(f, s, u("(i - 1) % %1 + 1").arg(s.deptsWithPlans));
}
// The subject S001 … of a counter expression.
QString subject(const Fill &f, const QString &n) { return f.code("S", n, 3); }
// Subjects that forms, vouchers and charges spread over: those of the plans.
QString spreadSubject(const Fill &f, const Sizes &s, int factor) {
    // The result stays within 1 … planLines. The factors used below share no divisor with 300, so
    // at 300 lines any 300 consecutive rows hit each subject once; factor 13 sends row 23 to S300
    // and row 24 to S013.
    return subject(f, u("(i * %1) % %2 + 1").arg(factor).arg(s.planLines));
}
QString planOf(const Fill &f, const QString &i) { return f.code("JP", i, 4); }

void departments(const db::Db &db, const Fill &f, const Sizes &s) {
    f.run(s.depts, u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 显示协调位置, 发票领用)"),
          dept(f, s, u("i")) + u(", '部门' || i, 'DC', i, 1"));
    // The second half under the first, so that the tree has two levels.
    const int roots = (s.depts + 1) / 2;
    f.runRange(roots + 1, s.depts, u("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期)"),
               dept(f, s, u("i")) + u(", ") + dept(f, s, u("i - %1").arg(roots)) + u(", ") + f.date(0, 1));
    f.run(s.deptsWithPlans, u("INSERT INTO 设置管理处 (GYD_DH, Gyd_name, 对应部门代号)"),
          u("i, '管理处' || i, ") + dept(f, s, u("i")));
    db.exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES ('预算执行情况', ?)"), {deptCode(s, 1)});
}

void plans(const db::Db &db, const Fill &f, const Sizes &s) {
    db.exec(u("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 预算计划字, 预算类型, 预算控制) "
              "VALUES (1, 'TXB', '基准体系', 'JP', '预算主表', '月度控制')"));
    f.run(std::max(s.planLines, s.bigPlanLines),
          u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 数据来源)"),
          u("1, i, ") + subject(f, u("i")) + u(", '科目' || i, '支出预算'"));
    const qint64 count = qint64(s.deptsWithPlans) * s.years;
    // Plan i runs through the departments first and the years second: at 100 departments, plan 203
    // is department 3 in 2017, the same number planNumber gives for d = 3, y = 2.
    f.run(count,
          u("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审核完成日期)"),
          planOf(f, u("i")) + u(", 'TXB', '预算主表', ") + deptOfRow(f, s) +
              u(", %1 + (i - 1) / %2, '审核通过', 1, ").arg(kFirstYear).arg(s.deptsWithPlans) + f.date(1, 1));
    // Every line budgets 100 a month; evenly spread formula lines over the
    // two lines before them; every 25th line an income line.
    const int every = std::max(1, s.planLines / std::max(1, s.formulaLines));
    const QString plan = u("((i - 1) / %1 + 1)").arg(s.planLines);
    const QString seq = u("((i - 1) % %1 + 1)").arg(s.planLines);
    const QString monthly = u("1200, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, ");
    f.run(count * s.planLines,
          u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, %1, 数据来源, 公式)").arg(kMonths),
          planOf(f, plan) + u(", ") + seq + u(", ") + subject(f, seq) + u(", ") + monthly +
              u("CASE WHEN %1 % 25 = 0 THEN '收入预算' ELSE '支出预算' END, "
                "CASE WHEN %1 % %2 = 0 THEN 'R' || (%1 - 1) || 'E+R' || (%1 - 2) || 'E' END")
                  .arg(seq)
                  .arg(every));
    if (s.bigPlanLines <= 0)
        return;
    db.exec(u("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, 审核完成日期) "
              "VALUES (?, 'TXB', '预算主表', ?, ?, '审核通过', 1, ?)"),
            {kBigPlan, deptCode(s, 1), lastYear(s), QDate(lastYear(s), 1, 2)});
    // Every tenth line a formula: the first of a chain over the two lines
    // before it, each later one over the formula line ten lines up.
    const QString chainStart = u("(i / 10 - 1) % %1 = 0").arg(s.bigPlanChain);
    f.run(s.bigPlanLines,
          u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, %1, 数据来源, 公式)").arg(kMonths),
          u("'%1', i, ").arg(kBigPlan) + subject(f, u("i")) + u(", ") + monthly +
              u("CASE WHEN i % 25 = 0 THEN '收入预算' ELSE '支出预算' END, "
                "CASE WHEN i % 10 <> 0 THEN NULL WHEN %1 THEN 'R' || (i - 1) || 'E+R' || (i - 2) || 'E' "
                "ELSE 'R' || (i - 10) || 'E+R' || (i - 1) || 'E' END")
                  .arg(chainStart));
}

void adjustments(const Fill &f, const Sizes &s) {
    const qint64 plans = qint64(s.deptsWithPlans) * s.years;
    f.run(s.adjustments, u("INSERT INTO 预算调整审批单 (ID, 预算计划编号, 是否通过)"),
          u("i, ") + planOf(f, u("(i - 1) % %1 + 1").arg(plans)) + u(", i % 2"));
    // Ten consecutive lines make one form, and since the months cycle by twelve, no month repeats
    // within a form. The original amount of 100 equals the monthly amount that plans() writes.
    f.run(s.adjustments * 10, u("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额)"),
          u("(i - 1) / 10 + 1, CASE (i % 12) WHEN 0 THEN '一月' WHEN 1 THEN '二月' WHEN 2 THEN '三月' WHEN 3 THEN '四月 ' "
            "WHEN 4 THEN '五月' WHEN 5 THEN '六月' WHEN 6 THEN '七月' WHEN 7 THEN '八月' WHEN 8 THEN '九月' "
            "WHEN 9 THEN '十月' WHEN 10 THEN '十一月' ELSE '十二月' END, ") +
              spreadSubject(f, s, 7) + u(", 150, 100"));
}

// Forms submitted over the years, mostly approved, some pending, rejected
// or voided; four lines each. Income vouchers, personnel and material rows
// go round the departments with plans in the same way.
void bookings(const Fill &f, const Sizes &s) {
    // Multiplying before dividing keeps the fraction of 365.2 days a year: ten years give 3652,
    // three give 1095.
    const int days = s.years * 3652 / 10;
    const QString submitted = f.date(3, days);
    // The states overlap by divisibility: form 7 has no approval date, 11 is dated but not passed,
    // 13 is approved and voided, 17 is approved and returned by the cashier, and 91 is both
    // pending and voided.
    f.run(s.forms,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 部门代号, 报批日期, 审批日期, 审批通过, 作废日期, 出纳退回)"),
          u("i, ") + f.code("BXB", u("i"), 7) + u(", ") + deptOfRow(f, s) + u(", ") + submitted +
              u(", CASE WHEN i % 7 = 0 THEN NULL ELSE %1 END, CASE WHEN i % 7 = 0 OR i % 11 = 0 THEN 0 ELSE 1 END, "
                "CASE WHEN i % 13 = 0 THEN %1 END, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END")
                  .arg(f.daysAfter(submitted, 2)));
    f.run(s.forms * 4, u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 报销类型)"),
          u("(i - 1) / 4 + 1, ") + spreadSubject(f, s, 13) +
              u(", 10 + i % 500, CASE WHEN i % 19 = 0 THEN '冲成本' WHEN i % 23 = 0 THEN '非预算' ELSE '预算' END"));
    f.run(s.vouchers, u("INSERT INTO 收入凭证 (ID, 收款部门编号, 凭证日期, 交审日期, 审批日期, 审批同意)"),
          u("i, ") + deptOfRow(f, s) + u(", ") + f.date(3, days) + u(", ") + f.date(3, days) + u(", CASE WHEN i % 5 = 0 THEN NULL ELSE ") +
              f.date(3, days) + u(" END, 1"));
    f.run(s.vouchers * 4, u("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额)"),
          u("(i - 1) / 4 + 1, ") + spreadSubject(f, s, 11) + u(", '收入', 20 + i % 300"));
    f.run(s.personnel, u("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期)"),
          spreadSubject(f, s, 17) + u(", 30 + i % 200, CASE WHEN i % 9 = 0 THEN 0 ELSE 1 END, ") + deptOfRow(f, s) +
              u(", ") + f.date(3, days));
    f.run(s.material, u("INSERT INTO KC领用单 (科目代号, 金额, 预算, 部门编号, 提交日期)"),
          spreadSubject(f, s, 19) + u(", 40 + i % 100, CASE WHEN i % 7 = 0 THEN 0 ELSE 1 END, ") + deptOfRow(f, s) +
              u(", ") + f.date(3, days));
}

// Households: one building of 100 rooms after another, spread evenly over
// the offices, with ten years of monthly charges (i = household * 120 +
// month): mostly collected in their month, every ninth outstanding.
void households(const Fill &f, const Sizes &s) {
    if (s.households <= 0)
        return;
    // By default 400 buildings over 20 offices give 20 each, so building 21 belongs to office 2.
    // The lower bound of 1 keeps the divisor below from being 0 when there are fewer buildings
    // than offices.
    const qint64 buildingsPerOffice = std::max<qint64>(1, s.households / 100 / s.deptsWithPlans);
    f.run(s.households / 100, u("INSERT INTO 楼表 (L_ID, 管理处)"), u("i, (i - 1) / %1 + 1").arg(buildingsPerOffice));
    f.run(s.households, u("INSERT INTO 室表 (S_ID, L_ID)"), u("i, (i - 1) / 100 + 1"));
    f.run(s.households, u("INSERT INTO 业主表 (ZH_ID, S_ID)"), u("i, i"));
    // Row 134 is household 2, month 13, that is February 2016. The 120 months are fixed and do not
    // follow s.years.
    const QString household = u("((i - 1) / 120 + 1)");
    const QString month = u("((i - 1) % 120)");
    const QString cny = f.pg() ? u("to_char(date '%1-01-01' + (%2 * interval '1 month'), 'YYYYMM')").arg(kFirstYear).arg(month)
                               : u("strftime('%Y%m', '%1-01-01', '+' || %2 || ' months')").arg(kFirstYear).arg(month);
    const QString collected =
        f.pg() ? u("(date '%1-01-15' + (%2 * interval '1 month'))").arg(kFirstYear).arg(month)
               : u("datetime('%1-01-15', '+' || %2 || ' months')").arg(kFirstYear).arg(month);
    // 120 is a multiple of 10, so the charge types fall on the same months in each household; it
    // is no multiple of 9, so the outstanding months shift from one household to the next.
    f.run(s.households * 120, u("INSERT INTO WYZJ (ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ)"),
          household + u(", ") + cny + u(", 150 + i % 50, CASE WHEN i % 10 = 0 THEN '02' WHEN i % 10 = 1 THEN '03' ELSE '01' END, "
                                        "CASE WHEN i % 9 = 0 THEN NULL ELSE ") +
              collected + u(" END"));
}

}  // namespace

QString deptCode(const Sizes &sizes, int d) {
    return u("D") + QStringLiteral("%1").arg(d, deptWidth(sizes), 10, QLatin1Char('0'));
}

QString planNumber(const Sizes &sizes, int d, int y) {
    return QStringLiteral("JP%1").arg(y * sizes.deptsWithPlans + d, 4, 10, QLatin1Char('0'));
}

void fill(const db::Db &db, const Sizes &sizes) {
    const Fill f(db, kFirstYear);
    departments(db, f, sizes);
    plans(db, f, sizes);
    adjustments(f, sizes);
    bookings(f, sizes);
    households(f, sizes);
}

}  // namespace bench::budgetexec
