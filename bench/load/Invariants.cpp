/*
 * Judges a finished load run by counting rows with SQL and comparing the counts with each other,
 * with the funds report and with the workstations' journals. checkInvariants runs the checks one
 * after another and collects an Invariant from each: a name, a text of what was found and whether
 * it holds. A check mostly counts offending rows, so it holds when its counts are zero, and the
 * totals beside them show how much was looked at. invariantTable turns the results into the
 * printed table. everyWorkstationConnectedAgain stands apart, because it needs the list of users
 * running at a restart, and its caller adds it.
 */
#include "load/Invariants.h"

#include "load/LoadWorld.h"

#include "ledger/CountingRule.h"
#include "plan/AnnualPlanData.h"
#include "plan/FundsRunningReport.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"
#include "reimbursement/FormState.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <functional>

namespace load {

namespace {

// Table and column names are joined into the SQL by the callers, since they cannot be bound; user
// names, dates and plan numbers go through `values`.
qint64 count(const db::Db &db, const QString &sql, const QVariantList &values = {}) {
    return db.scalar(sql, values).toLongLong();
}

// The condition 1 = 0 matches no row, so the query costs nothing on a large table but still fails
// when the table is unknown. A DbError is taken to mean that the table is absent.
bool tableExists(const db::Db &db, const QString &table) {
    try {
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1 = 0").arg(table));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

// ---- numbers

struct Numbered {
    const char *what;
    const char *table;
    const char *column;
};

// Checks each number column by itself, so the same number in two tables is no duplicate. A table
// the database does not have is shown as "n/a" and does not break the invariant.
Invariant uniqueNumbers(const db::Db &db) {
    const Numbered all[] = {
        {"forms", "报销单表", "报销单编号"},
        {"vouchers", "报销单表", "凭证编号"},
        {"sheets", "报销支付确认单", "报销支付单编号"},
        {"special receipts", "ZX专项到款记录", "到款记录编号"},
        {"research receipts", "KT课题到款记录", "到款记录编号"},
        {"managed receipts", "DG代管经费到款记录", "到款记录编号"},
        {"allocations", "KT课题划拨记录", "划拨记录编号"},
        {"special funds", "ZX专项信息", "专项编号"},
        {"research projects", "KT课题信息", "课题编号"},
        {"managed funds", "DG代管经费信息", "代管编号"},
        {"quota plans", "额度计划", "编号"},
    };
    QStringList parts;
    qint64 duplicates = 0;
    for (const Numbered &n : all) {
        const QString table = QString::fromUtf8(n.table), column = QString::fromUtf8(n.column);
        if (!tableExists(db, table)) {
            parts << QStringLiteral("%1 n/a").arg(QString::fromUtf8(n.what));
            continue;
        }
        // COUNT of a column leaves out NULL, so forms that have no voucher number yet are not in
        // the figure shown.
        const qint64 numbers = count(db, QStringLiteral("SELECT COUNT(%2) FROM %1").arg(table, column));
        // Counts the values that occur more than once, not the surplus rows: a number held by
        // three forms adds 1. NULL has to be excluded, because GROUP BY would put the unnumbered
        // rows into one group and report it as a duplicate.
        const qint64 dup = count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT %2 FROM %1 WHERE %2 IS NOT NULL "
                                                    "GROUP BY %2 HAVING COUNT(*) > 1) x")
                                         .arg(table, column));
        duplicates += dup;
        parts << QStringLiteral("%1 %2").arg(QString::fromUtf8(n.what)).arg(numbers);
    }
    return {QStringLiteral("every allocated number unique"),
            QStringLiteral("%1 duplicated (%2)").arg(duplicates).arg(parts.join(QStringLiteral(", "))), duplicates == 0};
}

// ---- approval steps

const QString kUnderReview =
    QStringLiteral("f.报批日期 IS NOT NULL AND f.审批日期 IS NULL AND f.作废日期 IS NULL");

// Gives a subquery, not a result: it is pasted into a larger statement, whose outer table must
// carry the alias passed as `form`.
QString pendingOf(const QString &form) {
    return QStringLiteral("(SELECT COUNT(*) FROM 报销单审批 a WHERE a.报销单ID = %1.报销单ID AND a.审批日期 IS NULL)").arg(form);
}

Invariant onePendingStep(const db::Db &db) {
    const qint64 review = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE ") + kUnderReview);
    // A form under review with no pending step is stuck and one with two could be decided twice,
    // so both 0 and 2 are counted here.
    const qint64 badReview = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE ") + kUnderReview +
                                           QStringLiteral(" AND ") + pendingOf(QStringLiteral("f")) + QStringLiteral(" <> 1"));
    // kUnderReview consists of IS NULL and IS NOT NULL tests, which are never unknown in SQL. NOT
    // (...) therefore takes in exactly the remaining forms: drafts, decided ones and voided ones.
    const qint64 badOther = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE NOT (") + kUnderReview +
                                          QStringLiteral(") AND ") + pendingOf(QStringLiteral("f")) + QStringLiteral(" > 0"));
    return {QStringLiteral("one pending step per form under review, none otherwise"),
            QStringLiteral("%1 under review; %2 without exactly one pending step; %3 other forms with one")
                .arg(review)
                .arg(badReview)
                .arg(badOther),
            badReview == 0 && badOther == 0};
}

// Compares the steps reached (报销单审批) with the route laid down for the form (报销审批路径), joined by
// form and step number. Four kinds of disagreement are counted apart, so that the found text tells
// which one occurred.
Invariant noStepDecidedTwice(const db::Db &db) {
    const qint64 decided = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单审批 WHERE 审批日期 IS NOT NULL"));
    // A step reached twice, a row for a step the route does not have.
    const qint64 twice = count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 报销单ID, 审批环节序号 FROM 报销单审批 "
                                                  "GROUP BY 报销单ID, 审批环节序号 HAVING COUNT(*) > 1) x"));
    // The route is matched on form and step number together; a step number that exists only on
    // another form's route does not count.
    const qint64 offRoute = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单审批 a WHERE NOT EXISTS (SELECT 1 FROM "
                                                     "报销审批路径 p WHERE p.报销单ID = a.报销单ID AND p.审批环节序号 = a.审批环节序号)"));
    // Approved forms agreed at every step of the route; rejected ones were
    // refused at exactly one step, the last one reached.
    const qint64 approvedWrong = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE f.审批日期 IS NOT NULL AND f.审批通过 = 1 AND "
                           "(SELECT COUNT(*) FROM 报销单审批 a WHERE a.报销单ID = f.报销单ID AND a.审批日期 IS NOT NULL AND a.同意 = 1)"
                           " <> (SELECT COUNT(*) FROM 报销审批路径 p WHERE p.报销单ID = f.报销单ID)"));
    // The self-join looks for a row with a higher step number than the refused one, whether
    // decided or still pending. With a refusal at step 2, a row for step 3 means that the form
    // went on after it was rejected.
    const qint64 rejectedWrong = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE f.审批日期 IS NOT NULL AND f.审批通过 = 0 AND ("
                           "(SELECT COUNT(*) FROM 报销单审批 a WHERE a.报销单ID = f.报销单ID AND a.审批日期 IS NOT NULL AND a.同意 = 0) <> 1"
                           " OR EXISTS (SELECT 1 FROM 报销单审批 a, 报销单审批 b WHERE a.报销单ID = f.报销单ID AND b.报销单ID = f.报销单ID"
                           " AND a.同意 = 0 AND a.审批日期 IS NOT NULL AND b.审批环节序号 > a.审批环节序号))"));
    return {QStringLiteral("no step decided twice"),
            QStringLiteral("%1 decided; %2 steps twice, %3 off route, %4 approved and %5 rejected forms whose steps disagree")
                .arg(decided)
                .arg(twice)
                .arg(offRoute)
                .arg(approvedWrong)
                .arg(rejectedWrong),
            twice == 0 && offRoute == 0 && approvedWrong == 0 && rejectedWrong == 0};
}

