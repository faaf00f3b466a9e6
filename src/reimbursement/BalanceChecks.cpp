#include "reimbursement/BalanceChecks.h"

#include "plan/AnnualPlanData.h"
#include "reimbursement/ApprovalData.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Dates.h"

#include <QHash>

namespace reimbursement {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QString kSchool = QStringLiteral("办学经费");
const QString kSpecial = QStringLiteral("专项经费");
const QString kResearch = QStringLiteral("课题经费");

// The forms whose lines count as used on a fund: the shared counting rule,
// without the forms the cashier returned.
QString countedForms(const QString &alias) {
    return QStringLiteral(" AND %1.报批日期 IS NOT NULL AND (%1.审批日期 IS NULL OR %1.审批通过 = 1)"
                          " AND %1.出纳退回日期 IS NULL")
        .arg(alias);
}

// The subjects of the form under check, as a sub-query binding the form's ID.
const QString kFormSubjects = QStringLiteral("(SELECT 科目代号 FROM 报销单明细 WHERE 报销单ID = ?)");

QString units(const char *column) { return db::unitsOf(u(column)); }

// Used per subject of the form on its fund by the other forms of the kind;
// binds kind, fund, form, [from, to,] form.
QString usedPerSubject(bool withinDates) {
    return u("SELECT m.科目代号 AS 科目, SUM(%1) AS 金额 FROM 报销单明细 m INNER JOIN 报销单表 f "
             "ON f.报销单ID = m.报销单ID WHERE f.报销单类别 = ? AND f.经费类别 = ? AND f.报销单ID <> ?%2%3 "
             "AND m.科目代号 IN %4 GROUP BY m.科目代号")
        .arg(units("m.金额"), withinDates ? u(" AND f.报销日期 >= ? AND f.报销日期 < ?") : QString(),
             countedForms(u("f")), kFormSubjects);
}

// The form's subjects in the order of their first line, each with the sum of
// its lines.
std::vector<SubjectBalance> formSubjects(const db::Db &db, qint64 formId) {
    std::vector<SubjectBalance> out;
    QHash<QString, size_t> at;
    for (const QSqlRecord &r : db.rows(u("SELECT m.科目代号, k.科目名称, k.科目代号, m.金额 FROM 报销单明细 m "
                                         "LEFT JOIN 财务科目 k ON k.科目代号 = m.科目代号 "
                                         "WHERE m.报销单ID = ? ORDER BY m.ID"),
                                       {formId})) {
        const QString code = r.value(0).toString();
        const Money amount = Money::fromVariant(r.value(3));
        if (auto it = at.constFind(code); it != at.constEnd()) {
            out[*it].formAmount += amount;
            continue;
        }
        SubjectBalance s;
        s.code = code;
        s.knownSubject = !r.isNull(2);
        s.text = s.knownSubject ? code + QLatin1Char(' ') + r.value(1).toString() : code + u(" （科目不存在）");
        s.formAmount = amount;
        at.insert(code, out.size());
        out.push_back(std::move(s));
    }
    return out;
}

// Runs a balance query whose rows are: subject, then amounts in
// ten-thousandths, each added (+1) or taken away (-1) as `signs` says.
FundBalances fill(const db::Db &db, const FormFund &form, const QString &sql, const QVariantList &binds,
                  const std::vector<int> &signs) {
    FundBalances out;
    out.subjects = formSubjects(db, form.formId);
    if (out.subjects.empty()) {
        out.issue = BalanceIssue::NoLines;
        return out;
    }
    QHash<QString, Money> balance;
    for (const QSqlRecord &r : db.rows(sql, binds)) {
        Money b;
        for (size_t i = 0; i < signs.size(); ++i) {
            const Money part = db::moneyFromUnits(r.value(int(i) + 1));
            b += signs[i] > 0 ? part : -part;
        }
        balance.insert(r.value(0).toString(), b);
    }
    for (SubjectBalance &s : out.subjects)
        if (auto it = balance.constFind(s.code); it != balance.constEnd())
            s.balance = *it;
    return out;
}

bool monthWithin(const QVariant &start, const QVariant &end, const QDate &date) {
    const QDate from = dates::dateFromDb(start);
    const QDate to = dates::dateFromDb(end);
    const int month = date.year() * 12 + date.month();
    if (from.isValid() && from.year() * 12 + from.month() > month)
        return false;
    return !to.isValid() || month <= to.year() * 12 + to.month();
}

bool openOn(const db::Db &db, const char *sql, const QString &fund, const QDate &date) {
    const auto rows = db.rows(u(sql), {fund});
    return !rows.empty() && date.isValid() && monthWithin(rows[0].value(0), rows[0].value(1), date);
}

}  // namespace

bool FundBalances::allCovered() const {
    if (issue != BalanceIssue::None || subjects.empty())
        return false;
    return std::all_of(subjects.begin(), subjects.end(), [](const SubjectBalance &s) { return s.covered(); });
}

QString noPlanMessage(int year) { return u("没有找到%1的办学经费计划，请核对").arg(year); }

std::optional<FormFund> loadFormFund(const db::Db &db, qint64 formId) {
    const auto rows =
        db.rows(u("SELECT 报销单编号, 报销单类别, 经费类别, 报销日期 FROM 报销单表 WHERE 报销单ID = ?"), {formId});
    if (rows.empty())
        return std::nullopt;
    return FormFund{formId, rows[0].value(0).toString(), rows[0].value(1).toString(), rows[0].value(2).toString(),
                    dates::dateFromDb(rows[0].value(3))};
}

