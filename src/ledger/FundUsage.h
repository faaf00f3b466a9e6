#pragma once
#include "ledger/CountingRule.h"
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// What reimbursements used of a research project, special fund or managed
// fund, per subject of its plan, and the lines behind one subject: the
// figures of the fund usage reports. Every line counts by the base counting
// rule (forms the cashier returned count too).
namespace ledger {

// One plan row of a fund with the used sum of its subject; a subject on
// which no line counts has no sum. Lines on subjects outside the plan
// appear in no row.
struct SubjectUsage {
    QString code;
    QString name;  // 财务科目.科目名称
    Money plan;
    std::optional<Money> used;
};

// A counted line.
struct CountedLine {
    QDate date;          // 报销单表.报销日期
    QString reimburser;  // 报销单表.报销人姓名
    QString summary;     // 报销单明细.摘要
    Money amount;
};

// The plan rows of the fund (FundKind::Research, Special or Managed) whose
// subject is a finance subject, in the order they were stored. The sums are
// grouped by the database and joined to the plan there.
std::vector<SubjectUsage> planUsage(const db::Db &db, FundKind kind, const QString &fund);

// The counted lines of the fund on one subject, in the order they were stored.
std::vector<CountedLine> countedLines(const db::Db &db, FundKind kind, const QString &fund, const QString &subject);

}  // namespace ledger