// ---- payment

std::vector<Invariant> paymentInvariants(const db::Db &db) {
    // Without the table of sheet lines both results are given as holding, under the same names as
    // below, so the printed table keeps its rows.
    if (!tableExists(db, QStringLiteral("报销支付确认清单")))
        return {{QStringLiteral("each paid form on one sheet line, never also returned"), QStringLiteral("n/a (no payment sheets)"), true},
                {QStringLiteral("sheet amount = its lines"), QStringLiteral("n/a (no payment sheets)"), true}};
    const qint64 paid = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL"));
    const qint64 returned = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 出纳退回 = 1"));
    // A sheet line refers to its form by 凭证编号, which is compared with the form's 报销单编号 and not
    // with the form's own 凭证编号. The test is <> 1, so it finds a paid form without a line as well
    // as one paid on two lines.
    const qint64 notOnOneLine = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 f WHERE f.报销支付单编号 IS NOT NULL AND (SELECT COUNT(*) FROM "
                           "报销支付确认清单 l WHERE l.凭证编号 = f.报销单编号) <> 1"));
    // The opposite direction of the check before: starting from the line, its form must exist and
    // must name this same sheet. Only the two together tie forms and lines one to one; a line left
    // over from a form that names another sheet is found here.
    const qint64 lineElsewhere = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销支付确认清单 l WHERE NOT EXISTS (SELECT 1 FROM 报销单表 f WHERE "
                           "f.报销单编号 = l.凭证编号 AND f.报销支付单编号 = l.报销支付单编号)"));
    const qint64 paidAndReturned =
        count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL AND 出纳退回 = 1"));
    const qint64 paidUnapproved = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL AND NOT (审批通过 = 1 AND 审批日期 IS NOT NULL)"));
    const qint64 sheets = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销支付确认单"));
    // Both sides are compared in the units of db::unitsOf, so no rounding enters the sum. COALESCE
    // is needed on both, because a comparison with NULL is never true and a sheet without an
    // amount or without lines would slip through.
    const qint64 sheetsWrong = count(
        db, QStringLiteral("SELECT COUNT(*) FROM 报销支付确认单 s WHERE %1 <> (SELECT COALESCE(SUM(%2), 0) FROM "
                           "报销支付确认清单 l WHERE l.报销支付单编号 = s.报销支付单编号)")
                .arg(QStringLiteral("COALESCE(") + db::unitsOf(QStringLiteral("s.金额")) + QStringLiteral(", 0)"),
                     db::unitsOf(QStringLiteral("l.金额"))));
    return {{QStringLiteral("each paid form on one sheet line, never also returned"),
             QStringLiteral("%1 paid, %2 returned; %3 not on exactly one line, %4 lines not paying their form, %5 paid and "
                            "returned, %6 paid unapproved")
                 .arg(paid)
                 .arg(returned)
                 .arg(notOnOneLine)
                 .arg(lineElsewhere)
                 .arg(paidAndReturned)
                 .arg(paidUnapproved),
             notOnOneLine == 0 && lineElsewhere == 0 && paidAndReturned == 0 && paidUnapproved == 0},
            {QStringLiteral("sheet amount = its lines"), QStringLiteral("%1 sheets, %2 differ").arg(sheets).arg(sheetsWrong),
             sheetsWrong == 0}};
}

