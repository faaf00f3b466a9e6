#include "reimbursement/EntryData.h"

#include "funds/FundTables.h"
#include "ledger/CountingRule.h"
#include "core/Connection.h"
#include "core/PostHolders.h"
#include "masterdata/SubjectData.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "reimbursement/BankListFiles.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormNumber.h"
#include "reimbursement/FormStates.h"
#include "platform/util/DoorChecks.h"
#include "platform/db/GuardedWrite.h"

#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <map>

namespace reimbursement {

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

QVariant money(const Money &m) { return QVariant::fromValue(m); }

QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }

const char *const kKindWords[] = {"办学经费", "专项经费", "课题经费", "额度报销"};

// Where each kind keeps its funds, for the lock that a new form takes on
// its fund. Fixed names, never user text.
struct FundTable {
    const char *table;
    const char *key;
};
const FundTable kFundTables[] = {
    {"经费类别设置", "经费类别编号"}, {"ZX专项信息", "专项编号"}, {"KT课题信息", "课题编号"}, {"额度计划", "编号"}};

QString maxLinesRefusal() {
    return QStringLiteral("一张报销单最多填写 %1 行，第 %2 行不能保存!").arg(kEntryLines).arg(kEntryLines + 1);
}

// ------------------------------------------------------------ lists

// The list's columns, then the whole row its image compares.
QString listColumns() {
    return QStringLiteral(
               "SELECT 报销单ID, 报销单编号, 报销日期, 摘要, 报销单类别, 付款方式, 金额, 经费类别, 作废日期, 报批日期, "
               "审批日期, 审批通过, 报销支付单编号, 出纳退回, 财务支付确认日期, ") +
           FormRecord::shape().selectList() + QStringLiteral(" FROM 报销单表");
}

FormListRow listRowOf(const QSqlRecord &r) {
    FormListRow row;
    row.id = r.value(0).toLongLong();
    row.number = r.value(1).toString();
    row.date = dates::dateFromDb(r.value(2));
    row.summary = r.value(3).toString();
    row.kind = r.value(4).toString();
    row.payment = r.value(5).toString();
    row.amount = Money::fromVariant(r.value(6));
    row.fund = r.value(7).toString();
    row.state = formStateColumns(r);
    row.paidOn = dates::dateFromDb(r.value(14));
    return row;
}

std::vector<FundItem> codeNameItems(const std::vector<QSqlRecord> &rows) {
    std::vector<FundItem> out;
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toString(), r.value(1).toString(), {}, {}, {}});
    return out;
}

// `only`, when not empty, narrows a list to that one fund: the same rule
// answers whether a user may book on it.
QString onlyFundCondition(const char *column, const QString &only, QVariantList &binds) {
    if (only.isEmpty())
        return {};
    binds << only;
    return u(" AND %1 = ?").arg(u(column));
}

// The number of the year's annual plan once it has started; empty before.
QString startedAnnualPlan(const db::Db &db, int year) {
    const std::optional<plan::AnnualPlanHeader> annual = plan::loadAnnualPlan(db, year);
    return annual && annual->isStarted() ? annual->number : QString();
}

FundList schoolFunds(const db::Db &db, int year, const QString &only) {
    FundList list;
    list.startedPlan = startedAnnualPlan(db, year);
    if (list.startedPlan.isEmpty())
        return list;
    QVariantList binds{list.startedPlan};
    const QString narrowed = onlyFundCondition("经费类别", only, binds);
    list.items = codeNameItems(db.rows(u("SELECT DISTINCT 经费类别, 经费类别名称 FROM 预算详细 WHERE 计划编号 = ?") + narrowed +
                                           u(" ORDER BY 经费类别"),
                                       binds));
    return list;
}

FundList specialFunds(const db::Db &db, const QString &userId, const QDate &formDate, const QString &only) {
    FundList list;
    QVariantList binds{monthStart(formDate), userId};
    const QString narrowed = onlyFundCondition("专项编号", only, binds);
    list.items = codeNameItems(db.rows(
        u("SELECT 专项编号, 专项名称 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL "
          "AND (终止日期 IS NULL OR 终止日期 >= ?) AND 专项编号 IN (SELECT j.专项编号 FROM ZX专项经费经办人员 j "
          "WHERE %1 AND j.终止日期 IS NULL)")
                .arg(core::heldByUser(db, u("j.岗位"))) +
            narrowed + u(" ORDER BY 专项编号"),
        binds));
    return list;
}

