/*
 * Reads what reimbursements used of one fund, either summed per subject of its plan or line by
 * line for one subject. Both queries apply the base counting rule, planUsage through
 * usedPerSubject and countedLines through countedCondition, so the lines of a subject add up to
 * its sum. Kind, fund and subject are bound by name.
 */
#include "ledger/FundUsage.h"

#include "ledger/Sums.h"
#include "platform/util/Dates.h"

#include <QSqlQuery>
#include <stdexcept>

namespace ledger {

namespace {

struct PlanTable {
    QString table;
    QString key;
};

PlanTable planTableOf(FundKind kind) {
    switch (kind) {
    case FundKind::Research:
        return {QStringLiteral("KT课题经费计划"), QStringLiteral("课题编号")};
    case FundKind::Special:
        return {QStringLiteral("ZX专项经费计划"), QStringLiteral("专项编号")};
    case FundKind::Managed:
        return {QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号")};
    // School and Quota funds end here, so planUsage throws for them before it runs a query.
    default:
        throw std::invalid_argument("no subject plan for this fund kind");
    }
}

}  // namespace

std::vector<SubjectUsage> planUsage(const db::Db &db, FundKind kind, const QString &fund) {
    const PlanTable p = planTableOf(kind);
    // The LEFT JOIN keeps a plan row on whose subject nothing counts, with NULL as its sum. The
    // arg call with three values fills the markers in one pass, so the pasted sub-query is not
    // searched for markers again.
    QSqlQuery q = db.execNamed(
        QStringLiteral("SELECT p.经费代号, s.科目名称, p.经费, u.金额 FROM %1 p"
                       " INNER JOIN 财务科目 s ON s.科目代号 = p.经费代号"
                       " LEFT JOIN (%3) u ON u.科目 = p.经费代号"
                       " WHERE p.%2 = :fund ORDER BY p.ID")
            .arg(p.table, p.key, usedPerSubject(CountingRule{})),
        {{QStringLiteral("kind"), kindWord(kind)}, {QStringLiteral("fund"), fund}});
    std::vector<SubjectUsage> rows;
    while (q.next()) {
        SubjectUsage r;
        r.code = q.value(0).toString();
        r.name = q.value(1).toString();
        r.plan = Money::fromVariant(q.value(2));
        // NULL leaves `used` empty, which keeps a subject without counted lines apart from one
        // whose lines add up to 0.
        if (!q.value(3).isNull())
            r.used = db::moneyFromUnits(q.value(3));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<CountedLine> countedLines(const db::Db &db, FundKind kind, const QString &fund, const QString &subject) {
    QSqlQuery q = db.execNamed(
        QStringLiteral("SELECT 报销单表.报销日期, 报销单表.报销人姓名, 报销单明细.摘要, 报销单明细.金额"
                       " FROM 报销单表 INNER JOIN 报销单明细 ON 报销单明细.报销单ID = 报销单表.报销单ID"
                       " WHERE 报销单表.报销单类别 = :kind AND 报销单表.经费类别 = :fund"
                       " AND 报销单明细.科目代号 = :subject") +
            countedCondition() + QStringLiteral(" ORDER BY 报销单明细.ID"),
        {{QStringLiteral("kind"), kindWord(kind)}, {QStringLiteral("fund"), fund}, {QStringLiteral("subject"), subject}});
    std::vector<CountedLine> lines;
    while (q.next()) {
        CountedLine l;
        l.date = dates::dateFromDb(q.value(0));
        l.reimburser = q.value(1).toString();
        l.summary = q.value(2).toString();
        l.amount = Money::fromVariant(q.value(3));
        lines.push_back(std::move(l));
    }
    return lines;
}

}  // namespace ledger