// ---- header amounts

struct HeaderFamily {
    const char *what;
    // `key` in the header table and `detailKey` in the line table hold the same value; the two
    // amounts are compared after the lines are summed by it.
    const char *header, *key, *amount;
    const char *detail, *detailKey, *detailAmount;
};

// Runs one comparison for each pair of header and line table. The tables are not probed with
// tableExists, so they must be present.
Invariant headersEqualLines(const db::Db &db) {
    const HeaderFamily all[] = {
        {"forms", "报销单表", "报销单ID", "金额", "报销单明细", "报销单ID", "金额"},
        {"special receipts", "ZX专项到款记录", "到款记录编号", "到款金额", "ZX专项到款记录明细", "到款记录编号", "到位金额"},
        {"research receipts", "KT课题到款记录", "到款记录编号", "到款金额", "KT课题到款记录明细", "到款记录编号", "到位金额"},
        {"managed receipts", "DG代管经费到款记录", "到款记录编号", "到款金额", "DG代管经费到款记录明细", "到款记录编号", "到位金额"},
        {"allocations", "KT课题划拨记录", "划拨记录编号", "划拨金额", "KT课题划拨记录明细", "划拨记录编号", "金额"},
    };
    qint64 wrong = 0;
    QStringList parts;
    for (const HeaderFamily &f : all) {
        const auto u = [](const char *s) { return QString::fromUtf8(s); };
        const qint64 headers = count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(u(f.header)));
        // A header without lines must have an amount of 0 or NULL, since both sides fall back to
        // 0. The names go in with a single arg() call, which fills %1 to %6 in one pass.
        const qint64 bad = count(
            db, QStringLiteral("SELECT COUNT(*) FROM %1 h WHERE COALESCE(%2, 0) <> (SELECT COALESCE(SUM(%3), 0) FROM %4 d "
                               "WHERE d.%5 = h.%6)")
                    .arg(u(f.header), db::unitsOf(QStringLiteral("h.") + u(f.amount)),
                         db::unitsOf(QStringLiteral("d.") + u(f.detailAmount)), u(f.detail), u(f.detailKey), u(f.key)));
        wrong += bad;
        // Shown as differing/total, so "forms 0/1200" means that 1200 forms were compared and none
        // differed.
        parts << QStringLiteral("%1 %2/%3").arg(u(f.what)).arg(bad).arg(headers);
    }
    return {QStringLiteral("header amount = its lines"),
            QStringLiteral("%1 differ (%2)").arg(wrong).arg(parts.join(QStringLiteral(", "))), wrong == 0};
}