// One item per current membership, as the project's members are listed.
FundList researchFunds(const db::Db &db, const QString &userId, const QString &only) {
    FundList list;
    QVariantList binds{userId};
    const QString narrowed = onlyFundCondition("i.课题编号", only, binds);
    list.items = codeNameItems(db.rows(u("SELECT i.课题编号, i.课题名称 FROM KT课题信息 i INNER JOIN KT课题小组成员 m "
                                         "ON i.课题编号 = m.课题编号 WHERE m.工号 = ? AND m.退出日期 IS NULL "
                                         "AND i.锁定 = 1 AND i.终止日期 IS NULL") +
                                           narrowed + u(" ORDER BY i.课题编号, m.ID"),
                                       binds));
    return list;
}

// What the user's counted forms use of each of his quota plans.
std::map<QString, Money> quotaUsed(const db::Db &db, const QString &userId, qint64 excludedFormId,
                                   const QString &onlyPlan = QString()) {
    QString sql = u("SELECT 经费类别, SUM(金额) FROM 报销单表 WHERE 报销单类别 = ? AND 报销人 = ? AND 报销单ID <> ? AND ") +
                  quotaCountedCondition();
    QVariantList binds{fundKindWord(FundKind::Quota), userId, excludedFormId};
    if (!onlyPlan.isEmpty()) {
        sql += u(" AND 经费类别 = ?");
        binds << onlyPlan;
    }
    std::map<QString, Money> used;
    for (const QSqlRecord &r : db.rows(sql + u(" GROUP BY 经费类别"), binds))
        used[r.value(0).toString()] = Money::fromVariant(r.value(1));
    return used;
}

FundList quotaFunds(const db::Db &db, const QString &userId, const QDate &formDate, qint64 formId,
                    const QString &only) {
    FundList list;
    const QDate first = monthStart(formDate);
    const std::map<QString, Money> used = quotaUsed(db, userId, formId, only);
    QVariantList binds{userId, first.addMonths(1), first};
    const QString narrowed = onlyFundCondition("e.编号", only, binds);
    for (const QSqlRecord &r :
         db.rows(u("SELECT e.编号, e.名称, d.额度, e.经费科目, k.科目名称 FROM 额度计划详细 d "
                   "INNER JOIN 额度计划 e ON d.编号 = e.编号 INNER JOIN 财务科目 k ON e.经费科目 = k.科目代号 "
                   "WHERE d.工号 = ? AND e.拨付日期 IS NOT NULL AND e.开始日期 < ? "
                   "AND (e.终止日期 IS NULL OR e.终止日期 >= ?)") +
                     narrowed + u(" ORDER BY e.编号"),
                 binds)) {
        FundItem item{r.value(0).toString(), r.value(1).toString(), Money::fromVariant(r.value(2)),
                      r.value(3).toString(), r.value(4).toString()};
        if (const auto it = used.find(item.code); it != used.end())
            item.remainder -= it->second;
        list.items.push_back(item);
    }
    return list;
}

// The items of a category in a plan, in code order, each with whether a
// form may charge it (用于报销 = 1).
struct PlanItem {
    SubjectItem subject;
    bool reimbursable = false;
};
std::vector<PlanItem> categoryItems(const db::Db &db, const QString &plan, const QString &category) {
    std::vector<PlanItem> out;
    for (const QSqlRecord &r : db.rows(u("SELECT 经费编号, 经费名称, 用于报销 FROM 预算详细 WHERE 计划编号 = ? "
                                         "AND 经费类别 = ? ORDER BY 经费编号"),
                                       {plan, category}))
        out.push_back({{r.value(0).toString(), r.value(1).toString()}, r.value(2).toInt() == 1});
    return out;
}

std::vector<SubjectItem> reimbursableOf(const std::vector<PlanItem> &items) {
    std::vector<SubjectItem> out;
    for (const PlanItem &i : items)
        if (i.reimbursable)
            out.push_back(i.subject);
    return out;
}

