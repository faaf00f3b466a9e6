/*
 * Works out how much money is left on each budget subject of a reimbursement form and whether that
 * covers the form. Each kind of fund has its own query, whose rows give a subject followed by
 * amounts; one shared routine adds or subtracts them by a list of signs and matches them to the
 * subjects of the form. The first review tests the year or the running period of the fund, then
 * asks for the balances and passes when all subjects are covered. Forms of other kinds get no
 * balance.
 */
#include "reimbursement/BalanceChecks.h"

#include "ledger/CountingRule.h"
#include "ledger/Sums.h"
#include "plan/AnnualPlanData.h"
#include "reimbursement/ApprovalData.h"
#include "platform/util/Dates.h"

#include <QHash>

namespace reimbursement {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QString kSchool = ledger::kindWord(ledger::FundKind::School);
const QString kSpecial = ledger::kindWord(ledger::FundKind::Special);
const QString kResearch = ledger::kindWord(ledger::FundKind::Research);

// Other forms' use counts by the shared rule, without the forms the cashier
// returned.
constexpr ledger::CountingRule kRule = ledger::kWithoutCashierReturned;

// The subjects of the form under check.
const QString kFormSubjects = QStringLiteral("(SELECT 科目代号 FROM 报销单明细 WHERE 报销单ID = :form)");

// The sums come back as whole units of a ten-thousandth, which fill() turns into Money.
QString sum(const char *column) { return ledger::sumOfUnits(u(column)); }

// The form's subjects in the order of their first line, each with the sum of
// its lines.
std::vector<SubjectBalance> formSubjects(const db::Db &db, qint64 formId) {
    std::vector<SubjectBalance> out;
    // Maps a subject code to its index in the result; an index stays valid when the vector grows,
    // where a pointer would not. Lines A 100, B 50, A 20 give A 120 and B 50, in that order.
    QHash<QString, size_t> at;
    for (const FormLine &l : readFormLines(db, formId)) {
        if (auto it = at.constFind(l.subjectCode); it != at.constEnd()) {
            out[*it].formAmount += l.amount;
            continue;
        }
        SubjectBalance s;
        s.code = l.subjectCode;
        s.knownSubject = l.subjectKnown;
        s.text = l.subjectText(kSubjectNotFound);
        s.formAmount = l.amount;
        at.insert(l.subjectCode, out.size());
        out.push_back(std::move(s));
    }
    return out;
}

// Runs a balance query whose rows are: subject, then amounts in
// ten-thousandths, each added (+1) or taken away (-1) as `signs` says.
FundBalances fill(const db::Db &db, const FormHeader &form, const QString &sql, const db::NamedValues &binds,
                  const std::vector<int> &signs) {
    FundBalances out;
    out.subjects = formSubjects(db, form.id);
    // A form without lines ends here with its own issue, before the balance query is run.
    if (out.subjects.empty()) {
        out.issue = BalanceIssue::NoLines;
        return out;
    }
    QHash<QString, Money> balance;
    for (const QSqlRecord &r : db.rowsNamed(sql, binds)) {
        Money b;
        // Sign i belongs to column i + 1, since column 0 is the subject. The list must therefore
        // follow the order of the SELECT: with +1, +1, -1 the amounts 100, 20 and 30 give 90.
        for (size_t i = 0; i < signs.size(); ++i) {
            const Money part = db::moneyFromUnits(r.value(int(i) + 1));
            b += signs[i] > 0 ? part : -part;
        }
        balance.insert(r.value(0).toString(), b);
    }
    // The subjects of the form lead, not the rows of the query. One without a row stays in the
    // result, with the balance it was created with.
    for (SubjectBalance &s : out.subjects)
        if (auto it = balance.constFind(s.code); it != balance.constEnd())
            s.balance = *it;
    return out;
}

bool monthWithin(const QVariant &start, const QVariant &end, const QDate &date) {
    const QDate from = dates::dateFromDb(start);
    const QDate to = dates::dateFromDb(end);
    // Counting months as year * 12 + month compares whole months, both ends included. A fund
    // starting on 20 March 2024 is open on 5 March 2024, as both give 24291. A missing or invalid
    // bound leaves that side open.
    const int month = date.year() * 12 + date.month();
    if (from.isValid() && from.year() * 12 + from.month() > month)
        return false;
    return !to.isValid() || month <= to.year() * 12 + to.month();
}

bool openOn(const db::Db &db, const char *sql, const QString &fund, const QDate &date) {
    const auto rows = db.rows(u(sql), {fund});
    // Only the first row counts, which is why the callers order by ID. An unknown fund or an
    // invalid date is not open; the row test must come first, before rows[0] is touched.
    return !rows.empty() && date.isValid() && monthWithin(rows[0].value(0), rows[0].value(1), date);
}

}  // namespace

