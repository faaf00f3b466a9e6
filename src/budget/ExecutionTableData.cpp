/*
 * Reads the offices, viewing rights, approved plan and fee sums from the database and writes
 * nothing to it. mayViewOffice is the one rule for access, and feeSums applies it itself before it
 * reads a charge. The seven fee sums come from a single query whose columns are generated from
 * sumConditions and read back through sumAt, so those two lists and the column arithmetic in
 * feeSums have to stay in step.
 */
#include "budget/ExecutionTableData.h"

#include "platform/db/ExactSum.h"

namespace budget {

QString ManagementOffice::listText() const { return QString::number(code) + QLatin1Char(' ') + name; }

std::vector<ManagementOffice> managementOffices(const db::Db &db) {
    std::vector<ManagementOffice> offices;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT GYD_DH, Gyd_name, 对应部门代号 FROM 设置管理处 ORDER BY GYD_DH"))) {
        ManagementOffice o;
        o.code = r.value(0).toInt();
        o.name = r.value(1).toString();
        // toString makes NULL and an empty code look the same, so the difference is kept in a flag
        // of its own.
        o.hasDept = !r.value(2).isNull();
        o.dept = r.value(2).toString();
        offices.push_back(std::move(o));
    }
    return offices;
}

bool mayViewEveryOffice(const db::Db &db, const QString &viewerDept) {
    // The row's content does not matter: a valid scalar means that at least one matching right
    // exists.
    return db.scalar(QStringLiteral("SELECT 1 FROM 专项审核权限表 WHERE 类型 = ? AND 部门代号 = ? LIMIT 1"),
                     {kExecutionViewRight, viewerDept})
        .isValid();
}

bool mayViewOffice(const db::Db &db, const QString &viewerDept, const ManagementOffice &office) {
    // The flag is tested first so that a viewer with an empty department code does not match an
    // office whose department is NULL. The rights table is queried only when the departments
    // differ.
    return (office.hasDept && office.dept == viewerDept) || mayViewEveryOffice(db, viewerDept);
}

int officeOfDepartment(const std::vector<ManagementOffice> &offices, const QString &viewerDept) {
    // The first match wins, so a department that stands for several offices gets the one that
    // comes first in the list's order by code.
    for (size_t i = 0; i < offices.size(); ++i)
        if (offices[i].hasDept && offices[i].dept == viewerDept)
            return int(i);
    return -1;
}

std::optional<ApprovedPlan> approvedPlan(const db::Db &db, const QString &dept, int year) {
    // The inner join drops a plan whose budget system is gone. The CASE puts the main plan ahead
    // of the others before the plan number breaks the tie, and LIMIT 1 keeps the winner.
    const auto rows = db.rows(QStringLiteral(
                                  "SELECT a.计划编号, b.预算控制 FROM 预算计划 a "
                                  "INNER JOIN 预算体系索引 b ON a.预算体系编号 = b.体系编号 "
                                  "WHERE a.部门代号 = ? AND a.审核完成日期 IS NOT NULL AND a.审核通过 = 1 AND a.年度 = ? "
                                  "ORDER BY CASE WHEN a.预算类型 = '预算主表' THEN 0 ELSE 1 END, a.计划编号 LIMIT 1"),
                              {dept, year});
    if (rows.empty())
        return std::nullopt;
    return ApprovedPlan{rows.front().value(0).toString(), rows.front().value(1).toString()};
}

namespace {

// The conditions of the seven sums, in the order of FeeSums. Month texts
// compare as text, as "YYYYMM"; a collection month is the collection date's.
QStringList sumConditions(const QString &collectedMonth) {
    // Comparing as text gives the order of time because the year comes first and each part has a
    // fixed width: "202409" is below "202410".
    const QString thisYear = QStringLiteral("w.ZJ_CNY >= :first_month AND w.ZJ_CNY <= :month");
    const QString yearToLastMonth = QStringLiteral("w.ZJ_CNY >= :first_month AND w.ZJ_CNY <= :prev_month");
    // This arg call fills %1 and leaves %2 behind a colon. The arg calls below then fill %2, the
    // lowest marker left, which yields ":month" or ":prev_month".
    const QString collectedBy = QStringLiteral(" AND w.ZJ_SKRQ IS NOT NULL AND %1 <= :%2").arg(collectedMonth);
    // The position in this list is the index given to sumAt. A new condition must also fit within
    // the WHERE of the inner query in feeSums, which drops charges before the conditions see them.
    return {thisYear,
            thisYear + collectedBy.arg(QStringLiteral("month")),
            yearToLastMonth,
            yearToLastMonth + collectedBy.arg(QStringLiteral("prev_month")),
            QStringLiteral("w.ZJ_CNY < :first_month AND (w.ZJ_SKRQ IS NULL OR w.ZJ_SKRQ >= :year_start)"),
            QStringLiteral("w.ZJ_CNY < :first_month AND %1 <= :month AND %1 >= :first_month").arg(collectedMonth),
            QStringLiteral("w.ZJ_CNY < :prev_first_month AND %1 <= :prev_month AND %1 >= :prev_first_month")
                .arg(collectedMonth)};
}

FeeSumsByType &sumAt(FeeSums &sums, int i) {
    // Index 0 is the first condition of sumConditions and 6 the last. Reordering one list alone
    // would file sums under the wrong member, and an index outside 0 to 6 is not caught.
    FeeSumsByType *all[] = {&sums.receivable,      &sums.collected, &sums.receivableLastMonth,
                            &sums.collectedLastMonth, &sums.arrears, &sums.arrearsCollected,
                            &sums.arrearsCollectedLastMonth};
    return *all[i];
}

}  // namespace

