#pragma once
#include "ledger/CountingRule.h"
#include "platform/db/Dialect.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Money.h"

#include <QString>
#include <QVariant>

// The shared read-only sums of money used and received: sub-queries that a
// report joins as derived tables, each grouped by the database so that no
// line travels to the workstation for a sum. Values are bound by name
// (db::Db::execNamed); each builder says which names it uses, and a report
// that joins several binds each name once.
//
// Amounts are summed as whole ten-thousandths (BIGINT), exact on both
// databases; read them back with db::moneyFromUnits().
namespace ledger {

// SUM of an amount column as whole ten-thousandths.
QString sumOfUnits(const QString &column);
// The same, of the rows where `condition` holds (0 for the others).
QString sumOfUnitsWhere(const QString &condition, const QString &column);

// Reimbursed per fund of one kind, by the rule, on forms dated before
// :until (all years). Columns 编号, 金额. Binds :kind, :until. On SQLite the
// forms are read in the order of their 报销单ID (its planner would take an
// index in fund order), so that their lines, stored together in that order,
// are read in turn instead of one random page a form; PostgreSQL joins them
// by hashing.
QString usedPerFund(const CountingRule &rule, const db::Dialect &dialect);

// Reimbursed per fund category and subject on forms of kind :kind dated from
// :year_start to before :month_end, split into 此前 (before :month_start)
// and 本月. Columns 类别, 科目, 此前, 本月.
QString usedPerCategoryAndSubject(const CountingRule &rule);

// Reimbursed per subject of one fund (:kind, :fund), all dates. Columns 科目,
// 金额; with `perReimburser` also 报销人, grouped by it.
QString usedPerSubject(const CountingRule &rule, bool perReimburser = false);

// Reimbursed per subject of one fund (:kind, :fund) on the subjects of the
// form :form, that form itself left out: what a form under approval is
// weighed against. With `withinDates` only forms dated from :from to before
// :to count. Columns 科目, 金额.
QString usedPerSubjectBesidesForm(const CountingRule &rule, bool withinDates);

// Received by special funds (ZX专项到款记录) and research projects
// (KT课题到款记录) dated before :until. Columns 编号, 金额.
QString receivedPerSpecialFund();
QString receivedPerProject();

// School funds allocated to research projects (KT课题划拨记录) dated before
// :until, per project. Columns 编号, 金额.
QString allocatedPerProject();

// Allocations per fund category and subject of the school funds dated from
// :year_start to before :month_end, split at :month_start. Columns 类别,
// 科目, 此前, 本月.
QString allocatedPerCategoryAndSubject();

// Quota plans of the year :year (four-digit text) started (拨付日期 set)
// before :month_end, per fund category and subject, split at :month_start:
// a plan counts in full in the month it was started, also when that was
// before the year began. Columns 类别, 科目, 此前, 本月.
QString quotaPlansPerCategoryAndSubject();

}  // namespace ledger
