// The totals the database keeps of the forms' lines (经费使用月计 and
// 经费使用年计), checked against the same grouping of the counted lines
// themselves: after any write, import or upgrade they must agree.
#pragma once
#include "ledger/CountingRule.h"
#include "ledger/Sums.h"
#include "platform/db/Db.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Money.h"

#include <QSqlRecord>
#include <gtest/gtest.h>
#include <map>

namespace keptcheck {

using Totals = std::map<QString, int64_t>;  // key -> ten-thousandths, zeros left out

// The amounts of a statement's rows by the values of its key columns.
inline Totals read(const db::Db &d, const QString &sql, const db::NamedValues &values, const QStringList &keys,
                   const QStringList &amounts) {
    Totals out;
    for (const QSqlRecord &r : d.rowsNamed(sql, values))
        for (const QString &a : amounts) {
            QStringList key;
            for (const QString &k : keys)
                key << r.value(k).toString();
            const int64_t v = db::moneyFromUnits(r.value(a)).units();
            if (v != 0)
                out[key.join(QStringLiteral("/")) + QStringLiteral(":") + a] += v;
        }
    return out;
}

// The kept tables row by row against the same grouping of the counted
// lines: per fund, subject and month, and per fund and year.
inline void expectKeptTablesAgreeWithLines(const db::Db &d, const char *step) {
    const auto u = [](const char *s) { return QString::fromUtf8(s); };
    const db::Dialect &dialect = d.dialect();
    const QString lines = u(" FROM 报销单表 INNER JOIN 报销单明细 ON 报销单表.报销单ID = 报销单明细.报销单ID"
                            " WHERE 报销单表.报销单类别 IS NOT NULL AND 报销单表.报销日期 IS NOT NULL") +
                          ledger::countedCondition();
    const QString returned = ledger::sumOfUnitsWhere(u("报销单表.出纳退回日期 IS NOT NULL"), u("报销单明细.金额"));
    const struct {
        const char *table;
        QStringList keys;
        QString period;
    } kept[] = {
        {"经费使用月计", {u("类别"), u("经费"), u("科目"), u("时段")}, dialect.yearMonthText(u("报销单表.报销日期"))},
        {"经费使用年计", {u("类别"), u("经费"), u("时段")}, dialect.yearText(u("报销单表.报销日期"))},
    };
    for (const auto &k : kept) {
        const bool bySubject = k.keys.size() == 4;
        const QString subject = bySubject ? u("科目代号 AS 科目, ") : QString();
        const QString period = bySubject ? u("月份") : u("年份");
        const QString lineSubject = bySubject ? u("COALESCE(报销单明细.科目代号, '') AS 科目, ") : QString();
        EXPECT_EQ(read(d, u("SELECT 报销单类别 AS 类别, 经费类别 AS 经费, ") + subject + period +
                              u(" AS 时段, 计入金额, 出纳退回金额 FROM ") + u(k.table),
                       {}, k.keys, {u("计入金额"), u("出纳退回金额")}),
                  read(d, u("SELECT 报销单表.报销单类别 AS 类别, COALESCE(报销单表.经费类别, '') AS 经费, ") +
                              lineSubject + k.period + u(" AS 时段, ") + ledger::sumOfUnits(u("报销单明细.金额")) +
                              u(" AS 计入金额, ") + returned + u(" AS 出纳退回金额") + lines +
                              u(" GROUP BY 报销单表.报销单类别, COALESCE(报销单表.经费类别, ''), ") +
                              (bySubject ? u("COALESCE(报销单明细.科目代号, ''), ") : QString()) + k.period,
                       {}, k.keys, {u("计入金额"), u("出纳退回金额")}))
            << step << ", " << k.table;
    }
}

}  // namespace keptcheck
