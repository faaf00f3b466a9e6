#pragma once
#include "ledger/CountingRule.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Money.h"

#include <QDate>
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

// The two readers below take whole months from the totals the database
// keeps per fund, subject and month (经费使用月计) and per fund and year
// (经费使用年计), kept by triggers on the forms and lines, not from the
// lines: they stay as fast at five million lines as at five thousand. Months are bound as "YYYYMM" (monthKey). The
// totals hold the base rule and the cashier-returned part of it; voided
// forms never count there, a form being voided only while unsubmitted.
QString monthKey(const QDate &firstOfMonth);

// Reimbursed per fund of one kind, by the rule, on forms dated before the
// month :until_month (all years). Columns 编号, 金额. Binds :kind, :until_month.
QString usedPerFund(const CountingRule &rule);

// Reimbursed per fund category and subject on forms of kind :kind dated from
// the month :year_start_month to before the month :month_end_month, split
// into 此前 (before the month :month_start_month) and 本月. Columns 类别, 科目,
// 此前, 本月.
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