std::vector<SubjectItem> subjectItems(const std::vector<QSqlRecord> &rows) {
    std::vector<SubjectItem> out;
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

// ------------------------------------------------------------ writes

// The subject of a line to write, held against deletion until the commit;
// its kind word and cost category go into the line.
std::optional<masterdata::SubjectBooking> lockSubject(const db::Db &db, const QString &code) {
    if (!db::lockRow(db, u("财务科目"), u("科目代号"), code, db::Lock::Share))
        return std::nullopt;
    return masterdata::readSubjectBooking(db, code);
}

QString goneSubject(const QString &code) { return QStringLiteral("科目“%1”已不存在，不能保存!").arg(code); }

// New lines in one statement, in their order, each with its subject's
// booking (bookings[i] for lines[i]).
void insertLines(const db::Db &db, qint64 formId, const std::vector<LineEntry> &lines,
                 const std::vector<masterdata::SubjectBooking> &bookings, const QString &userId) {
    QStringList rows;
    QVariantList values;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineEntry &l = lines[i];
        rows << u("(?, ?, ?, ?, ?, ?, ?, %1)").arg(db.dialect().now());
        values << formId << l.summary << l.subjectCode << money(l.amount) << db::orNull(bookings[i].kindWord)
               << db::orNull(bookings[i].costCategory) << userId;
    }
    db.execAffected(u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别, CzyDH, updatedate) "
                      "VALUES ") + rows.join(u(", ")),
                    values);
}

// The subjects of new lines held until the commit, with their bookings in
// line order, all read in one statement; the refusal naming the first one
// that is gone.
std::optional<db::WriteResult> lockNewLineSubjects(const db::Db &db, const std::vector<LineEntry> &lines,
                                                   std::vector<masterdata::SubjectBooking> &bookings) {
    QStringList codes;
    for (const LineEntry &l : lines)
        codes << l.subjectCode;
    const std::map<QString, masterdata::SubjectBooking> held = masterdata::lockSubjectBookings(db, codes);
    for (const LineEntry &l : lines) {
        const auto booking = held.find(l.subjectCode);
        if (booking == held.end())
            return db::WriteResult::refused(goneSubject(l.subjectCode));
        bookings.push_back(booking->second);
    }
    return std::nullopt;
}

// Adds the new lines, all in one statement, and rewrites the stored ones,
// each held as the window read it by the caller (`storedSubjects[i]` is the
// subject line i holds now). A stored line keeps the kind word and cost
// category that another program wrote while its subject stays the same.
db::WriteResult writeLines(const db::Db &db, qint64 formId, const std::vector<LineEntry> &lines,
                           const std::vector<QString> &storedSubjects, const QString &userId) {
    std::vector<LineEntry> added;
    for (const LineEntry &l : lines)
        if (!l.stored)
            added.push_back(l);
    if (!added.empty()) {
        std::vector<masterdata::SubjectBooking> bookings;
        if (const auto refusal = lockNewLineSubjects(db, added, bookings))
            return *refusal;
        insertLines(db, formId, added, bookings, userId);
    }
    const QString now = db.dialect().now();
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineEntry &l = lines[i];
        if (!l.stored)
            continue;
        masterdata::SubjectBooking booking;
        if (storedSubjects[i] != l.subjectCode) {
            const auto b = lockSubject(db, l.subjectCode);
            if (!b)
                return db::WriteResult::refused(goneSubject(l.subjectCode));
            booking = *b;
        } else if (const auto b = masterdata::readSubjectBooking(db, l.subjectCode)) {
            booking = *b;
        }
        const int changed = db.execAffected(
            u("UPDATE 报销单明细 SET 摘要 = ?, "
              "报销类型 = CASE WHEN 科目代号 = ? AND COALESCE(报销类型, '') <> '' THEN 报销类型 ELSE ? END, "
              "报销费用类别 = CASE WHEN 科目代号 = ? AND COALESCE(报销费用类别, '') <> '' THEN 报销费用类别 ELSE ? END, "
              "科目代号 = ?, 金额 = ?, updatedate = %1, CzyDH = ? WHERE ID = ? AND 报销单ID = ?")
                .arg(now),
            {l.summary, l.subjectCode, db::orNull(booking.kindWord), l.subjectCode, db::orNull(booking.costCategory),
             l.subjectCode, money(l.amount), userId, l.stored->key(), formId});
        if (changed != 1)
            return db::WriteResult::gone(QStringLiteral("报销单明细"));
    }
    return db::WriteResult::done();
}

// The header's 金额 and 摘要: those of its lines, every line counted.
struct HeaderSums {
    Money total;
    QString summary;
};
template <typename Lines>
HeaderSums headerSumsOf(const Lines &lines) {
    HeaderSums out;
    QStringList summaries;
    for (const auto &l : lines) {
        out.total += l.amount;
        summaries << l.summary;
    }
    out.summary = joinSummaries(summaries);
    return out;
}

