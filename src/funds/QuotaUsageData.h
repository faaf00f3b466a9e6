#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// What the quota usage report reads: the started quota plans, and for one
// plan each employee's allowance against what his quota reimbursements on the
// plan's subject used, by the one counting rule of the ledger (forms the
// cashier returned left out), with the counted lines behind it.
namespace funds {

struct StartedQuotaPlan {
    QString number;
    QString name;
    QString text() const { return number + QLatin1Char(' ') + name; }
};
// Started plans that have not ended before the month of `today`, by number.
std::vector<StartedQuotaPlan> loadStartedQuotaPlans(const db::Db &db, const QDate &today);

struct QuotaUsageRow {
    QString employeeId;
    QString name;
    Money allowance;
    std::optional<Money> used;  // none when no line counts
    Money balance() const { return allowance - used.value_or(Money()); }
};
// One row per allowance of the plan, in the order they were stored; none
// when the plan's subject is not in 财务科目.
std::vector<QuotaUsageRow> loadQuotaUsage(const db::Db &db, const QString &planNumber);

struct QuotaUsageLine {
    QDate date;         // 报销日期
    QString reimburser; // 报销人姓名
    QString summary;    // 摘要
    Money amount;
};
// The counted quota lines of one employee under the plan, on every subject
// and with the forms the cashier returned.
std::vector<QuotaUsageLine> loadQuotaUsageLines(const db::Db &db, const QString &planNumber,
                                                const QString &employeeId);

}  // namespace funds
