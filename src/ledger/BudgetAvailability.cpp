/*
 * Works out a subject's budget position with SQL sums and combines them in memory. budgetFigures
 * first looks up the department's plan, passes it to budgetAvailable, then sets the reimbursements
 * from budgetUsed and the payment against the result. Amounts are wrapped by db::unitsOf inside
 * the SQL and read back with db::moneyFromUnits, so the two have to stay paired. Nothing here
 * writes to the database.
 */
#include "ledger/BudgetAvailability.h"

#include "ledger/CountingRule.h"
#include "platform/db/ExactSum.h"

#include <QSqlRecord>
#include <QStringList>

namespace ledger {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Used both as column names of 预算详细 and as values compared with 月份, so changing a word affects
// both queries.
constexpr const char *kMonthWords[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};

// The plan's months from January to `month`, each NULL as 0; the words are
// our own fixed column names.
QString monthSum(int month) {
    // Month 2 gives two terms, 一月 + 二月. Without COALESCE one NULL month would make the whole row's
    // sum NULL. Month 0 would give an empty expression, which budgetAvailable rules out
    // beforehand.
    QStringList terms;
    for (int m = 1; m <= month; ++m)
        terms << db::unitsOf(u("COALESCE(%1, 0)").arg(monthWord(m)));
    return terms.join(u(" + "));
}

Money planned(const db::Db &db, const QString &plan, int month, const QString &subject, bool &hasRow) {
    const auto rows = db.rows(u("SELECT SUM(%1), COUNT(*) FROM 预算详细 WHERE 计划编号 = ? AND 科目代码 = ?").arg(monthSum(month)),
                              {plan, subject});
    // An aggregate without GROUP BY returns a row even when nothing matches, so the count, not the
    // presence of a row, tells whether the plan has the subject.
    hasRow = !rows.empty() && rows[0].value(1).toInt() > 0;
    return hasRow ? db::moneyFromUnits(rows[0].value(0)) : Money();
}

Money adjusted(const db::Db &db, const QString &plan, int month, const QString &subject) {
    QVariantList binds{plan, subject};
    QStringList marks;
    for (int m = 1; m <= month; ++m) {
        // One placeholder per month; the words are bound after plan and subject because the IN
        // list comes last in the statement.
        marks << u("?");
        binds << monthWord(m);
    }
    // Adds only the change: a month raised from 1000 to 1200 contributes 200, one cut to 900
    // contributes -100.
    return db::moneyFromUnits(db.scalar(
        u("SELECT SUM(%1 - %2) FROM 预算调整审批单 a "
          "INNER JOIN 预算调整详细 d ON a.ID = d.预算调整ID WHERE a.预算计划编号 = ? AND d.科目代码 = ? "
          "AND a.是否通过 = 1 AND d.月份 IN (%3)")
            .arg(db::unitsOf(u("d.拟调整预算额")), db::unitsOf(u("d.原预算金额")), marks.join(u(", "))),
        binds));
}

Money income(const db::Db &db, const QString &department, int year, int month, const QString &subject) {
    // The end date is exclusive: for month 12 it is 1 January of the next year.
    return db::moneyFromUnits(db.scalar(
        u("SELECT SUM(CASE WHEN k.支出项 = 1 THEN -%1 ELSE %1 END) FROM 收入凭证 v "
          "INNER JOIN 收入凭证明细 m ON v.ID = m.凭证ID INNER JOIN 财务科目 k ON m.科目代号 = k.科目代号 "
          "WHERE v.收款部门编号 = ? AND v.凭证日期 >= ? AND v.凭证日期 < ? AND m.科目代号 = ? "
          "AND v.交审日期 IS NOT NULL AND v.作废日期 IS NULL "
          "AND (v.审批日期 IS NULL OR v.审批同意 = 1)")
            .arg(db::unitsOf(u("m.贷方金额"))),
        {department, QDate(year, 1, 1), QDate(year, month, 1).addMonths(1), subject}));
}

}  // namespace

QString monthWord(int month) { return month >= 1 && month <= 12 ? u(kMonthWords[month - 1]) : QString(); }

std::optional<QString> departmentPlanWithSubject(const db::Db &db, const QString &departmentCode, int year,
                                                 const QString &subjectCode) {
    const auto rows = db.rows(u("SELECT p.计划编号 FROM 预算计划 p INNER JOIN 预算详细 d ON p.计划编号 = d.计划编号 "
                                "WHERE p.部门代号 = ? AND p.年度 = ? AND d.科目代码 = ? AND p.审核通过 = 1 "
                                "AND p.审核完成日期 IS NOT NULL ORDER BY p.计划编号 LIMIT 1"),
                              {departmentCode, year, subjectCode});
    if (rows.empty())
        return std::nullopt;
    return rows[0].value(0).toString();
}

Money budgetAvailable(const db::Db &db, const std::optional<QString> &planNumber, const QString &departmentCode,
                      int year, int month, const QString &subjectCode) {
    if (!planNumber || month < 1 || month > 12)
        return {};
    bool hasRow = false;
    const Money plan = planned(db, *planNumber, month, subjectCode, hasRow);
    if (!hasRow)
        return {};
    return plan + adjusted(db, *planNumber, month, subjectCode) + income(db, departmentCode, year, month, subjectCode);
}

Money budgetUsed(const db::Db &db, const QString &departmentCode, int year, const QString &subjectCode) {
    const CountingRule rule{.leaveOutCashierReturned = true, .leaveOutVoided = true};
    // Without COALESCE a form whose type is NULL would drop out, since NULL <> '分摊' is not true.
    return db::moneyFromUnits(db.scalar(
        u("SELECT SUM(%1) FROM 报销单明细 l INNER JOIN 报销单表 f ON l.报销单ID = f.报销单ID "
          "WHERE l.科目代号 = ? AND f.部门代号 = ? AND f.报销日期 >= ? AND f.报销日期 < ? "
          "AND f.出纳退回 = 0 AND l.报销类型 NOT IN ('其他', '非预算') AND COALESCE(f.报销单类型, '') <> '分摊'")
                .arg(db::unitsOf(u("l.金额"))) +
            countedCondition(rule, u("f")),
        {subjectCode, departmentCode, QDate(year, 1, 1), QDate(year + 1, 1, 1)}));
}

BudgetFigures budgetFigures(const db::Db &db, const QString &departmentCode, const QDate &today,
                            const QString &subjectCode, const Money &paying) {
    const int year = today.year();
    const auto plan = departmentPlanWithSubject(db, departmentCode, year, subjectCode);
    BudgetFigures f;
    // Available stops at the current month, while used covers the whole year, including forms
    // dated later.
    f.available = budgetAvailable(db, plan, departmentCode, year, today.month(), subjectCode);
    f.used = budgetUsed(db, departmentCode, year, subjectCode);
    f.usedAfter = f.used + paying;
    // May go negative: 1000 available, 700 used and 400 paying leave -100.
    f.balanceAfter = f.available - f.usedAfter;
    return f;
}

}  // namespace ledger