// The header follows the lines as stored.
void settleHeader(const db::Db &db, qint64 formId) {
    const HeaderSums sums = headerSumsOf(readFormLines(db, formId));
    db.exec(u("UPDATE 报销单表 SET 金额 = ?, 摘要 = ? WHERE 报销单ID = ?"), {money(sums.total), sums.summary, formId});
}

// The payee's boxes of the chosen method, by their captions, go into the
// bank's list files: a "|" or a pasted line break there would forge a line.
std::optional<db::WriteResult> refusePayee(const FormDraft &d) {
    const std::pair<QString, QString> boxes[] = {
        {QStringLiteral("开户银行"), d.cash ? d.cardBank : d.payeeBank},
        {d.cash ? QStringLiteral("卡号") : QStringLiteral("银行账号"), d.cash ? d.cardNumber : d.payeeAccount},
        {QStringLiteral("对方单位"), d.cash ? QString() : d.payee},
    };
    for (const auto &[box, text] : boxes)
        if (const std::optional<QString> refusal = bankBoxRefusal(box, text))
            return db::WriteResult::refused(*refusal);
    return std::nullopt;
}

// What a line would be refused for in the voucher's boxes: an amount beyond
// the cents, or a stored line named twice (it would be written twice).
std::optional<db::WriteResult> refuseLines(const std::vector<LineEntry> &lines) {
    QSet<QString> stored;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto refusal = door::amountRefusal(lines[i].amount, QStringLiteral("第 %1 行的金额").arg(i + 1)))
            return db::WriteResult::refused(*refusal);
        if (!lines[i].stored)
            continue;
        const QString key = db::comparedText(lines[i].stored->key());
        if (stored.contains(key))
            return db::WriteResult::refused(QStringLiteral("第 %1 行与前面的一行是同一条明细，不能保存!").arg(i + 1));
        stored.insert(key);
    }
    return std::nullopt;
}

std::optional<db::WriteResult> refuseDraft(const FormDraft &d) {
    if (d.lines.empty())
        return db::WriteResult::refused(QStringLiteral("不能保存空白报销单!"));
    if (int(d.lines.size()) > kEntryLines)
        return db::WriteResult::refused(maxLinesRefusal());
    if (!d.date.isValid())
        return db::WriteResult::refused(QStringLiteral("日期格式输入不正确!"));
    if (const auto refusal = refuseLines(d.lines))
        return refusal;
    return refusePayee(d);
}

// The payee columns of the chosen method with their values.
std::pair<QStringList, QVariantList> payeeColumns(const FormDraft &d) {
    if (d.cash)
        return {{u("发卡银行"), u("银行卡号")}, {db::orNull(d.cardBank), db::orNull(d.cardNumber)}};
    return {{u("对方单位名称"), u("对方银行"), u("对方帐号")},
            {db::orNull(d.payee), db::orNull(d.payeeBank), db::orNull(d.payeeAccount)}};
}

}  // namespace

QString fundKindWord(FundKind kind) { return u(kKindWords[int(kind)]); }

std::optional<FundKind> fundKindOf(const QString &word) {
    for (int i = 0; i < 4; ++i)
        if (word == u(kKindWords[i]))
            return FundKind(i);
    return std::nullopt;
}

std::optional<BankCard> readBankCard(const db::Db &db, const QString &userId) {
    const auto rows = db.rows(u("SELECT 银行, 卡号 FROM 银行卡设置 WHERE 员工编号 = ? ORDER BY ID"), {userId});
    if (rows.empty())
        return std::nullopt;
    return BankCard{rows[0].value(0).toString(), rows[0].value(1).toString()};
}