bool FundBalances::allCovered() const {
    // Without this test a form with no subjects would pass, because all_of is true for an empty
    // range.
    if (issue != BalanceIssue::None || subjects.empty())
        return false;
    return std::all_of(subjects.begin(), subjects.end(), [](const SubjectBalance &s) { return s.covered(); });
}

QString noPlanMessage(int year) { return u("没有找到%1的办学经费计划，请核对").arg(year); }

FundBalances schoolFundBalances(const db::Db &db, const FormHeader &form, int year) {
    const QString planNumber = plan::annualPlanNumber(year);
    // A plan counts only once its review has a completion date; otherwise the result carries the
    // issue and the year, and no subjects.
    if (db.scalar(u("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NOT NULL"), {planNumber})
            .toInt() == 0) {
        FundBalances none;
        none.issue = BalanceIssue::NoStartedPlan;
        none.year = year;
        return none;
    }
    // Subjects come from the plan, and the left joins keep those with no use, transfer or quota.
    // Each side is summed per subject before joining, so several rows on one side cannot multiply
    // another's amounts. One arg call fills all places, so a percent sign inside inserted text is
    // not taken for a place.
    const QString sql =
        u("SELECT p.科目, p.结转, p.预算, u.金额, h.金额, e.金额 FROM "
          "(SELECT 经费编号 AS 科目, %1 AS 结转, %2 AS 预算 FROM 预算详细 "
          "WHERE 计划编号 = :plan AND 经费类别 = :fund AND 经费编号 IN %6 GROUP BY 经费编号) p "
          "LEFT JOIN (%3) u ON u.科目 = p.科目 "
          "LEFT JOIN (SELECT 经费编号 AS 科目, %4 AS 金额 FROM KT课题划拨记录 WHERE 经费类别 = :fund "
          "AND 划拨日期 >= :from AND 划拨日期 < :to AND 经费编号 IN %6 GROUP BY 经费编号) h ON h.科目 = p.科目 "
          "LEFT JOIN (SELECT 经费科目 AS 科目, %5 AS 金额 FROM 额度计划 WHERE 年份 = :year AND 经费类别 = :fund "
          "AND 拨付日期 IS NOT NULL AND 经费科目 IN %6 GROUP BY 经费科目) e ON e.科目 = p.科目")
            .arg(sum("上年度结转"), sum("年度预算总额"), ledger::usedPerSubjectBesidesForm(kRule, true),
                 sum("划拨金额"), sum("额度计划"), kFormSubjects);
    // Carry-over and budget add; use, transfers and allotted quotas take away: 1000 + 5000 - 2000
    // - 500 - 300 leaves 3200. The end date is the next 1 January, exclusive, so a transfer late
    // on 31 December still counts.
    FundBalances out = fill(db, form, sql,
                            {{u("plan"), planNumber}, {u("fund"), form.fund}, {u("form"), form.id},
                             {u("kind"), kSchool}, {u("from"), QDate(year, 1, 1)}, {u("to"), QDate(year + 1, 1, 1)},
                             {u("year"), QString::number(year)}},
                            {+1, +1, -1, -1, -1});
    out.year = year;
    return out;
}

FundBalances specialFundBalances(const db::Db &db, const FormHeader &form) {
    // The balance is the money received on the subject less its use. Subjects are drawn from the
    // receipts here, so one that never received money yields no row.
    const QString sql = u("SELECT k.科目, k.金额, u.金额 FROM "
                          "(SELECT d.经费代号 AS 科目, %1 AS 金额 FROM ZX专项到款记录 r INNER JOIN ZX专项到款记录明细 d "
                          "ON d.到款记录编号 = r.到款记录编号 WHERE r.专项编号 = :fund AND d.经费代号 IN %3 "
                          "GROUP BY d.经费代号) k LEFT JOIN (%2) u ON u.科目 = k.科目")
                            .arg(sum("d.到位金额"), ledger::usedPerSubjectBesidesForm(kRule, false), kFormSubjects);
    return fill(db, form, sql, {{u("fund"), form.fund}, {u("form"), form.id}, {u("kind"), kSpecial}}, {+1, -1});
}