FeeSums feeSums(const db::Db &db, const QString &viewerDept, int officeCode, const QDate &month) {
    // The department is looked up again from the office code, so the check does not depend on a
    // copy held by the caller. For an unknown code the empty result ends the test before office[0]
    // is touched.
    const auto office = db.rows(QStringLiteral("SELECT 对应部门代号 FROM 设置管理处 WHERE GYD_DH = ?"), {officeCode});
    if (office.empty() ||
        !mayViewOffice(db, viewerDept, {officeCode, {}, office[0].value(0).toString(), !office[0].isNull(0)}))
        return {};
    const QString year = QString::number(month.year());
    const QString monthText = month.toString(QStringLiteral("yyyyMM"));
    // January has no month before: "0" is below every month text, so the
    // three sums of the month before count nothing.
    const QString prevMonth = month.month() == 1 ? QStringLiteral("0") : month.addMonths(-1).toString(QStringLiteral("yyyyMM"));
    // The office's charges with their collection month worked out once.
    const QStringList conditions = sumConditions(QStringLiteral("w.收款月"));
    // Each condition adds two columns, its sum and its count. After the fee type in column 0,
    // condition 0 lands in columns 1 and 2, condition 6 in 13 and 14.
    QStringList columns;
    for (const QString &c : conditions)
        columns << QStringLiteral("SUM(CASE WHEN %1 THEN w.金额 END), COUNT(CASE WHEN %1 THEN 1 END)").arg(c);
    // The charges the sums can see: of the three fee types, outstanding,
    // collected this year or for a month of this year.
    const QString sql = QStringLiteral(
                            "SELECT w.ZJ_LX, %1 FROM ("
                            "SELECT c.ZJ_LX, c.ZJ_CNY, c.ZJ_SKRQ, %2 AS 金额, %3 AS 收款月 FROM WYZJ c "
                            "INNER JOIN 业主表 o ON c.ZH_ID = o.ZH_ID "
                            "INNER JOIN 室表 r ON o.S_ID = r.S_ID "
                            "INNER JOIN 楼表 b ON r.L_ID = b.L_ID "
                            "INNER JOIN 设置管理处 g ON b.管理处 = g.GYD_DH "
                            "WHERE b.管理处 = :office AND c.ZJ_LX IN ('01', '02', '03') "
                            "AND (c.ZJ_SKRQ IS NULL OR c.ZJ_SKRQ >= :year_start "
                            "OR (c.ZJ_CNY >= :first_month AND c.ZJ_CNY <= :last_month))) w "
                            "GROUP BY w.ZJ_LX")
                            .arg(columns.join(QStringLiteral(", ")), db::unitsOf(QStringLiteral("c.ZJ_JE")),
                                 db.dialect().yearMonthText(QStringLiteral("c.ZJ_SKRQ")));
    // For March 2024 the month is "202403", prev_month "202402" and both first months "202401".
    // For January prev_month is "0" and prev_first_month "001", which are still below any month of
    // a four-digit year.
    const db::NamedValues values{{QStringLiteral("office"), officeCode},
                                 {QStringLiteral("year_start"), QDate(month.year(), 1, 1)},
                                 {QStringLiteral("first_month"), year + QStringLiteral("01")},
                                 {QStringLiteral("last_month"), year + QStringLiteral("12")},
                                 {QStringLiteral("month"), monthText},
                                 {QStringLiteral("prev_month"), prevMonth},
                                 {QStringLiteral("prev_first_month"), prevMonth.left(4) + QStringLiteral("01")}};
    // A fee type for which the query returns no row keeps its default, not counted.
    FeeSums sums;
    QSqlQuery q = db.execNamed(sql, values);
    while (q.next()) {
        // "01" becomes index 0 and "03" index 2; the check below keeps anything else out of the
        // arrays.
        const int type = q.value(0).toString().toInt() - 1;
        if (type < 0 || type >= kFeeTypes)
            continue;
        for (int i = 0; i < int(conditions.size()); ++i) {
            FeeSum &s = sumAt(sums, i)[type];
            // SUM gives NULL both when no charge met the condition and when those that did have no
            // amount; the count tells the two apart.
            s.counted = q.value(2 + 2 * i).toLongLong() > 0;
            if (s.counted && !q.value(1 + 2 * i).isNull())
                s.amount = db::moneyFromUnits(q.value(1 + 2 * i));
        }
    }
    return sums;
}

}  // namespace budget
