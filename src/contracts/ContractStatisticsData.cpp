#include "contracts/ContractStatisticsData.h"

#include "contracts/ContractRegisterData.h"

#include "platform/db/ExactSum.h"
#include "platform/util/Dates.h"


namespace contracts {

namespace {

QString shown(const std::optional<Money> &m) { return m ? m->toPlain() : QString(); }

}  // namespace

QStringList StatisticsRow::cells() const {
    return {number,           name,         typeName,  state, dates::show(effective), dates::show(end), shown(amount),
            shown(settled),   dates::show(planDate), shown(planAmount), shown(balance)};
}

bool mayListAnyContractDepartment(const db::Db &db, const QString &userId, const QString &departmentCode,
                                  const QString &postCode) {
    return reg::holdsCompanyRight(db, userId, departmentCode, postCode);
}

std::vector<StatisticsRow> contractPlanStatistics(const db::Db &db, PlanSide side, const QString &departmentCode,
                                                  const QDate &from, const QDate &to) {
    const PlanTable &t = planTable(side);
    // What was received or paid is summed once per contract, over every
    // instalment of it whatever its date, for the department's contracts of
    // the side alone (never over the whole table).
    const QString sql =
        QStringLiteral(
            "SELECT c.合同编号, c.合同名称, k.合同类型, c.合同状态, c.合同生效日期, c.合同终止日期, c.合同金额, b.settled,"
            " p.%2, p.%3, p.余额"
            " FROM 合同信息 c"
            " INNER JOIN 合同类型 k ON c.合同类型 = k.合同类型编号"
            " INNER JOIN %1 p ON p.合同编号 = c.合同编号"
            " LEFT JOIN (SELECT q.合同编号, SUM(%5) AS settled"
            "   FROM %4 r INNER JOIN %1 q ON r.%6 = q.ID"
            "   INNER JOIN 合同信息 c2 ON c2.合同编号 = q.合同编号"
            "   INNER JOIN 合同类型 k2 ON c2.合同类型 = k2.合同类型编号"
            "   WHERE c2.对应部门 = :department AND k2.合同类别 = :category"
            "   GROUP BY q.合同编号) b ON b.合同编号 = c.合同编号"
            " WHERE k.合同类别 = :category AND c.对应部门 = :department"
            " AND p.%2 >= :from AND p.%2 < :day_after_to"
            " ORDER BY c.合同编号, p.%2, p.ID")
            .arg(t.table, t.date, t.amount, t.records, db::unitsOf(QStringLiteral("r.") + t.recordAmount), t.recordPlanId);
    // Read through the statement prepared once on the connection: a query
    // of its own was prepared, run and released again at every 统计 (three
    // round trips, and the server planned the statement from its text each
    // time), which cost more than reading its few hundred rows.
    std::vector<StatisticsRow> out;
    db::SharedTexts kinds;  // the few types and states
    db.eachRowNamed(sql,
                    {{QStringLiteral("category"),
                      side == PlanSide::Receipt ? QStringLiteral("收款合同") : QStringLiteral("付款合同")},
                     {QStringLiteral("department"), departmentCode},
                     {QStringLiteral("from"), from},
                     {QStringLiteral("day_after_to"), to.addDays(1)}},
                    [&out, &kinds](const db::Db::Row &q) {
                        const auto amountAt = [&q](int c) {
                            return q.isNull(c) ? std::nullopt : std::optional<Money>(q.money(c));
                        };
                        StatisticsRow &r = out.emplace_back();
                        r.number = q.text(0);
                        r.name = q.text(1);
                        r.typeName = q.sharedText(2, kinds);
                        r.state = q.sharedText(3, kinds);
                        r.effective = q.date(4);
                        r.end = q.date(5);
                        r.amount = amountAt(6);
                        if (!q.isNull(7))
                            r.settled = db::moneyFromUnits(q.value(7));
                        r.planDate = q.date(8);
                        r.planAmount = amountAt(9);
                        r.balance = amountAt(10);
                    });
    return out;
}

}  // namespace contracts