// ---- the running report against the counted lines, counted here from each
// form's state

struct CountedLine {
    // What `fund` holds depends on `kind`: runningReportAgrees looks it up in the plan's
    // categories for school funds, in the report's fund codes for special funds and in its project
    // codes for research.
    QString kind, fund, subject;
    QDate date;
    Money amount;
};

// Reads the form lines once for the whole check; runningReportAgrees then filters them in memory
// for each month and kind.
std::vector<CountedLine> countedLines(const db::Db &db) {
    std::vector<CountedLine> out;
    // The first five columns are read by position below, so their order in the SELECT must stay as
    // it is; a further column belongs after them.
    for (const QSqlRecord &r : db.rows(QStringLiteral(
             "SELECT f.报销单类别, f.经费类别, d.科目代号, f.报销日期, d.金额, f.作废日期, f.报批日期, f.审批日期, "
             "f.审批通过, f.报销支付单编号, f.出纳退回, f.出纳退回日期 FROM 报销单表 f INNER JOIN 报销单明细 d ON d.报销单ID = f.报销单ID"))) {
        // A line counts from the moment its form is under review and goes on counting once the
        // form is approved. Other states are left out, and so is a form with a 出纳退回日期, even though
        // its approval still stands.
        const reimbursement::FormState s = reimbursement::formState(reimbursement::formStateColumns(r));
        const bool returned = !r.value(QStringLiteral("出纳退回日期")).isNull();
        if ((s != reimbursement::FormState::UnderReview && s != reimbursement::FormState::Approved) || returned)
            continue;
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), dates::dateFromDb(r.value(3)),
                       Money::fromVariant(r.value(4))});
    }
    return out;
}

// The statement must select a sum built with db::unitsOf, because the scalar is converted from
// units and not read as an amount.
Money directSum(const db::Db &db, const QString &sql, const QVariantList &values) {
    return db::moneyFromUnits(db.scalar(sql, values));
}