FundBalances researchFundBalances(const db::Db &db, const FormHeader &form) {
    // DISTINCT keeps a subject planned in several rows from appearing more than once. Transfers
    // are added here, whereas for school funds they are subtracted.
    const QString sql =
        u("SELECT p.科目, k.金额, h.金额, u.金额 FROM "
          "(SELECT DISTINCT 经费代号 AS 科目 FROM KT课题经费计划 WHERE 课题编号 = :fund AND 经费代号 IN %4) p "
          "LEFT JOIN (SELECT d.经费代号 AS 科目, %1 AS 金额 FROM KT课题到款记录 r INNER JOIN KT课题到款记录明细 d "
          "ON d.到款记录编号 = r.到款记录编号 WHERE r.课题编号 = :fund AND d.经费代号 IN %4 GROUP BY d.经费代号) k "
          "ON k.科目 = p.科目 "
          "LEFT JOIN (SELECT d.经费代号 AS 科目, %2 AS 金额 FROM KT课题划拨记录 r INNER JOIN KT课题划拨记录明细 d "
          "ON d.划拨记录编号 = r.划拨记录编号 WHERE r.课题编号 = :fund AND d.经费代号 IN %4 GROUP BY d.经费代号) h "
          "ON h.科目 = p.科目 "
          "LEFT JOIN (%3) u ON u.科目 = p.科目")
            .arg(sum("d.到位金额"), sum("d.金额"), ledger::usedPerSubjectBesidesForm(kRule, false), kFormSubjects);
    return fill(db, form, sql, {{u("fund"), form.fund}, {u("form"), form.id}, {u("kind"), kResearch}},
                {+1, +1, -1});
}

FundBalances fundBalances(const db::Db &db, const FormHeader &form, int schoolYear) {
    // The year matters to school funds alone; the other two kinds are summed without a year limit
    // in the queries here.
    if (form.kind == kSchool)
        return schoolFundBalances(db, form, schoolYear);
    if (form.kind == kSpecial)
        return specialFundBalances(db, form);
    if (form.kind == kResearch)
        return researchFundBalances(db, form);
    FundBalances none;
    none.issue = BalanceIssue::NoBalances;
    return none;
}

bool specialFundOpenOn(const db::Db &db, const QString &fund, const QDate &date) {
    return openOn(db, "SELECT 开始日期, 终止日期 FROM ZX专项信息 WHERE 专项编号 = ? ORDER BY ID", fund, date);
}

bool researchProjectOpenOn(const db::Db &db, const QString &project, const QDate &date) {
    return openOn(db, "SELECT 开始时间, 终止日期 FROM KT课题信息 WHERE 课题编号 = ? ORDER BY ID", project, date);
}

FirstReviewCheck checkFirstReview(const db::Db &db, qint64 formId, int currentYear) {
    FirstReviewCheck out;
    const std::optional<FormHeader> form = readFormHeader(db, formId);
    if (!form)
        return out;
    if (form->kind == kSchool) {
        // A form without a valid date has year 0 and so fails this test too.
        if (form->date.date().year() != currentYear) {
            out.message = kNotThisYearMessage;
            return out;
        }
    } else if (form->kind == kSpecial || form->kind == kResearch) {
        const bool special = form->kind == kSpecial;
        const bool open = special ? specialFundOpenOn(db, form->fund, form->date.date())
                                  : researchProjectOpenOn(db, form->fund, form->date.date());
        if (!open) {
            // The name is looked up only for the message, which reads fund number, blank, name and
            // then the sentence for its kind.
            const QString name = fundName(db, form->kind, form->fund);
            out.message = form->fund + QLatin1Char(' ') + name +
                          (special ? u("专项经费已经截止，无法报销！") : u("课题经费已经截止，无法报销！"));
            return out;
        }
    } else {
        return out;  // quota forms have no first review; other kinds no balance
    }
    out.balances = fundBalances(db, *form, currentYear);
    // An issue in the balances, such as a school plan not yet started, also leaves the check
    // unpassed. No message is set for it here, so the caller finds the reason in the balances.
    out.passed = out.balances.allCovered();
    return out;
}

}  // namespace reimbursement
