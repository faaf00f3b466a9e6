/*
 * Builds the three lists of the report from the database and totals their amount columns. The year
 * and month become named date bounds, which are bound into statements that join the plan, fund or
 * project rows with grouped sums supplied by the ledger functions. The database does the summing;
 * the balances are worked out here, row by row, from the exact amounts. startedPlanNumber gives
 * the plan number that schoolFunds takes, while the other two lists need only the year and month.
 * Rounding comes in only with totalsAsShown, which works on rows already read.
 */
#include "plan/FundsRunningReport.h"

#include "masterdata/CategoryColour.h"
#include "platform/db/ExactSum.h"
#include "plan/AnnualPlanData.h"
#include "ledger/Sums.h"

#include <QDate>
#include <cstdlib>

namespace plan {

namespace {

// The bound values of one month's statements: the first day of the year, of
// the month and of the month after it.
db::NamedValues monthValues(int year, int month) {
    // Each bound is the first day of a span and the end is exclusive, so December ends at 1
    // January of the next year. In January year_start and month_start are the same day, which
    // leaves the span before the month empty. The month must be 1 to 12, or the date is invalid.
    const QDate start(year, month, 1);
    return {{QStringLiteral("year_start"), QDate(year, 1, 1)},
            {QStringLiteral("month_start"), start},
            {QStringLiteral("month_end"), start.addMonths(1)},
            {QStringLiteral("year_start_month"), ledger::monthKey(QDate(year, 1, 1))},
            {QStringLiteral("month_start_month"), ledger::monthKey(start)},
            {QStringLiteral("month_end_month"), ledger::monthKey(start.addMonths(1))}};
}

// The bound values of the per-fund lists: the kind, the month's start and
// the end of the month (received and used before it).
db::NamedValues fundValues(ledger::FundKind kind, int year, int month) {
    const QDate start(year, month, 1);
    return {{QStringLiteral("kind"), ledger::kindWord(kind)},
            {QStringLiteral("month_start"), start},
            {QStringLiteral("until"), start.addMonths(1)},
            {QStringLiteral("until_month"), ledger::monthKey(start.addMonths(1))}};
}

// Both fund lists must select code, name, planned amount and used sum as their columns 0 to 3,
// since these are read by position. What was received is passed in because the lists make it up
// from different columns.
FundRow fundRow(const QSqlQuery &q, Money received) {
    FundRow r;
    r.code = q.value(0).toString();
    r.name = q.value(1).toString();
    r.plan = Money::fromVariant(q.value(2));
    r.received = received;
    r.used = db::moneyFromUnits(q.value(3));
    r.balance = r.received - r.used;
    return r;
}

}  // namespace

// Rounds half a cent away from zero, on the absolute value so that both signs behave alike: 12350
// units (1.2350) become 12400, -12350 become -12400, and 12349 become 12300.
Money roundedToCents(Money m) {
    const int64_t u = m.units();
    const int64_t a = (std::llabs(u) + 50) / 100 * 100;
    return Money::fromUnits(u < 0 ? -a : a);
}

namespace {
template <class Row, class Columns>
ColumnTotals sumShown(const std::vector<Row> &rows, Columns columns) {
    // Rounding comes before adding: two rows of 0.0050 each show as 0.01 and total 0.02, where the
    // exact sum would give 0.01. The order of the totals is the order in which `columns` lists the
    // amounts.
    ColumnTotals t{};
    for (const Row &r : rows) {
        const std::array<Money, 4> c = columns(r);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] += roundedToCents(c[i]);
    }
    return t;
}
}  // namespace

ColumnTotals totalsAsShown(const std::vector<SchoolFundsRow> &rows) {
    return sumShown(rows, [](const SchoolFundsRow &r) {
        return std::array<Money, 4>{r.plan, r.balanceBefore, r.usedInMonth, r.balanceAfter};
    });
}

ColumnTotals totalsAsShown(const std::vector<FundRow> &rows) {
    return sumShown(rows, [](const FundRow &r) { return std::array<Money, 4>{r.plan, r.received, r.used, r.balance}; });
}

QString FundsRunningReport::startedPlanNumber(int year) const {
    // The whole annual plan number is compared, so a department plan of the year, numbered in
    // another form, does not match.
    const QVariant number = db_.scalar(
        QStringLiteral("SELECT 计划编号 FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NOT NULL"),
        {annualPlanNumber(year)});
    return number.isNull() ? QString() : number.toString();
}