std::vector<FormListRow> listForms(const db::Db &db, const QString &userId, ListFilter filter, const QDate &today,
                                   const QDate &from, const QDate &to) {
    QString sql = listColumns() + u(" WHERE 报销人 = ?");
    QVariantList binds{userId};
    const QDate first = monthStart(today);
    switch (filter) {
    case ListFilter::Default:
        sql += u(" AND ((报销日期 >= ? AND 报销日期 < ?) OR (报批日期 IS NULL AND 作废日期 IS NULL) "
                 "OR (报批日期 IS NOT NULL AND 审批日期 IS NULL) OR (审批日期 >= ? AND 审批日期 < ?))");
        binds << first << first.addMonths(1) << first << first.addMonths(1);
        break;
    case ListFilter::Unsubmitted:
        sql += u(" AND 报批日期 IS NULL AND 作废日期 IS NULL");
        break;
    case ListFilter::UnderReview:
        sql += u(" AND 报批日期 IS NOT NULL AND 审批日期 IS NULL");
        break;
    case ListFilter::Approved:
    case ListFilter::Rejected:
        sql += u(" AND 审批日期 IS NOT NULL AND 作废日期 IS NULL AND 审批通过 = ? AND 报销日期 >= ? AND 报销日期 < ?");
        binds << (filter == ListFilter::Approved ? 1 : 0) << from << to.addDays(1);
        break;
    }
    sql += u(" ORDER BY LENGTH(报销单编号), 报销单编号");
    std::vector<FormListRow> out;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next()) {
        out.push_back(listRowOf(q.record()));
        out.back().handle = FormRecord::handleOf(out.back().id);
        out.back().image = FormRecord::imageOf(q.record());
    }
    return out;
}

std::optional<FormListRow> readListRow(const db::Db &db, qint64 formId) {
    const auto rows = db.rows(listColumns() + u(" WHERE 报销单ID = ?"), {formId});
    if (rows.empty())
        return std::nullopt;
    FormListRow row = listRowOf(rows[0]);
    row.handle = FormRecord::handleOf(row.id);
    row.image = FormRecord::imageOf(rows[0]);
    return row;
}

namespace {

// "department post" of a step by their names, by the code of one that is no
// longer in the organisation tables.
QString stepPlace(const QString &deptName, const QString &deptCode, const QString &postName, const QString &postCode) {
    return (deptName.isEmpty() ? deptCode : deptName) + QLatin1Char(' ') + (postName.isEmpty() ? postCode : postName);
}

// The frozen steps after the last recorded one, while that one is pending: a
// decided last step either ended the route or its successor is recorded.
void appendRouteAhead(const db::Db &db, qint64 formId, std::vector<RouteHistoryRow> &out) {
    const auto last = db.rows(u("SELECT 审批环节序号, 审批日期 FROM 报销单审批 WHERE 报销单ID = ? "
                                "ORDER BY 审批环节序号 DESC, ID DESC"),
                              {formId});
    if (last.empty() || !last[0].isNull(1))
        return;
    for (const QSqlRecord &r :
         db.rows(u("SELECT d.职能部门名称, a.部门代号, p.岗位名称, a.岗位代号, y.姓名 FROM 报销审批路径 a "
                   "LEFT JOIN 岗位信息new p ON p.岗位代号 = a.岗位代号 "
                   "LEFT JOIN 职能部门new d ON d.职能部门编号 = a.部门代号 LEFT JOIN 员工档案 y ON y.工号 = p.工号 "
                   "WHERE a.报销单ID = ? AND a.审批环节序号 > ? ORDER BY a.审批环节序号"),
                 {formId, last[0].value(0)})) {
        RouteHistoryRow s;
        s.deptPost = stepPlace(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString());
        s.approver = r.value(4).toString();
        s.ahead = true;
        out.push_back(s);
    }
}

}  // namespace

std::vector<RouteHistoryRow> readRouteHistory(const db::Db &db, qint64 formId) {
    std::vector<RouteHistoryRow> out;
    // A step whose post or department has gone is listed all the same: a
    // pending one would otherwise vanish from view.
    for (const HistoryStep &step : readApprovalSteps(db, formId, StepsOutsideOrganisation::Listed)) {
        RouteHistoryRow s;
        s.deptPost = stepPlace(step.deptName, step.deptCode, step.postName, step.postCode);
        s.approver = step.approver;
        s.opinion = step.opinion;
        s.decidedAt = step.decidedAt;
        s.agreed = step.agreement != 0;  // here any value but 0 is an agreement
        out.push_back(s);
    }
    appendRouteAhead(db, formId, out);
    return out;
}

namespace {

// The funds of a kind the user may book on, or with `only` that one fund
// when he may.
FundList fundsOfKind(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, qint64 formId,
                     const QString &only) {
    switch (kind) {
    case FundKind::School: return schoolFunds(db, formDate.year(), only);
    case FundKind::Special: return specialFunds(db, userId, formDate, only);
    case FundKind::Research: return researchFunds(db, userId, only);
    case FundKind::Quota: return quotaFunds(db, userId, formDate, formId, only);
    }
    return {};
}

}  // namespace

