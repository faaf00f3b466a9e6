/*
 * Writes the rules for which reimbursement lines count as SQL text that a caller appends to its
 * WHERE clause. Table names cannot be bound as parameters, so they are pasted into the text, and a
 * builder that takes one first has db::isPlainName check it and throws if it fails.
 */
#include "ledger/CountingRule.h"

#include "platform/db/ExactSum.h"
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
    // The optional parts are joined before this one arg call, which fills every %1 at once.
    return sql.arg(form);
}

QString executionCondition(const ExecutionRule &rule, const QString &form, const QString &line) {
    if (!db::isPlainName(form) || !db::isPlainName(line))
        throw std::invalid_argument("execution rule: not a table name");
    // A NULL 报销类型 fails both <> tests in SQL, so such a line does not count. 报销单类型 needs its
    // COALESCE below because there NULL has to pass.
    QString sql = QStringLiteral(
        " AND ((%1.审批通过 = 1 AND %1.审批日期 IS NOT NULL) OR (%1.审批通过 = 0 AND %1.审批日期 IS NULL))"
        " AND %1.作废日期 IS NULL AND %1.出纳退回 = 0"
        " AND %2.报销类型 <> '向公司借款' AND %2.报销类型 <> '非预算'");
    // A form typed here carries no 报销单类型; it is no apportionment form.
    if (rule.leaveOutApportionment)
        sql += QStringLiteral(" AND COALESCE(%1.报销单类型, '') <> '分摊'");
    if (rule.paidOnly)
        sql += QStringLiteral(" AND %1.财务支付确认日期 IS NOT NULL");
    return sql.arg(form, line);
}

QString signedLineUnits(const QString &line) {
    if (!db::isPlainName(line))
        throw std::invalid_argument("execution rule: not a table name");
    const QString units = db::unitsOf(line + QStringLiteral(".金额"));
    // A line of 12.5 gives 125000, or -125000 under 冲成本; a NULL type takes the ELSE branch and
    // stays positive.
    return QStringLiteral("CASE WHEN %1.报销类型 = '冲成本' THEN -%2 ELSE %2 END").arg(line, units);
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
