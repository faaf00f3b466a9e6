/*
 * Builds a department plan's lines and lays beside them what was booked against their subjects,
 * month by month. planLineFigures checks the viewer's right, reads the lines in one statement,
 * then runs one grouped statement per kind of booking. collect turns the rows of those statements
 * into a hash from subject code to twelve monthly sums, and a last pass joins the hashes to the
 * lines in memory. The join rests on the subject code alone, so the statements need not know the
 * lines.
 */
#include "budget/PlanLineFigures.h"

#include "budget/BudgetReportData.h"
#include "platform/db/ExactSum.h"

#include <QHash>
#include <algorithm>

namespace budget {

namespace {

// The words serve twice: as column names of 预算详细 in plannedMonths and as the texts monthOfWord
// matches. Their order is the month number, so a word must not be moved or respelled for one use
// alone.
const QStringList kMonthWords = {QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                                 QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                                 QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                                 QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};

// The columns come out January first, which planLineFigures relies on when it reads them by
// position.
QString plannedMonths() {
    QStringList cols;
    for (const QString &w : kMonthWords)
        cols << QStringLiteral("a.") + w;
    return cols.join(QStringLiteral(", "));
}

// A sum per subject and month, as the kind statements return them.
using SumsBySubject = QHash<QString, MonthAmounts>;

// Reads rows of (subject, month 1..12, units) into sums by subject.
SumsBySubject collect(const db::Db &db, const QString &sql, const db::NamedValues &values, bool monthIsWord) {
    SumsBySubject sums;
    db::SharedTexts shared;  // a subject and a month come once for each month and subject
    db.eachRowNamed(sql, values, [&](const db::Db::Row &r) {
        // A booking without a subject can belong to no plan line.
        if (r.isNull(0))
            return;
        const QString monthText = r.sharedText(1, shared);
        // A dated booking carries its month in the last two characters, so a text ending in 04
        // gives 4. Adjustments carry a month word instead.
        const int month = monthIsWord ? monthOfWord(monthText) : QStringView(monthText).right(2).toInt();
        // An unknown word and a text that is no number both give 0. Such rows are dropped here,
        // since month - 1 would otherwise index outside the array.
        if (month < 1 || month > 12)
            return;
        // Adds rather than assigns, because two groups can meet in one month: trimmed() in
        // monthOfWord also strips tabs and line breaks, which a plain SQL TRIM leaves in place.
        sums[r.sharedText(0, shared)][month - 1] += db::moneyFromUnits(r.value(2));
    });
    return sums;
}

// The year is a half-open range: for 2024 it runs from 2024-01-01 up to but not including
// 2025-01-01, so a booking late on 31 December still counts.
db::NamedValues yearOf(const PlanLineQuery &query) {
    return {{QStringLiteral("dept"), query.dept},
            {QStringLiteral("year_start"), QDate(query.year, 1, 1)},
            {QStringLiteral("next_year_start"), QDate(query.year + 1, 1, 1)}};
}

// Sums the change and not the new budget: raising 500 to 800 adds 300, and a cut comes out
// negative. The plan number alone limits the rows; no year is applied here.
SumsBySubject adjustments(const db::Db &db, const QString &plan) {
    return collect(db,
                   QStringLiteral("SELECT d.科目代码, TRIM(d.月份), SUM(%1 - %2) "
                                  "FROM 预算调整审批单 h INNER JOIN 预算调整详细 d ON h.ID = d.预算调整ID "
                                  "WHERE h.是否通过 = 1 AND h.预算计划编号 = :plan "
                                  "GROUP BY d.科目代码, TRIM(d.月份)")
                       .arg(db::unitsOf(QStringLiteral("d.拟调整预算额")), db::unitsOf(QStringLiteral("d.原预算金额"))),
                   {{QStringLiteral("plan"), plan}}, true);
}

// The rule's condition is put directly behind :next_year_start, so a non-empty one has to begin
// with its own blank and AND.
SumsBySubject expenses(const db::Db &db, const PlanLineQuery &query) {
    const QString month = db.dialect().yearMonthText(QStringLiteral("f.报批日期"));
    return collect(db,
                   QStringLiteral("SELECT m.科目代号, %1, SUM(%2) "
                                  "FROM 报销单表 f INNER JOIN 报销单明细 m ON m.报销单ID = f.报销单ID "
                                  "WHERE f.部门代号 = :dept AND f.报批日期 >= :year_start AND f.报批日期 < :next_year_start"
                                  "%3 GROUP BY m.科目代号, %1")
                       .arg(month, ledger::signedLineUnits(QStringLiteral("m")),
                            ledger::executionCondition(query.rule, QStringLiteral("f"), QStringLiteral("m"))),
                   yearOf(query), false);
}

// The month is that of the voucher's own date; the submission and approval dates merely decide
// whether the voucher counts. A voucher with an approval date but without 审批同意 = 1 stays out.
SumsBySubject income(const db::Db &db, const PlanLineQuery &query) {
    const QString month = db.dialect().yearMonthText(QStringLiteral("v.凭证日期"));
    return collect(db,
                   QStringLiteral("SELECT m.科目代号, %1, SUM(%2) "
                                  "FROM 收入凭证 v INNER JOIN 收入凭证明细 m ON m.凭证ID = v.ID "
                                  "WHERE v.收款部门编号 = :dept AND v.凭证日期 >= :year_start AND v.凭证日期 < :next_year_start "
                                  "AND v.交审日期 IS NOT NULL AND v.作废日期 IS NULL "
                                  "AND (v.审批日期 IS NULL OR v.审批同意 = 1) "
                                  "GROUP BY m.科目代号, %1")
                       .arg(month, db::unitsOf(QStringLiteral("m.贷方金额"))),
                   yearOf(query), false);
}

// A department's own charges to the budget (预算 = 1) in a table of the
// departments' costs (人事费用, KC领用单), by subject and the month of their
// date. The names are this file's own, never a user's text.
struct ChargeTable {
    const char *table, *subject, *dept, *date;
};
const ChargeTable kPersonnel{"人事费用", "预算科目", "预算部门", "日期"};
const ChargeTable kMaterial{"KC领用单", "科目代号", "部门编号", "提交日期"};

// Table and column names cannot be bound as values, so they are placed into the text, while
// department and dates stay bound. A further charge table must also have the columns 金额 and 预算,
// which are fixed in the statement.
SumsBySubject budgetCharges(const db::Db &db, const PlanLineQuery &query, const ChargeTable &t) {
    const QString table = QString::fromUtf8(t.table), subject = QString::fromUtf8(t.subject),
                  dept = QString::fromUtf8(t.dept), date = QString::fromUtf8(t.date);
    const QString month = db.dialect().yearMonthText(date);
    return collect(db,
                   QStringLiteral("SELECT %1, %2, SUM(%3) FROM %4 "
                                  "WHERE %5 = :dept AND %6 >= :year_start AND %6 < :next_year_start AND 预算 = 1 "
                                  "GROUP BY %1, %2")
                       .arg(subject, month, db::unitsOf(QStringLiteral("金额")), table, dept, date),
                   yearOf(query), false);
}

}  // namespace

// indexOf gives -1 for a text not in the list, which becomes 0; 四月 is at index 3 and becomes 4.
int monthOfWord(const QString &word) { return int(kMonthWords.indexOf(word.trimmed())) + 1; }

std::vector<PlanLineFigures> planLineFigures(const db::Db &db, const PlanLineQuery &query) {
    if (!mayViewDepartment(db, query.viewerDept, query.dept))
        return {};
    // The name comes from the plan's own system only, the first row by 序
    // where it lists the subject twice: joining every system's rows would
    // give a line once per name and shift every later line's number.
    const QString sql =
        QStringLiteral("SELECT a.ID, a.序, a.科目代码, "
                       "(SELECT b.科目名称 FROM 预算体系明细表 b WHERE b.体系ID = s.ID AND b.明细科目代号 = a.科目代码 "
                       "ORDER BY b.序, b.ID LIMIT 1), "
                       "a.数据来源, a.公式, a.数据代号, a.提取比例, %1 "
                       "FROM 预算详细 a INNER JOIN 预算计划 p ON a.计划编号 = p.计划编号 "
                       "INNER JOIN 预算体系索引 s ON p.预算体系编号 = s.体系编号 "
                       "WHERE a.计划编号 = :plan AND p.部门代号 = :dept AND p.年度 = :year "
                       "ORDER BY CASE WHEN a.序 IS NULL THEN 1 ELSE 0 END, a.序, a.ID")
            .arg(plannedMonths());
    std::vector<PlanLineFigures> lines;
    db::SharedTexts shared;  // the lines' few kinds of source
    db.eachRowNamed(sql,
                    {{QStringLiteral("plan"), query.plan},
                     {QStringLiteral("dept"), query.dept},
                     {QStringLiteral("year"), query.year}},
                    [&lines, &shared](const db::Db::Row &r) {
                        // Reserves once, at the first row. A negative count is raised to 0, as it
                        // would turn into an enormous size_t.
                        if (lines.empty())
                            lines.reserve(size_t(std::max(r.count(), 0)));
                        PlanLineFigures &l = lines.emplace_back();
                        l.id = r.value(0).toLongLong();
                        l.seq = r.value(1).toInt();
                        l.subjectIsNull = r.isNull(2);
                        l.subject = r.text(2);
                        l.subjectName = r.text(3);
                        l.source = r.sharedText(4, shared);
                        l.formula = r.text(5);
                        l.extraction = r.text(6);
                        l.extractionShare = r.money(7);
                        // The eight columns before the months take positions 0 to 7, so January is
                        // at 8 and December at 19. A column added to the SELECT ahead of them
                        // shifts this start.
                        for (int m = 0; m < 12; ++m)
                            l.planned[m] = r.money(8 + m);
                    });
    // Without lines the five booking statements would have nothing to attach to.
    if (lines.empty())
        return lines;
    const SumsBySubject adj = adjustments(db, query.plan);
    const SumsBySubject spent = expenses(db, query);
    const SumsBySubject received = income(db, query);
    const SumsBySubject staff = budgetCharges(db, query, kPersonnel);
    const SumsBySubject issued = budgetCharges(db, query, kMaterial);
    for (PlanLineFigures &l : lines) {
        // A line without a subject keeps its zero figures instead of picking up sums booked under
        // whatever text stands for the null.
        if (l.subjectIsNull)
            continue;
        // value() gives an array of zero amounts for a subject without bookings. Two lines with
        // the same subject both receive its full sums, so adding up such lines counts the bookings
        // twice.
        l.adjusted = adj.value(l.subject);
        l.spent = spent.value(l.subject);
        l.income = received.value(l.subject);
        l.personnel = staff.value(l.subject);
        l.material = issued.value(l.subject);
    }
    return lines;
}

}  // namespace budget