FundList listFunds(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, qint64 formId) {
    return fundsOfKind(db, kind, userId, formDate, formId, QString());
}

bool mayBookOn(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, const QString &fund) {
    return !fund.isEmpty() && !fundsOfKind(db, kind, userId, formDate, 0, fund).items.empty();
}

std::vector<SubjectItem> listSubjects(const db::Db &db, FundKind kind, const QString &fundCode,
                                      const QString &startedPlan) {
    switch (kind) {
    case FundKind::School: return reimbursableOf(categoryItems(db, startedPlan, fundCode));
    case FundKind::Special:
        return subjectItems(db.rows(u("SELECT z.经费代号, k.科目名称 FROM ZX专项经费计划 z INNER JOIN 财务科目 k "
                                      "ON z.经费代号 = k.科目代号 WHERE z.专项编号 = ? ORDER BY z.经费代号"),
                                    {fundCode}));
    case FundKind::Research:
        return subjectItems(db.rows(u("SELECT z.经费代号, k.科目名称 FROM KT课题经费计划 z INNER JOIN 财务科目 k "
                                      "ON z.经费代号 = k.科目代号 WHERE z.课题编号 = ? "
                                      "ORDER BY LENGTH(z.经费代号), z.经费代号"),
                                    {fundCode}));
    case FundKind::Quota:
        return subjectItems(db.rows(u("SELECT e.经费科目, k.科目名称 FROM 额度计划 e INNER JOIN 财务科目 k "
                                      "ON e.经费科目 = k.科目代号 WHERE e.编号 = ?"),
                                    {fundCode}));
    }
    return {};
}

QString quotaCountedCondition() {
    // A form not yet submitted holds its amount until it is voided; a
    // submitted one by the counting rule, returned forms left out.
    return u("报销单表.作废日期 IS NULL AND (报销单表.报批日期 IS NULL OR (1 = 1") +
           ledger::countedCondition(ledger::kWithoutCashierReturned) + u("))");
}

std::optional<Money> quotaRemainder(const db::Db &db, const QString &userId, const QString &planNumber,
                                    qint64 excludedFormId) {
    const QVariant allowance =
        db.scalar(u("SELECT 额度 FROM 额度计划详细 WHERE 编号 = ? AND 工号 = ?"), {planNumber, userId});
    if (allowance.isNull() &&
        db.rows(u("SELECT 1 FROM 额度计划详细 WHERE 编号 = ? AND 工号 = ?"), {planNumber, userId}).empty())
        return std::nullopt;
    const std::map<QString, Money> used = quotaUsed(db, userId, excludedFormId, planNumber);
    const auto it = used.find(planNumber);
    return Money::fromVariant(allowance) - (it == used.end() ? Money() : it->second);
}

namespace {

// The draft as its writes check and store it: codes without blanks around
// them.
FormDraft checkedAtDoor(const FormDraft &given) {
    FormDraft d = given;
    d.fund = door::code(d.fund);
    for (LineEntry &l : d.lines)
        l.subjectCode = door::code(l.subjectCode);
    return d;
}

// A fund as a new form meets it: whether the user may book on it (the rule
// of listFunds) and, when he may, the subjects its lines may take
// (listSubjects).
struct FundOffer {
    bool offered = false;
    std::vector<SubjectItem> subjects;
};
FundOffer offerOf(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, const QString &fund) {
    if (kind == FundKind::School) {
        // The category's items in the started plan answer both in one read:
        // the plan offers the fund when it holds any of them (as the list's
        // DISTINCT of the plan's categories), and its reimbursable ones are
        // the subjects.
        const QString plan = startedAnnualPlan(db, formDate.year());
        const std::vector<PlanItem> items = plan.isEmpty() ? std::vector<PlanItem>() : categoryItems(db, plan, fund);
        return {!items.empty(), reimbursableOf(items)};
    }
    const FundList funds = fundsOfKind(db, kind, userId, formDate, 0, fund);
    if (funds.items.empty())
        return {};
    return {true, listSubjects(db, kind, fund, funds.startedPlan)};
}

db::WriteResult notOfferedRefusal(FundKind kind, const QString &fund) {
    return db::WriteResult::refused(QStringLiteral("您不能在%1“%2”上报销，不能保存!").arg(fundKindWord(kind), fund));
}

// A line's subject must be one the fund offers (the list the voucher picks
// from), not merely a subject that exists.
std::optional<db::WriteResult> refuseSubjectsOutsideFund(FundKind kind, const QString &fund,
                                                         const std::vector<SubjectItem> &subjects,
                                                         const std::vector<LineEntry> &lines) {
    QSet<QString> offered;
    for (const SubjectItem &item : subjects)
        offered << item.code;
    for (const LineEntry &l : lines)
        if (!offered.contains(l.subjectCode))
            return db::WriteResult::refused(QStringLiteral("科目“%1”不是%2“%3”可以报销的科目，不能保存!")
                                                .arg(l.subjectCode, fundKindWord(kind), fund));
    return std::nullopt;
}

}  // namespace

