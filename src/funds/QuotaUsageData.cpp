/*
 * Reads what the quota usage report shows: first the plans to choose from, then one plan's
 * allowances with the amount used, then the single lines of one employee. The number of a plan
 * from the first query is the key for the other two. Nothing is kept between calls, and a database
 * error goes up to the caller.
 */
#include "funds/QuotaUsageData.h"

#include "ledger/CountingRule.h"
#include "ledger/Sums.h"
#include "platform/util/Dates.h"

#include <QSqlQuery>

namespace funds {

std::vector<StartedQuotaPlan> loadStartedQuotaPlans(const db::Db &db, const QDate &today) {
    // Both sides are compared as year and month, so a plan ending 3 May is still listed on 31 May
    // ("202405" >= "202405") and drops out in June. A plan without an end date stays listed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT 编号, 名称 FROM 额度计划 WHERE 拨付日期 IS NOT NULL "
                                         "AND (终止日期 IS NULL OR %1 >= ?) ORDER BY 编号")
                              .arg(db.dialect().yearMonthText(QStringLiteral("终止日期"))),
                          {today.toString(QStringLiteral("yyyyMM"))});
    std::vector<StartedQuotaPlan> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::vector<QuotaUsageRow> loadQuotaUsage(const db::Db &db, const QString &planNumber) {
    // The LEFT JOIN keeps an employee who has used nothing; an inner join would drop his allowance
    // from the report. :kind occurs only inside the usedPerSubject text, yet must be bound with
    // the rest.
    const QString sql =
        QStringLiteral("SELECT d.工号, d.姓名, d.额度, u.金额 FROM 额度计划 e "
                       "INNER JOIN 财务科目 s ON s.科目代号 = e.经费科目 "
                       "INNER JOIN 额度计划详细 d ON d.编号 = e.编号 "
                       "LEFT JOIN (") +
        ledger::usedPerSubject(ledger::kWithoutCashierReturned, true) +
        QStringLiteral(") u ON u.报销人 = d.工号 AND u.科目 = e.经费科目 WHERE d.编号 = :fund ORDER BY d.ID");
    QSqlQuery q = db.execNamed(sql, {{QStringLiteral("kind"), ledger::kindWord(ledger::FundKind::Quota)},
                                     {QStringLiteral("fund"), planNumber}});
    std::vector<QuotaUsageRow> out;
    while (q.next()) {
        QuotaUsageRow r{q.value(0).toString(), q.value(1).toString(), Money::fromVariant(q.value(2)), std::nullopt};
        if (!q.value(3).isNull())
            r.used = db::moneyFromUnits(q.value(3));
        out.push_back(r);
    }
    return out;
}

std::vector<QuotaUsageLine> loadQuotaUsageLines(const db::Db &db, const QString &planNumber,
                                                const QString &employeeId) {
    // countedCondition is appended to a finished WHERE clause, so its text has to bring its own
    // AND.
    const QString sql = QStringLiteral("SELECT f.报销日期, f.报销人姓名, m.摘要, m.金额 FROM 报销单表 f "
                                       "INNER JOIN 报销单明细 m ON m.报销单ID = f.报销单ID "
                                       "WHERE f.报销单类别 = :kind AND f.经费类别 = :fund AND f.报销人 = :employee") +
                        ledger::countedCondition({}, QStringLiteral("f")) + QStringLiteral(" ORDER BY m.ID");
    QSqlQuery q = db.execNamed(sql, {{QStringLiteral("kind"), ledger::kindWord(ledger::FundKind::Quota)},
                                     {QStringLiteral("fund"), planNumber},
                                     {QStringLiteral("employee"), employeeId}});
    std::vector<QuotaUsageLine> out;
    while (q.next())
        out.push_back({dates::dateFromDb(q.value(0)), q.value(1).toString(), q.value(2).toString(),
                       Money::fromVariant(q.value(3))});
    return out;
}

}  // namespace funds