// Works out the totals of the funds report a second time from the form lines and compares them
// month by month, from January to the current month. The year, the months and the plan number come
// from today's date, so lines dated in another year do not enter the school totals.
Invariant runningReportAgrees(const db::Db &db) {
    const int year = QDate::currentDate().year();
    const plan::FundsRunningReport report(db);
    const QString planNumber = report.startedPlanNumber(year);
    const std::vector<CountedLine> lines = countedLines(db);
    // A school line counts only when the plan has a row for its category and subject together. The
    // two codes are joined with '|' so that different pairs cannot run together into one key: "1"
    // with "23" stays apart from "12" with "3".
    QSet<QString> planRows;
    for (const plan::AnnualPlanRow &r : plan::loadAnnualPlanRows(db, planNumber))
        planRows.insert(r.categoryCode + QLatin1Char('|') + r.itemCode);
    const QString school = ledger::kindWord(ledger::FundKind::School);
    const QString special = ledger::kindWord(ledger::FundKind::Special);
    const QString research = ledger::kindWord(ledger::FundKind::Research);
    int months = 0;
    QStringList wrong;
    // `months` is advanced with the loop, so after it `months` is the number of months compared,
    // which the found text gives.
    for (int m = 1; m <= QDate::currentDate().month(); ++m, ++months) {
        // The month is taken as half open, from its first day up to but not including the first of
        // the next. For March that is 1 March to before 1 April, and for December addMonths moves
        // on into the next year.
        const QDate start(year, m, 1), end = start.addMonths(1);
        Money reportSchool, reportSpecial, reportResearch;
        // Collected from the report's own rows, so that the lines are summed for just the funds
        // and projects the report lists in that month.
        QSet<QString> specialFunds, projects;
        for (const auto &r : report.schoolFunds(planNumber, year, m))
            reportSchool += r.usedInMonth;
        for (const auto &r : report.specialFunds(year, m)) {
            reportSpecial += r.used;
            specialFunds.insert(r.code);
        }
        for (const auto &r : report.researchProjects(year, m)) {
            reportResearch += r.used;
            projects.insert(r.code);
        }
        Money directSchool, directSpecial, directResearch;
        for (const CountedLine &l : lines) {
            // School funds are compared with usedInMonth and therefore need both limits. Special
            // and research funds are compared with `used`, which runs up to the month's end, so
            // they have no lower limit: a special fund's line of 10 February counts in February,
            // in March and in each later month.
            if (l.kind == school && l.date >= start && l.date < end && planRows.contains(l.fund + QLatin1Char('|') + l.subject))
                directSchool += l.amount;
            if (l.kind == special && l.date < end && specialFunds.contains(l.fund))
                directSpecial += l.amount;
            if (l.kind == research && l.date < end && projects.contains(l.fund))
                directResearch += l.amount;
        }
        // Beside the forms, school funds are used by allocations to projects
        // and by quota plans started in the month.
        const QString inPlan = QStringLiteral(" AND EXISTS (SELECT 1 FROM 预算详细 p INNER JOIN 经费类别设置 c ON c.经费类别编号 = p.经费类别 "
                                              "INNER JOIN 财务科目 s ON s.科目代号 = p.经费编号 WHERE p.计划编号 = ? AND p.经费类别 = x.经费类别 AND p.经费编号 = x.%1)");
        // The condition on the plan is appended last, so its placeholder comes after the two
        // dates; the bound values must keep the order start, end, plan number.
        directSchool += directSum(db, QStringLiteral("SELECT SUM(%1) FROM KT课题划拨记录 x WHERE 划拨日期 >= ? AND 划拨日期 < ?")
                                              .arg(db::unitsOf(QStringLiteral("x.划拨金额"))) + inPlan.arg(QStringLiteral("经费编号")),
                                  {start, end, planNumber});
        // Here the subject is in the column 经费科目, not 经费编号, which is why inPlan leaves the column
        // name open. The extra placeholder for the year comes first.
        directSchool += directSum(db, QStringLiteral("SELECT SUM(%1) FROM 额度计划 x WHERE 年份 = ? AND 拨付日期 >= ? AND 拨付日期 < ?")
                                              .arg(db::unitsOf(QStringLiteral("x.额度计划"))) + inPlan.arg(QStringLiteral("经费科目")),
                                  {QString::number(year), start, end, planNumber});
        auto compare = [&](const char *what, Money shown, Money direct) {
            if (shown != direct)
                wrong << QStringLiteral("%1 month %2: report %3, lines %4")
                             .arg(QString::fromUtf8(what)).arg(m).arg(shown.toPlain(), direct.toPlain());
        };
        compare("school funds", reportSchool, directSchool);
        compare("special funds", reportSpecial, directSpecial);
        compare("research projects", reportResearch, directResearch);
    }
    return {QStringLiteral("running report month totals = counted lines"),
            wrong.isEmpty() ? QStringLiteral("%1 months × 3 lists agree (%2 counted lines)").arg(months).arg(lines.size())
                            : wrong.join(QStringLiteral("; ")),
            wrong.isEmpty()};
}