// One statement: the plan rows joined with three grouped sums (reimbursed,
// allocated, quota plans started), each split into "January to the month
// before" and "in the month" by the date.
std::vector<SchoolFundsRow> FundsRunningReport::schoolFunds(const QString &planNumber, int year,
                                                            int month) const {
    // The inner joins drop plan rows without a known category or subject, while the left joins
    // keep rows on which nothing was used. Columns 7 to 9 hold the three sums before the month and
    // 10 to 12 the same three in the month; the loop below reads them by position, so both must
    // change together.
    const QString sql =
        QStringLiteral("SELECT 预算详细.经费类别, 经费类别设置.经费类别名称, 预算详细.经费编号, 财务科目.科目名称,"
                       " 经费类别设置.底色, 预算详细.上年度结转, 预算详细.年度预算总额,"
                       " R.此前, A.此前, Q.此前, R.本月, A.本月, Q.本月"
                       " FROM 预算详细"
                       " INNER JOIN 经费类别设置 ON 预算详细.经费类别 = 经费类别设置.经费类别编号"
                       " INNER JOIN 财务科目 ON 预算详细.经费编号 = 财务科目.科目代号"
                       " LEFT JOIN (") +
        ledger::usedPerCategoryAndSubject(ledger::kWithoutCashierReturned) +
        QStringLiteral(") R ON 预算详细.经费类别 = R.类别 AND 预算详细.经费编号 = R.科目 LEFT JOIN (") +
        ledger::allocatedPerCategoryAndSubject() +
        QStringLiteral(") A ON 预算详细.经费类别 = A.类别 AND 预算详细.经费编号 = A.科目 LEFT JOIN (") +
        ledger::quotaPlansPerCategoryAndSubject() +
        QStringLiteral(") Q ON 预算详细.经费类别 = Q.类别 AND 预算详细.经费编号 = Q.科目"
                       " WHERE 预算详细.计划编号 = :plan"
                       " ORDER BY 预算详细.经费类别, 预算详细.经费编号");
    db::NamedValues values = monthValues(year, month);
    // Of all the bound names only :plan stands in the text written here; the others serve the
    // ledger sub-selects.
    values.insert(values.end(), {{QStringLiteral("kind"), ledger::kindWord(ledger::FundKind::School)},
                                 {QStringLiteral("year"), QString::number(year)},
                                 {QStringLiteral("plan"), planNumber}});
    QSqlQuery q = db_.execNamed(sql, values);
    std::vector<SchoolFundsRow> rows;
    // QSqlQuery::size() is -1 when the driver cannot tell the number of rows, and a separate count
    // is used then. It only sets the capacity, so it need not match the rows that come back.
    rows.reserve(q.size() >= 0 ? q.size() : planRowCount(db_, planNumber));
    while (q.next()) {
        SchoolFundsRow r;
        r.categoryCode = q.value(0).toString();
        r.categoryName = q.value(1).toString();
        r.subjectCode = q.value(2).toString();
        r.subjectName = q.value(3).toString();
        r.backColour = masterdata::categories::colourFromDb(q.value(4));
        r.plan = Money::fromVariant(q.value(6)) + Money::fromVariant(q.value(5));
        const Money usedBefore = db::moneyFromUnits(q.value(7)) + db::moneyFromUnits(q.value(8)) + db::moneyFromUnits(q.value(9));
        r.usedInMonth = db::moneyFromUnits(q.value(10)) + db::moneyFromUnits(q.value(11)) + db::moneyFromUnits(q.value(12));
        // With a plan of 1200 (1000 and 200 carried over), 300 used before and 50 in the month,
        // the balances are 900 and 850.
        r.balanceBefore = r.plan - usedBefore;
        r.balanceAfter = r.balanceBefore - r.usedInMonth;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<FundRow> FundsRunningReport::specialFunds(int year, int month) const {
    // For March 2024 the bounds are 1 March and 1 April: a fund begun on 31 March or ended on 1
    // March is listed, one ended on 29 February is not. A fund without an end date counts as still
    // running.
    const QString sql =
        QStringLiteral("SELECT ZX专项信息.专项编号, ZX专项信息.专项名称, ZX专项信息.专项经费, B.金额, D.金额"
                       " FROM ZX专项信息 LEFT JOIN (") +
        ledger::usedPerFund(ledger::kWithoutCashierReturned) +
        QStringLiteral(") B ON ZX专项信息.专项编号 = B.编号 LEFT JOIN (") + ledger::receivedPerSpecialFund() +
        QStringLiteral(") D ON ZX专项信息.专项编号 = D.编号"
                       " WHERE ZX专项信息.开始日期 < :until AND ZX专项信息.执行日期 IS NOT NULL"
                       " AND (ZX专项信息.终止日期 IS NULL OR ZX专项信息.终止日期 >= :month_start)"
                       " ORDER BY ZX专项信息.专项编号");
    QSqlQuery q = db_.execNamed(sql, fundValues(ledger::FundKind::Special, year, month));
    std::vector<FundRow> rows;
    while (q.next())
        rows.push_back(fundRow(q, db::moneyFromUnits(q.value(4))));
    return rows;
}

std::vector<FundRow> FundsRunningReport::researchProjects(int year, int month) const {
    // Receipts and allocations come from separate grouped sub-selects, each joined on the project
    // number, so neither multiplies the other's rows.
    const QString sql =
        QStringLiteral("SELECT KT课题信息.课题编号, KT课题信息.课题名称, KT课题信息.经费, B.金额, D.金额, H.金额"
                       " FROM KT课题信息 LEFT JOIN (") +
        ledger::usedPerFund(ledger::kWithoutCashierReturned) +
        QStringLiteral(") B ON KT课题信息.课题编号 = B.编号 LEFT JOIN (") + ledger::receivedPerProject() +
        QStringLiteral(") D ON KT课题信息.课题编号 = D.编号 LEFT JOIN (") + ledger::allocatedPerProject() +
        QStringLiteral(") H ON KT课题信息.课题编号 = H.编号"
                       " WHERE KT课题信息.开始时间 < :until AND KT课题信息.锁定日期 IS NOT NULL"
                       " AND (KT课题信息.终止日期 IS NULL OR KT课题信息.终止日期 >= :month_start)"
                       " ORDER BY KT课题信息.课题编号");
    QSqlQuery q = db_.execNamed(sql, fundValues(ledger::FundKind::Research, year, month));
    std::vector<FundRow> rows;
    while (q.next())
        rows.push_back(fundRow(q, db::moneyFromUnits(q.value(4)) + db::moneyFromUnits(q.value(5))));
    return rows;
}

}  // namespace plan