namespace {

// The form as the save under way stored it, read inside that save.
SavedForm savedForm(const db::Db &db, qint64 formId) {
    return {*readFormHeader(db, formId), readFormLines(db, formId), *readListRow(db, formId)};
}

// Whether two reads of one form agree but for its number, which the commit
// writes on PostgreSQL.
bool sameButNumber(const db::Image<FormRecord> &a, const db::Image<FormRecord> &b) {
    for (const QString &column : FormRecord::shape().columns)
        if (column != u("报销单编号") && column != u("流水号") && a.value(column) != b.value(column))
            return false;
    return true;
}

// The new form as saved, with the number its commit gave it.
void takeNumberWrittenAtCommit(const db::Db &db, SavedForm &saved) {
    std::optional<FormHeader> now = readFormHeader(db, saved.header.id);
    std::optional<FormListRow> listed = readListRow(db, saved.header.id);
    if (!now || !listed || now->number == saved.header.number)
        return;
    if (now->image && saved.header.image && sameButNumber(*now->image, *saved.header.image)) {
        saved.header = *now;
        saved.listRow = *listed;
        return;
    }
    saved.header.number = now->number;
    saved.listRow.number = now->number;
}

}  // namespace

db::WriteResult createForm(const db::Db &db, const core::ActingUser &user, const FormDraft &given, SavedForm *saved) {
    db::GuardedWrite guard;
    const FormDraft d = checkedAtDoor(given);
    if (d.fund.isEmpty())
        return db::WriteResult::refused(QStringLiteral("请先选择%1!").arg(fundKindWord(d.kind)));
    if (const auto refusal = refuseDraft(d))
        return *refusal;
    const FundTable &fundTable = kFundTables[int(d.kind)];
    const auto payee = payeeColumns(d);
    QString columns = u("报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
                        "报销人姓名, 报销人, CzyDH, updatedate");
    QString marks = u("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") + db.dialect().now();
    for (const QString &c : payee.first) {
        columns += u(", ") + c;
        marks += u(", ?");
    }
    const HeaderSums sums = headerSumsOf(d.lines);
    // The number's year is the server's, as every workstation reads it: not
    // a workstation's clock, nor a year a caller picks.
    const int year = core::serverDate(db).year();
    const db::WriteResult made = db::writeWithNewNumber(db, formNumbering(year), [&](db::NumberTaker &number) {
        // The maker as the archive keeps him, at the post he acts in: the
        // form is booked in that post's department.
        const core::Acting acting = core::actAs(db, user, kEntryRight);
        if (!acting)
            return *acting.refusal;
        const core::Actor &maker = acting.actor;
        // Fund and subjects are held until the commit.
        if (!db::lockRow(db, u(fundTable.table), u(fundTable.key), d.fund, db::Lock::Share))
            return db::WriteResult::refused(QStringLiteral("经费“%1”已不存在，不能保存!").arg(d.fund));
        const FundOffer offer = offerOf(db, d.kind, maker.employeeId, d.date, d.fund);
        if (!offer.offered)
            return notOfferedRefusal(d.kind, d.fund);
        std::vector<masterdata::SubjectBooking> bookings;
        if (const auto refusal = lockNewLineSubjects(db, d.lines, bookings))
            return *refusal;
        if (const auto refusal = refuseSubjectsOutsideFund(d.kind, d.fund, offer.subjects, d.lines))
            return *refusal;
        // The form and its lines go in under a number of their own; its
        // number is taken last (on PostgreSQL by the commit itself), so
        // that every other form waits only for this one's number and its
        // commit, not for its rows.
        QVariantList values{db::provisionalNumber(), QVariant(),   db::orNull(maker.dept), fundKindWord(d.kind),
                            d.fund,                  d.date,       sums.summary,           money(sums.total),
                            d.cash ? kCash : kOnlineBank, maker.name, maker.employeeId, maker.employeeId};
        values << payee.second;
        const qint64 id = db.insertReturningId(u("INSERT INTO 报销单表 (%1) VALUES (%2)").arg(columns, marks), values,
                                               u("报销单ID"));
        insertLines(db, id, d.lines, bookings, maker.employeeId);
        number.writeAtCommit(u("报销单ID"), id);
        if (saved)
            *saved = savedForm(db, id);
        return db::WriteResult::done(id);
    });
    if (made.isDone() && saved && db.dialect().isPostgres())
        takeNumberWrittenAtCommit(db, *saved);
    return made;
}

