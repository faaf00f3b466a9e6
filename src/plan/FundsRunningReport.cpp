#include "plan/FundsRunningReport.h"

#include "masterdata/CategoryColour.h"
#include "platform/db/ExactSum.h"
#include "plan/AnnualPlanData.h"

#include <QDate>
#include <cmath>
#include <cstdlib>

namespace plan {

namespace {

// The forms that count: submitted, pending or approved, not returned by
// the cashier. Voided forms were never submitted, so they are left out too.
const QString kCounted = QStringLiteral(
    " AND 报销单表.报批日期 IS NOT NULL"
    " AND 报销单表.出纳退回日期 IS NULL"
    " AND (报销单表.审批日期 IS NULL OR 报销单表.审批通过 = 1)");

// The first day of a month and of the month after it.
struct MonthRange {
    QDate start;
    QDate next;
};

MonthRange monthRange(int year, int month) {
    const QDate start(year, month, 1);
    return {start, start.addMonths(1)};
}

// Reimbursed per fund of one kind up to the end of the month, in any year.
QString reimbursedPerFund() {
    return QStringLiteral(
               "SELECT 报销单表.经费类别 AS 编号, SUM(%1) AS 金额"
               " FROM 报销单表 INNER JOIN 报销单明细 ON 报销单表.报销单ID = 报销单明细.报销单ID"
               " WHERE 报销单表.报销单类别 = ? AND 报销单表.报销日期 < ?")
               .arg(db::unitsOf(QStringLiteral("报销单明细.金额"))) +
           kCounted + QStringLiteral(" GROUP BY 报销单表.经费类别");
}

// Received per fund up to the end of the month.
QString receivedPerFund(const QString &table, const QString &key, const QString &dateColumn,
                        const QString &amountColumn) {
    return QStringLiteral("SELECT %2 AS 编号, SUM(%4) AS 金额 FROM %1 WHERE %3 < ? GROUP BY %2")
        .arg(table, key, dateColumn, db::unitsOf(amountColumn));
}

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

Money roundedToCents(Money m) {
    const int64_t u = m.units();
    const int64_t a = (std::llabs(u) + 50) / 100 * 100;
    return Money::fromUnits(u < 0 ? -a : a);
}

namespace {
template <class Row, class Columns>
ColumnTotals sumShown(const std::vector<Row> &rows, Columns columns) {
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
    const MonthRange m = monthRange(year, month);
    const QDate yearStart(year, 1, 1);
    const QString split = QStringLiteral("SUM(CASE WHEN %1 < ? THEN %2 ELSE 0 END) AS 此前,"
                                         " SUM(CASE WHEN %1 >= ? THEN %2 ELSE 0 END) AS 本月");
    const QString reimbursed =
        QStringLiteral("SELECT 报销单表.经费类别 AS 类别, 报销单明细.科目代号 AS 科目, ") +
        split.arg(QStringLiteral("报销单表.报销日期"), db::unitsOf(QStringLiteral("报销单明细.金额"))) +
        QStringLiteral(" FROM 报销单表 INNER JOIN 报销单明细 ON 报销单表.报销单ID = 报销单明细.报销单ID"
                       " WHERE 报销单表.报销单类别 = ? AND 报销单表.报销日期 >= ? AND 报销单表.报销日期 < ?") +
        kCounted + QStringLiteral(" GROUP BY 报销单表.经费类别, 报销单明细.科目代号");
    const QString allocated =
        QStringLiteral("SELECT 经费类别 AS 类别, 经费编号 AS 科目, ") +
        split.arg(QStringLiteral("划拨日期"), db::unitsOf(QStringLiteral("划拨金额"))) +
        QStringLiteral(" FROM KT课题划拨记录 WHERE 划拨日期 >= ? AND 划拨日期 < ? GROUP BY 经费类别, 经费编号");
    // A quota plan of the year counts in full in the month it was started,
    // also when that was before the year began.
    const QString quotas =
        QStringLiteral("SELECT 经费类别 AS 类别, 经费科目 AS 科目, ") +
        split.arg(QStringLiteral("拨付日期"), db::unitsOf(QStringLiteral("额度计划"))) +
        QStringLiteral(" FROM 额度计划 WHERE 年份 = ? AND 拨付日期 IS NOT NULL AND 拨付日期 < ?"
                       " GROUP BY 经费类别, 经费科目");
    const QString sql =
        QStringLiteral("SELECT 预算详细.经费类别, 经费类别设置.经费类别名称, 预算详细.经费编号, 财务科目.科目名称,"
                       " 经费类别设置.底色, 预算详细.上年度结转, 预算详细.年度预算总额,"
                       " R.此前, A.此前, Q.此前, R.本月, A.本月, Q.本月"
                       " FROM 预算详细"
                       " INNER JOIN 经费类别设置 ON 预算详细.经费类别 = 经费类别设置.经费类别编号"
                       " INNER JOIN 财务科目 ON 预算详细.经费编号 = 财务科目.科目代号"
                       " LEFT JOIN (") +
        reimbursed +
        QStringLiteral(") R ON 预算详细.经费类别 = R.类别 AND 预算详细.经费编号 = R.科目 LEFT JOIN (") + allocated +
        QStringLiteral(") A ON 预算详细.经费类别 = A.类别 AND 预算详细.经费编号 = A.科目 LEFT JOIN (") + quotas +
        QStringLiteral(") Q ON 预算详细.经费类别 = Q.类别 AND 预算详细.经费编号 = Q.科目"
                       " WHERE 预算详细.计划编号 = ?"
                       " ORDER BY 预算详细.经费类别, 预算详细.经费编号");
    const QVariantList params{
        m.start, m.start, QStringLiteral("办学经费"), yearStart, m.next,  // reimbursed
        m.start, m.start, yearStart, m.next,                              // allocated
        m.start, m.start, QString::number(year), m.next,                  // quota plans
        planNumber};
    QSqlQuery q = db_.exec(sql, params);
    std::vector<SchoolFundsRow> rows;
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
        r.balanceBefore = r.plan - usedBefore;
        r.balanceAfter = r.balanceBefore - r.usedInMonth;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<FundRow> FundsRunningReport::specialFunds(int year, int month) const {
    const MonthRange m = monthRange(year, month);
    const QString sql =
        QStringLiteral("SELECT ZX专项信息.专项编号, ZX专项信息.专项名称, ZX专项信息.专项经费, B.金额, D.金额"
                       " FROM ZX专项信息 LEFT JOIN (") +
        reimbursedPerFund() + QStringLiteral(") B ON ZX专项信息.专项编号 = B.编号 LEFT JOIN (") +
        receivedPerFund(QStringLiteral("ZX专项到款记录"), QStringLiteral("专项编号"), QStringLiteral("到款日期"),
                        QStringLiteral("到款金额")) +
        QStringLiteral(") D ON ZX专项信息.专项编号 = D.编号"
                       " WHERE ZX专项信息.开始日期 < ? AND ZX专项信息.执行日期 IS NOT NULL"
                       " AND (ZX专项信息.终止日期 IS NULL OR ZX专项信息.终止日期 >= ?)"
                       " ORDER BY ZX专项信息.专项编号");
    QSqlQuery q = db_.exec(sql, {QStringLiteral("专项经费"), m.next, m.next, m.next, m.start});
    std::vector<FundRow> rows;
    while (q.next())
        rows.push_back(fundRow(q, db::moneyFromUnits(q.value(4))));
    return rows;
}

std::vector<FundRow> FundsRunningReport::researchProjects(int year, int month) const {
    const MonthRange m = monthRange(year, month);
    const QString sql =
        QStringLiteral("SELECT KT课题信息.课题编号, KT课题信息.课题名称, KT课题信息.经费, B.金额, D.金额, H.金额"
                       " FROM KT课题信息 LEFT JOIN (") +
        reimbursedPerFund() + QStringLiteral(") B ON KT课题信息.课题编号 = B.编号 LEFT JOIN (") +
        receivedPerFund(QStringLiteral("KT课题到款记录"), QStringLiteral("课题编号"), QStringLiteral("到款日期"),
                        QStringLiteral("到款金额")) +
        QStringLiteral(") D ON KT课题信息.课题编号 = D.编号 LEFT JOIN (") +
        receivedPerFund(QStringLiteral("KT课题划拨记录"), QStringLiteral("课题编号"), QStringLiteral("划拨日期"),
                        QStringLiteral("划拨金额")) +
        QStringLiteral(") H ON KT课题信息.课题编号 = H.编号"
                       " WHERE KT课题信息.开始时间 < ? AND KT课题信息.锁定日期 IS NOT NULL"
                       " AND (KT课题信息.终止日期 IS NULL OR KT课题信息.终止日期 >= ?)"
                       " ORDER BY KT课题信息.课题编号");
    QSqlQuery q = db_.exec(sql, {QStringLiteral("课题经费"), m.next, m.next, m.next, m.next, m.start});
    std::vector<FundRow> rows;
    while (q.next())
        rows.push_back(fundRow(q, db::moneyFromUnits(q.value(4)) + db::moneyFromUnits(q.value(5))));
    return rows;
}

}  // namespace plan
