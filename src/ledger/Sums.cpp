/*
 * Builds the SQL text of the shared sums; nothing is run here, and the caller binds the names that
 * each text uses. usedPerFund and usedPerCategoryAndSubject read the kept totals, where keptTotal
 * applies the rule by subtraction. The per-subject builders go to the forms and lines instead and
 * apply countedCondition. Receipts, allocations and quota plans come from their own tables,
 * bounded by date.
 */
#include "ledger/Sums.h"

#include <cmath>

namespace ledger {

namespace {

// The lines of the forms, joined as the rule reads them; `forms` is the
// form table as the FROM clause names it.
QString formsAndLines() {
    return QStringLiteral(" FROM 报销单表 INNER JOIN 报销单明细 ON 报销单表.报销单ID = 报销单明细.报销单ID");
}

// 此前 and 本月 of an amount, split at :month_start by a date column.
QString splitAtMonthStart(const QString &dateColumn, const QString &amountColumn) {
    // The two conditions meet at :month_start without overlapping: an amount dated on that very
    // day goes to 本月.
    return sumOfUnitsWhere(dateColumn + QStringLiteral(" < :month_start"), amountColumn) + QStringLiteral(" AS 此前, ") +
           sumOfUnitsWhere(dateColumn + QStringLiteral(" >= :month_start"), amountColumn) + QStringLiteral(" AS 本月");
}

QString perFundBefore(const QString &table, const QString &key, const QString &dateColumn,
                      const QString &amountColumn) {
    // The bound is exclusive: with :until as 1 April, a row of 31 March counts and one of 1 April
    // does not. A fund without an earlier row gives no row at all, not a 0.
    return QStringLiteral("SELECT %2 AS 编号, %4 AS 金额 FROM %1 WHERE %3 < :until GROUP BY %2")
        .arg(table, key, dateColumn, sumOfUnits(amountColumn));
}

}  // namespace

QString sumOfUnits(const QString &column) { return QStringLiteral("SUM(%1)").arg(db::unitsOf(column)); }

QString sumOfUnitsWhere(const QString &condition, const QString &column) {
    // ELSE 0 lets a group without a matching row sum to 0 instead of NULL.
    return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(condition, db::unitsOf(column));
}

// Six digits of fixed width sort as text in date order, and usedPerFund can cut the year out as
// the first four: 1 March 2024 gives 202403.
QString monthKey(const QDate &firstOfMonth) { return firstOfMonth.toString(QStringLiteral("yyyyMM")); }

namespace {

// The totals have no single forms left to filter, so returned money is subtracted: 500 counted
// with 120 returned leaves 380.
QString keptTotal(const CountingRule &rule) {
    return rule.leaveOutCashierReturned ? QStringLiteral("(计入金额 - 出纳退回金额)") : QStringLiteral("计入金额");
}

}  // namespace

// Whole years before the year of :until_month from the yearly totals, the
// months of that year before it from the monthly ones: a few rows a fund
// however many years it ran.
QString usedPerFund(const CountingRule &rule) {
    // With :until_month 202403 this adds the yearly rows before 2024 and the months 202401 and
    // 202402. With 202401 the monthly part is empty, as no month is both at least and below
    // 202401.
    return QStringLiteral("SELECT 编号, SUM(金额) AS 金额 FROM ("
                          "SELECT 经费类别 AS 编号, %1 AS 金额 FROM 经费使用年计"
                          " WHERE 报销单类别 = :kind AND 年份 < substr(:until_month, 1, 4)"
                          " UNION ALL SELECT 经费类别, %1 FROM 经费使用月计"
                          " WHERE 报销单类别 = :kind AND 月份 >= substr(:until_month, 1, 4) || '01'"
                          " AND 月份 < :until_month) K GROUP BY 编号")
        .arg(keptTotal(rule));
}

QString usedPerCategoryAndSubject(const CountingRule &rule) {
    // WHERE sets the range and CASE only splits it: with the bounds 202401, 202403 and 202404,
    // January and February go to 此前 and March to 本月.
    return QStringLiteral("SELECT 经费类别 AS 类别, 科目代号 AS 科目,"
                          " SUM(CASE WHEN 月份 < :month_start_month THEN %1 ELSE 0 END) AS 此前,"
                          " SUM(CASE WHEN 月份 >= :month_start_month THEN %1 ELSE 0 END) AS 本月"
                          " FROM 经费使用月计 WHERE 报销单类别 = :kind"
                          " AND 月份 >= :year_start_month AND 月份 < :month_end_month GROUP BY 经费类别, 科目代号")
        .arg(keptTotal(rule));
}

QString usedPerSubject(const CountingRule &rule, bool perReimburser) {
    // The same fragment goes into the column list and the GROUP BY, which must agree. It stands
    // before 金额, so it moves the amount from the second column to the third.
    const QString reimburser = perReimburser ? QStringLiteral(", 报销单表.报销人") : QString();
    return QStringLiteral("SELECT 报销单明细.科目代号 AS 科目") + reimburser + QStringLiteral(", ") +
           sumOfUnits(QStringLiteral("报销单明细.金额")) + QStringLiteral(" AS 金额") + formsAndLines() +
           QStringLiteral(" WHERE 报销单表.报销单类别 = :kind AND 报销单表.经费类别 = :fund") + countedCondition(rule) +
           QStringLiteral(" GROUP BY 报销单明细.科目代号") + reimburser;
}

QString usedPerSubjectBesidesForm(const CountingRule &rule, bool withinDates) {
    // :form serves twice: it keeps the form's own lines out of the sum, and it picks the subjects
    // to sum. A subject that no other counted form uses gives no row.
    return QStringLiteral("SELECT 报销单明细.科目代号 AS 科目, ") + sumOfUnits(QStringLiteral("报销单明细.金额")) +
           QStringLiteral(" AS 金额") + formsAndLines() +
           QStringLiteral(" WHERE 报销单表.报销单类别 = :kind AND 报销单表.经费类别 = :fund AND 报销单表.报销单ID <> :form") +
           (withinDates ? QStringLiteral(" AND 报销单表.报销日期 >= :from AND 报销单表.报销日期 < :to") : QString()) +
           countedCondition(rule) +
           QStringLiteral(" AND 报销单明细.科目代号 IN (SELECT 科目代号 FROM 报销单明细 WHERE 报销单ID = :form)"
                          " GROUP BY 报销单明细.科目代号");
}

QString receivedPerSpecialFund() {
    return perFundBefore(QStringLiteral("ZX专项到款记录"), QStringLiteral("专项编号"), QStringLiteral("到款日期"),
                         QStringLiteral("到款金额"));
}

QString receivedPerProject() {
    return perFundBefore(QStringLiteral("KT课题到款记录"), QStringLiteral("课题编号"), QStringLiteral("到款日期"),
                         QStringLiteral("到款金额"));
}

QString allocatedPerProject() {
    return perFundBefore(QStringLiteral("KT课题划拨记录"), QStringLiteral("课题编号"), QStringLiteral("划拨日期"),
                         QStringLiteral("划拨金额"));
}

QString allocatedPerCategoryAndSubject() {
    return QStringLiteral("SELECT 经费类别 AS 类别, 经费编号 AS 科目, ") +
           splitAtMonthStart(QStringLiteral("划拨日期"), QStringLiteral("划拨金额")) +
           QStringLiteral(" FROM KT课题划拨记录 WHERE 划拨日期 >= :year_start AND 划拨日期 < :month_end"
                          " GROUP BY 经费类别, 经费编号");
}

QString quotaPlansPerCategoryAndSubject() {
    // Unlike the allocations above, the date has no lower bound: for March 2024, a plan of 2024
    // started on 20 December 2023 lands in 此前.
    return QStringLiteral("SELECT 经费类别 AS 类别, 经费科目 AS 科目, ") +
           splitAtMonthStart(QStringLiteral("拨付日期"), QStringLiteral("额度计划")) +
           QStringLiteral(" FROM 额度计划 WHERE 年份 = :year AND 拨付日期 IS NOT NULL AND 拨付日期 < :month_end"
                          " GROUP BY 经费类别, 经费科目");
}

}  // namespace ledger