db::WriteResult modifyForm(const db::Db &db, const core::ActingUser &user, const db::Image<FormRecord> &asRead,
                           const FormDraft &given, SavedForm *saved) {
    db::GuardedWrite guard;
    const FormDraft d = checkedAtDoor(given);
    if (const auto refusal = refuseDraft(d))
        return *refusal;
    const qint64 formId = asRead.key().toLongLong();
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kEntryRight);
    if (!acting)
        return *acting.refusal;
    const HeldForm held = holdForm(db, asRead, FormAction::Change);
    if (!held)
        return *held.refusal;
    const QString number = held.stored.value(u("报销单编号")).toString();
    if (held.stored.value(u("报销单来源")).toString() == kContractPaymentSource)
        return db::WriteResult::refused(kGeneratedFormFixed);
    if (const auto refusal = notMakersRefusal(db, acting.actor, held.stored, QStringLiteral("修改")))
        return *refusal;
    // The stored form's fund, whatever fund the caller names: a form moved
    // to another date must be one its maker may book on that date, as a new
    // form dated so is (and its lines take that date's subjects).
    const QString fund = held.stored.value(u("经费类别")).toString();
    const auto kind = fundKindOf(held.stored.value(u("报销单类别")).toString());
    const bool redated = dates::dateFromDb(asRead.value(u("报销日期"))) != d.date;
    if (kind && redated && !mayBookOn(db, *kind, acting.actor.employeeId, d.date, fund))
        return notOfferedRefusal(*kind, fund);
    // Each stored line as the window read it, under this form; the lines
    // whose subject is new or changed.
    std::vector<QString> storedSubjects(d.lines.size());
    std::vector<LineEntry> changedSubjects;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const LineEntry &l = d.lines[i];
        if (l.stored) {
            const db::HoldOutcome line =
                db::holdUnder(db, asRead, *l.stored, db::Lock::Update, QStringLiteral("报销单“%1”的明细").arg(number));
            if (!line)
                return *line.refusal;
            storedSubjects[i] = line.stored.value(u("科目代号")).toString();
        }
        if (storedSubjects[i] != l.subjectCode || !l.stored || redated)
            changedSubjects.push_back(l);
    }
    // The fund decides which subjects its new or changed lines may take.
    if (kind && !changedSubjects.empty()) {
        const QString startedPlan = *kind == FundKind::School ? startedAnnualPlan(db, d.date.year()) : QString();
        if (const auto refusal = refuseSubjectsOutsideFund(*kind, fund, listSubjects(db, *kind, fund, startedPlan),
                                                           changedSubjects))
            return *refusal;
    }
    const auto [payeeNames, payeeValues] = payeeColumns(d);
    QString sets = u("报销日期 = ?, 付款方式 = ?");
    for (const QString &c : payeeNames)
        sets += u(", ") + c + u(" = ?");
    QVariantList values{d.date, d.cash ? kCash : kOnlineBank};
    values << payeeValues << acting.actor.employeeId;
    values << formId << acting.actor.employeeId;
    const int changed = db.execAffected(u("UPDATE 报销单表 SET %1, updatedate = %2, CzyDH = ? "
                                          "WHERE 报销单ID = ? AND 报销人 = ? AND 报批日期 IS NULL AND 作废日期 IS NULL")
                                            .arg(sets, db.dialect().now()),
                                        values);
    if (changed != 1)
        return db::WriteResult::changedMeanwhile(QStringLiteral("报销单“%1”").arg(number));
    const db::WriteResult lines = writeLines(db, formId, d.lines, storedSubjects, acting.actor.employeeId);
    if (!lines.isDone())
        return lines;
    settleHeader(db, formId);
    if (saved)
        *saved = savedForm(db, formId);
    tx.commit();
    return db::WriteResult::done(formId);
}

}  // namespace reimbursement