// ---- the journals against the database

// The name a workstation's user signs payments and returns with.
QString workstationName(const QString &userId) { return workstation(userId.mid(1).toInt()).userName; }

// What the database holds of one kind of operation, per user.
using PerUser = std::function<qint64(const QString &user)>;

// `op` must be spelled as in the journals; a name they do not use reads as 0 reported operations
// and would show whatever the database holds as a mismatch.
struct Reported {
    QString op;
    PerUser held;
};

// For each operation and user, compares how often the journal says "done" with how many traces the
// database holds. The users are compared one by one, since a surplus of one could otherwise hide a
// shortage of another.
Invariant reportedEqualsHeld(const db::Db &db, const Journals &j, const QStringList &users, int planRowBase) {
    auto perUser = [&db](const QString &sql) {
        // The statement is captured by value because the string passed in is gone when the
        // function is called later. The connection is captured by reference and must outlive
        // `ops`, which it does within this call.
        return [&db, sql](const QString &user) { return count(db, sql, {user}); };
    };
    // Receipts lie in three tables, so the user is bound three times; perUser binds a single value
    // and cannot be used for this one.
    const QString receipts = QStringLiteral("SELECT (SELECT COUNT(*) FROM ZX专项到款记录 WHERE CzyDH = ?) + "
                                            "(SELECT COUNT(*) FROM KT课题到款记录 WHERE CzyDH = ?) + "
                                            "(SELECT COUNT(*) FROM DG代管经费到款记录 WHERE CzyDH = ?)");
    // The traces overlap on purpose: a form submitted and voided later still has its 报批日期 and
    // counts under create, submit and void, just as its user reported three operations.
    const std::vector<Reported> ops = {
        {QStringLiteral("approve"),
         perUser(QStringLiteral("SELECT COUNT(*) FROM 报销单审批 WHERE CzyDH = ? AND 审批日期 IS NOT NULL AND 同意 = 1"))},
        {QStringLiteral("reject"),
         perUser(QStringLiteral("SELECT COUNT(*) FROM 报销单审批 WHERE CzyDH = ? AND 审批日期 IS NOT NULL AND 同意 = 0"))},
        {QStringLiteral("create"), perUser(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销人 = ?"))},
        {QStringLiteral("modify"),
         [&db](const QString &u) {
             // Forms are made in whole yuan and each modification adds a cent to the first line.
             qint64 cents = 0;
             // Money counts 10000 units to the yuan. A first line of 250.03 yuan is 2500300 units;
             // % 10000 leaves 300, and / 100 gives 3 modifications. This reads correctly for up to
             // 99 modifications of one form and as long as the lowest ID stays the modified line.
             for (const QSqlRecord &r : db.rows(
                      QStringLiteral("SELECT d.金额 FROM 报销单表 f INNER JOIN 报销单明细 d ON d.报销单ID = f.报销单ID "
                                     "WHERE f.报销人 = ? AND d.ID = (SELECT MIN(x.ID) FROM 报销单明细 x WHERE x.报销单ID = f.报销单ID)"),
                      {u}))
                 cents += Money::fromVariant(r.value(0)).units() % 10000 / 100;
             return cents;
         }},
        {QStringLiteral("attach"), perUser(QStringLiteral("SELECT COUNT(*) FROM 报销附件 WHERE CzyDH = ?"))},
        {QStringLiteral("submit"), perUser(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销人 = ? AND 报批日期 IS NOT NULL"))},
        {QStringLiteral("void"), perUser(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销人 = ? AND 作废日期 IS NOT NULL"))},
        {QStringLiteral("pay"),
         [&db](const QString &u) {
             // Sheets carry the name of the person and not the user id, so the id is turned back
             // into its workstation: "L007" gives index 7 and from that the user name.
             return count(db, QStringLiteral("SELECT COUNT(*) FROM 报销支付确认单 WHERE 确认人 = ?"), {workstationName(u)});
         }},
        {QStringLiteral("return"),
         [&db](const QString &u) {
             return count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 出纳退回 = 1 AND 出纳 = ?"), {workstationName(u)});
         }},
        {QStringLiteral("receipt"), [&db, receipts](const QString &u) { return count(db, receipts, {u, u, u}); }},
        {QStringLiteral("allocation"), perUser(QStringLiteral("SELECT COUNT(*) FROM KT课题划拨记录 WHERE CzyDH = ?"))},
        {QStringLiteral("plan-save"),
         [&db, planRowBase](const QString &u) {
             // The subject prefix 59090 is the one workstation() puts before the index in
             // planItem, so this finds the row the user keeps for himself. No row yet means that
             // nothing was saved.
             const QVariant v = db.scalar(QStringLiteral("SELECT 年度预算总额 FROM 预算详细 WHERE 计划编号 = ? AND CzyDH = ? "
                                                         "AND 经费编号 LIKE '59090%'"),
                                          {plan::annualPlanNumber(QDate::currentDate().year()), u});
             // Each save is read as one yuan above the starting amount: with a planRowBase of
             // 1000, a row at 1003 stands for 3 saves.
             return v.isNull() ? 0 : (Money::fromVariant(v) - Money::fromInt(planRowBase)).units() / 10000;
         }},
    };
    QStringList parts, off;
    for (const Reported &r : ops) {
        qint64 reported = 0, held = 0;
        for (const QString &u : users) {
            const qint64 said = j.done(u, r.op), has = r.held(u);
            reported += said;
            // With 40 reported and one kill, 40 or 41 held is accepted, while 39 or 42 is listed.
            // The allowance applies to each operation separately, because the journals' counts of
            // kills and losses do not tell which operation was hit.
            held += has;
            // A process killed after its commit and before its journal line
            // leaves one operation unreported, never one reported too many;
            // so does a connection lost between the commit and its answer.
            if (has < said || has > said + j.kills.value(u) + j.lost.value(u))
                off << QStringLiteral("%1 %2: reported %3, held %4").arg(u, r.op).arg(said).arg(has);
        }
        parts << QStringLiteral("%1 %2/%3").arg(r.op).arg(reported).arg(held);
    }
    // "approve-again" is a decision sent a second time, so a single one with the outcome "done"
    // breaks the invariant.
    const int again = j.total(QStringLiteral("approve-again"), QStringLiteral("done"));
    if (again > 0)
        off << QStringLiteral("%1 repeated decisions accepted").arg(again);
    return {QStringLiteral("operations reported done = what the database holds"),
            (off.isEmpty() ? QString() : off.join(QStringLiteral("; ")) + QStringLiteral(" — ")) +
                QStringLiteral("reported/held: ") + parts.join(QStringLiteral(", ")),
            off.isEmpty()};
}

// needsTime is set, since a run that stopped early leaves forms open without anything being wrong
// in the data. Forms made beyond `forms` are accepted, but they too must have ended.
Invariant everyFormEnded(const db::Db &db, int forms) {
    const qint64 made = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE ") + kRunForms);
    const Ends e = formEnds(db);
    return {QStringLiteral("every form of the run ended (paid, returned, rejected or voided)"),
            QStringLiteral("%1 made for %2; %3 ended, %4 still open").arg(made).arg(forms).arg(e.total()).arg(made - e.total()),
            made >= forms && e.total() == made, true};
}

// Quotes the first five errors to keep the table readable; the count is of them all. Operations
// lost with the connection are shown but do not break the invariant.
Invariant noErrorReachedUser(const Journals &j) {
    QStringList shown = j.errors.mid(0, 5);
    int lost = 0;
    for (int n : j.lost)
        lost += n;
    return {QStringLiteral("no database error reached a user (\"database is locked\" included) but a lost connection's"),
            QStringLiteral("%1 errors%2; %3 operations lost with the connection")
                .arg(j.errors.size())
                .arg(shown.isEmpty() ? QString() : QStringLiteral(": ") + shown.join(QStringLiteral("; ")))
                .arg(lost),
            j.errors.isEmpty()};
}

}  // namespace

// A user counts as back when his journal has at least one stretch without a connection that came
// to an end. Someone who disconnected twice is shown with both durations, as "L003 after 4 s, 9
// s".
Invariant everyWorkstationConnectedAgain(const Journals &j, const QStringList &running) {
    QStringList back, notBack;
    for (const QString &u : running) {
        const QStringList away = j.connectedAgain.value(u);
        if (away.isEmpty())
            notBack << u;
        else
            back << QStringLiteral("%1 after %2 s").arg(u, away.join(QStringLiteral(" s, ")));
    }
    return {QStringLiteral("every workstation running at the server's restart connected again"),
            QStringLiteral("%1 of %2%3%4")
                .arg(back.size())
                .arg(running.size())
                .arg(back.isEmpty() ? QString() : QStringLiteral(": ") + back.join(QStringLiteral("; ")))
                .arg(notBack.isEmpty() ? QString() : QStringLiteral("; never: ") + notBack.join(QLatin1Char(' '))),
            notBack.isEmpty()};
}

// Sorts each form into at most one end, so that Ends::total() counts no form twice: voided goes
// before any decision, and a sheet number goes before a return. An approved form that is neither
// paid nor returned falls into none and stays open.
Ends formEnds(const db::Db &db) {
    const QString run = QStringLiteral(" AND ") + kRunForms;
    Ends e;
    e.voided = count(db, QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 作废日期 IS NOT NULL") + run);
    const QString decided = QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 作废日期 IS NULL AND 审批日期 IS NOT NULL AND ");
    // A decided form whose 审批通过 is NULL counts as rejected; without COALESCE the comparison would
    // be unknown and the form would appear nowhere.
    e.rejected = count(db, decided + QStringLiteral("COALESCE(审批通过, 0) <> 1") + run);
    e.paid = count(db, decided + QStringLiteral("审批通过 = 1 AND 报销支付单编号 IS NOT NULL") + run);
    e.returned = count(db, decided + QStringLiteral("审批通过 = 1 AND 报销支付单编号 IS NULL AND 出纳退回 = 1") + run);
    return e;
}

// Adds up over the users. value() gives an empty map or 0 for a name that was not journaled, so an
// unknown operation counts as 0.
int Journals::total(const QString &op, const QString &outcome) const {
    int n = 0;
    for (const auto &perOp : counts)
        n += perOp.value(op).value(outcome);
    return n;
}

// The order here is the order of the printed table. Run it when the workstations have stopped: the
// checks use many separate queries, and writes between two of them would show up as differences.
std::vector<Invariant> checkInvariants(const db::Db &db, const Journals &journals, const QStringList &users,
                                       int planRowBase, int forms) {
    std::vector<Invariant> out{uniqueNumbers(db), onePendingStep(db), noStepDecidedTwice(db)};
    for (Invariant &i : paymentInvariants(db))
        out.push_back(i);
    out.push_back(headersEqualLines(db));
    out.push_back(runningReportAgrees(db));
    out.push_back(everyFormEnded(db, forms));
    out.push_back(reportedEqualsHeld(db, journals, users, planRowBase));
    out.push_back(noErrorReachedUser(journals));
    return out;
}

// Writes a Markdown table. The three texts go in with one arg() call, so a percent sign with a
// digit inside `found` is not taken for a placeholder.
QString invariantTable(const std::vector<Invariant> &rows) {
    QString t = QStringLiteral("| invariant | holds | found |\n|---|---|---|\n");
    for (const Invariant &r : rows)
        t += QStringLiteral("| %1 | %2 | %3 |\n").arg(r.name, r.holds ? QStringLiteral("yes") : QStringLiteral("NO"), r.found);
    return t;
}

}  // namespace load
