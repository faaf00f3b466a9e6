#include "ledger/CountingRule.h"

#include "platform/db/SqlNames.h"

#include <stdexcept>

namespace ledger {

QString countedCondition(const CountingRule &rule, const QString &form) {
    if (!db::isPlainName(form))
        throw std::invalid_argument("counting rule: not a table name");
    QString sql = QStringLiteral(" AND %1.报批日期 IS NOT NULL AND (%1.审批日期 IS NULL OR %1.审批通过 = 1)");
    if (rule.leaveOutCashierReturned)
        sql += QStringLiteral(" AND %1.出纳退回日期 IS NULL");
    if (rule.leaveOutVoided)
        sql += QStringLiteral(" AND %1.作废日期 IS NULL");
    return sql.arg(form);
}

QString kindWord(FundKind kind) {
    switch (kind) {
    case FundKind::School: return QStringLiteral("办学经费");
    case FundKind::Special: return QStringLiteral("专项经费");
    case FundKind::Research: return QStringLiteral("课题经费");
    case FundKind::Managed: return QStringLiteral("代管经费");
    case FundKind::Quota: return QStringLiteral("额度报销");
    }
    return QString();
}

}  // namespace ledger