FundBalances schoolFundBalances(const db::Db &db, const FormFund &form, int year) {
    const QString planNumber = plan::annualPlanNumber(year);
    if (db.scalar(u("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NOT NULL"), {planNumber})
            .toInt() == 0) {
        FundBalances none;
        none.issue = BalanceIssue::NoStartedPlan;
        none.year = year;
        return none;
    }
    const QDate from(year, 1, 1), to(year + 1, 1, 1);
    const QString sql =
        u("SELECT p.科目, p.结转, p.预算, u.金额, h.金额, e.金额 FROM "
          "(SELECT 经费编号 AS 科目, SUM(%1) AS 结转, SUM(%2) AS 预算 FROM 预算详细 "
          "WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 IN %6 GROUP BY 经费编号) p "
          "LEFT JOIN (%3) u ON u.科目 = p.科目 "
          "LEFT JOIN (SELECT 经费编号 AS 科目, SUM(%4) AS 金额 FROM KT课题划拨记录 WHERE 经费类别 = ? "
          "AND 划拨日期 >= ? AND 划拨日期 < ? AND 经费编号 IN %6 GROUP BY 经费编号) h ON h.科目 = p.科目 "
          "LEFT JOIN (SELECT 经费科目 AS 科目, SUM(%5) AS 金额 FROM 额度计划 WHERE 年份 = ? AND 经费类别 = ? "
          "AND 拨付日期 IS NOT NULL AND 经费科目 IN %6 GROUP BY 经费科目) e ON e.科目 = p.科目")
            .arg(units("上年度结转"), units("年度预算总额"), usedPerSubject(true), units("划拨金额"),
                 units("额度计划"), kFormSubjects);
    const qint64 id = form.formId;
    FundBalances out = fill(db, form, sql,
                            {planNumber, form.fund, id,                          // plan rows
                             kSchool, form.fund, id, from, to, id,               // used
                             form.fund, from, to, id,                            // allocated
                             QString::number(year), form.fund, id},              // quota plans
                            {+1, +1, -1, -1, -1});
    out.year = year;
    return out;
}

FundBalances specialFundBalances(const db::Db &db, const FormFund &form) {
    const QString sql = u("SELECT k.科目, k.金额, u.金额 FROM "
                          "(SELECT d.经费代号 AS 科目, SUM(%1) AS 金额 FROM ZX专项到款记录 r INNER JOIN ZX专项到款记录明细 d "
                          "ON d.到款记录编号 = r.到款记录编号 WHERE r.专项编号 = ? AND d.经费代号 IN %3 "
                          "GROUP BY d.经费代号) k LEFT JOIN (%2) u ON u.科目 = k.科目")
                            .arg(units("d.到位金额"), usedPerSubject(false), kFormSubjects);
    const qint64 id = form.formId;
    return fill(db, form, sql, {form.fund, id, kSpecial, form.fund, id, id}, {+1, -1});
}

FundBalances researchFundBalances(const db::Db &db, const FormFund &form) {
    const QString sql =
        u("SELECT p.科目, k.金额, h.金额, u.金额 FROM "
          "(SELECT DISTINCT 经费代号 AS 科目 FROM KT课题经费计划 WHERE 课题编号 = ? AND 经费代号 IN %4) p "
          "LEFT JOIN (SELECT d.经费代号 AS 科目, SUM(%1) AS 金额 FROM KT课题到款记录 r INNER JOIN KT课题到款记录明细 d "
          "ON d.到款记录编号 = r.到款记录编号 WHERE r.课题编号 = ? AND d.经费代号 IN %4 GROUP BY d.经费代号) k "
          "ON k.科目 = p.科目 "
          "LEFT JOIN (SELECT d.经费代号 AS 科目, SUM(%2) AS 金额 FROM KT课题划拨记录 r INNER JOIN KT课题划拨记录明细 d "
          "ON d.划拨记录编号 = r.划拨记录编号 WHERE r.课题编号 = ? AND d.经费代号 IN %4 GROUP BY d.经费代号) h "
          "ON h.科目 = p.科目 "
          "LEFT JOIN (%3) u ON u.科目 = p.科目")
            .arg(units("d.到位金额"), units("d.金额"), usedPerSubject(false), kFormSubjects);
    const qint64 id = form.formId;
    return fill(db, form, sql, {form.fund, id, form.fund, id, form.fund, id, kResearch, form.fund, id, id},
                {+1, +1, -1});
}

FundBalances fundBalances(const db::Db &db, const FormFund &form, int schoolYear) {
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
    const std::optional<FormFund> form = loadFormFund(db, formId);
    if (!form)
        return out;
    if (form->kind == kSchool) {
        if (form->date.year() != currentYear) {
            out.message = kNotThisYearMessage;
            return out;
        }
    } else if (form->kind == kSpecial || form->kind == kResearch) {
        const bool special = form->kind == kSpecial;
        const bool open = special ? specialFundOpenOn(db, form->fund, form->date)
                                  : researchProjectOpenOn(db, form->fund, form->date);
        if (!open) {
            const QString name = fundName(db, form->kind, form->fund);
            out.message = form->fund + QLatin1Char(' ') + name +
                          (special ? u("专项经费已经截止，无法报销！") : u("课题经费已经截止，无法报销！"));
            return out;
        }
    } else {
        return out;  // quota forms have no first review; other kinds no balance
    }
    out.balances = fundBalances(db, *form, currentYear);
    out.passed = out.balances.allCovered();
    return out;
}

BalanceGuard firstReviewGuard(int currentYear, FirstReviewCheck *outcome) {
    return [currentYear, outcome](const db::Db &db, qint64 formId) {
        FirstReviewCheck c = checkFirstReview(db, formId, currentYear);
        const bool passed = c.passed;
        if (outcome)
            *outcome = std::move(c);
        return passed;
    };
}

}  // namespace reimbursement
