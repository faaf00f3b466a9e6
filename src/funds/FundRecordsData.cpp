/*
 * Stores, lists, changes and deletes the records of money arriving on a fund or allocated to it,
 * each a header row with detail rows tied to it by record number, not by ID. One set of templates
 * serves four families: a RecordFamily supplies the table and column names the SQL is built from,
 * and its allocation flag switches on the budget plan columns and checks. Loads return rows
 * together with an image, which a later change or delete hands back to show what was read. Writes
 * take the fund's lock first, then check, then store. Details keep snapshots of the plan and of
 * earlier shares, so a record can be changed or deleted only while its fund has none of a later
 * day.
 */
#include "funds/FundRecordsData.h"

#include "funds/FundTables.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace funds {

namespace {

// Fills a family for one kind of receipt; the column names set as literals here are common to the
// receipt families, the parameters are what differs. Note that fundCode holds the name of a
// column, not a code, and that the same column name is used in the header, fund and plan tables.
RecordFamily receiptFamily(const char *header, const char *fund, const char *code, const char *name,
                           const char *start, const char *plan, const char *control) {
    RecordFamily f;
    f.headerTable = QString::fromUtf8(header);
    // The detail table is named after the header table with a fixed suffix, so a family copied
    // from another must set both names, not just the header's.
    f.detailTable = f.headerTable + QStringLiteral("明细");
    f.numberColumn = QStringLiteral("到款记录编号");
    f.dateColumn = QStringLiteral("到款日期");
    f.amountColumn = QStringLiteral("到款金额");
    f.priorColumn = QStringLiteral("已到位");
    f.shareColumn = QStringLiteral("到位金额");
    f.fundTable = QString::fromUtf8(fund);
    f.fundCode = QString::fromUtf8(code);
    f.fundName = QString::fromUtf8(name);
    f.fundStart = QString::fromUtf8(start);
    f.fundEnd = QStringLiteral("终止日期");
    f.planTable = QString::fromUtf8(plan);
    f.recordWord = QStringLiteral("到款");
    f.control = QString::fromUtf8(control);
    return f;
}

QVariant money(Money m) { return QVariant::fromValue(m); }

// The family's window, whose acts its writes are. The superuser, whom the
// menu gives every window, books records too.
core::Right recordRight(const RecordFamily &f) { return {f.control, f.control, true}; }

// The text starts with its own comma, so a family without levels can splice in an empty string and
// the select list stays valid.
QString levelColumn(const RecordFamily &f, const QString &alias) {
    return f.allocation ? QStringLiteral(", %1.级别").arg(alias) : QString();
}

// Refuses what no record may hold: an amount a box would not take (more
// than two decimals, too large), shares that do not add up to the amount.
std::optional<db::WriteResult> refuseAmounts(const RecordFamily &f, Money amount, const std::vector<Money> &shares) {
    // Each share is checked before it is added, so the sum is built only from amounts that passed.
    // Shares of 600.00 and 400.00 match an amount of 1000.00; 600.00 and 300.00 give 900.00 and
    // are refused. With no shares the sum keeps its starting value, and the amount must equal
    // that.
    const QString caption = f.recordWord + QStringLiteral("金额");
    Money sum;
    for (Money s : shares) {
        if (const auto refusal = amountAtDoor(s, caption))
            return refusal;
        sum += s;
    }
    if (const auto refusal = amountAtDoor(amount, caption))
        return refusal;
    if (sum != amount)
        return db::WriteResult::refused(sharesMismatchMessage(f));
    return std::nullopt;
}

// Allocations draw on a row of the started annual plan of the budget year
// and are dated in that year.
std::optional<db::WriteResult> refuseSource(const db::Db &db, const BudgetSource &s, const QDate &date) {
    // The year is compared first because it needs no query. The refusals are returned, not thrown,
    // and an empty optional lets the insert go on.
    if (date.year() != s.year)
        return db::WriteResult::refused(dateOutsideBudgetYearMessage(s.year));
    // Only a plan with a completed review date counts as started, and the category and item must
    // both be on the same plan row. The scalar is null when no such row exists, which the next
    // condition tests before it tries to lock the row.
    const QVariant row = db.scalar(
        QStringLiteral("SELECT 预算详细.ID FROM 预算计划 INNER JOIN 预算详细 ON 预算详细.计划编号 = 预算计划.计划编号"
                       " WHERE 预算计划.计划编号 = ? AND 预算计划.审核完成日期 IS NOT NULL"
                       " AND 预算详细.经费类别 = ? AND 预算详细.经费编号 = ?"),
        {s.planNumber, s.categoryCode, s.itemCode});
    // The plan row is held until the commit: it cannot go while the
    // allocation that draws on it is being stored.
    if (s.planNumber != plan::annualPlanNumber(s.year) || row.isNull() ||
        !db::lockRow(db, QStringLiteral("预算详细"), QStringLiteral("ID"), row, db::Lock::Share))
        return db::WriteResult::refused(QStringLiteral("预算经费类别“%1 %2”和项目“%3 %4”不在%5年度已执行的经费预算计划中，请核对！")
                                            .arg(s.categoryCode, s.categoryName, s.itemCode, s.itemName)
                                            .arg(s.year));
    return std::nullopt;
}

// The budget year of an allocation is the year of the plan it draws on.
int budgetYearOf(const QString &planNumber) { return planNumber.mid(3).toInt(); }

qint64 insertHeader(const db::Db &db, const RecordFamily &f, const NewRecord &r, const QString &number,
                    const QVariant &serial, const QString &userId) {
    // Column list, placeholders and parameters grow in step: six parameters plus the database's
    // own time for every family, five more for an allocation. A column added to one of the three
    // must be added to the others at the same position.
    QString columns = QStringLiteral("%1, %2, %3, %4, 流水号, CzyDH, UpdateDate")
                          .arg(f.numberColumn, f.fundCode, f.dateColumn, f.amountColumn);
    QString values = QStringLiteral("?, ?, ?, ?, ?, ?, ") + db.dialect().now();
    QVariantList params{number, r.fundCode, r.date, money(r.amount), serial, userId};
    if (f.allocation) {
        columns += QStringLiteral(", 计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称");
        values += QStringLiteral(", ?, ?, ?, ?, ?");
        const BudgetSource &s = r.source;
        params << s.planNumber << s.categoryCode << s.categoryName << s.itemCode << s.itemName;
    }
    return db.insertReturningId(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(f.headerTable, columns, values), params);
}

// The details of a record, in one statement.
void insertDetails(const db::Db &db, const RecordFamily &f, const QString &number,
                   const std::vector<SubjectShare> &subjects, const QString &userId) {
    // With no subjects the statement would end after VALUES and be invalid SQL, so nothing is
    // sent.
    if (subjects.empty())
        return;
    QStringList rows;
    QVariantList values;
    for (const SubjectShare &s : subjects) {
        // Each subject adds one group of seven placeholders and seven values in the same order, so
        // three subjects make three groups and 21 parameters. The time is written as SQL text and
        // takes no parameter.
        rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, %1)").arg(db.dialect().now());
        values << number << s.code << s.name << money(s.plan) << money(s.before) << money(s.share) << userId;
    }
    db.execAffected(QStringLiteral("INSERT INTO %1 (%2, 经费代号, 经费名称, 计划, %3, %4, CzyDH, UpdateDate) VALUES ")
                            .arg(f.detailTable, f.numberColumn, f.priorColumn, f.shareColumn) +
                        rows.join(QStringLiteral(", ")),
                    values);
}

// A record without a date would be stored without one (NULL) and drop out
// of every listing by date: refused in the window's words.
std::optional<db::WriteResult> invalidDateRefusal(const RecordFamily &f, const QDate &date) {
    if (date.isValid())
        return std::nullopt;
    return db::WriteResult::refused(f.recordWord + QStringLiteral("日期非法"));
}

// Nothing arrives on a fund, nor is allocated to it, after it has ended:
// neither a new record nor a record moved.
std::optional<db::WriteResult> endedFundRefusal(const db::Db &db, const RecordFamily &f, const QString &fundCode,
                                                const QDate &date) {
    // A fund without an end date, or one whose row is gone, yields an invalid date here and is not
    // refused. The end date itself still counts: for a fund ended on 30 June, a record of 30 June
    // passes and one of 1 July is refused.
    const QDate ended =
        dates::dateFromDb(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f.fundEnd, f.fundTable, f.fundCode),
                                    {fundCode}));
    if (ended.isValid() && date > ended)
        return db::WriteResult::refused(QStringLiteral("%1已于 %2 终止，%3日期不能晚于终止日期")
                                            .arg(fundCode, dates::show(ended), f.recordWord));
    return std::nullopt;
}

// One attempt of an insert: its checks and snapshots, then its number.
db::WriteResult insertOnce(const db::Db &db, const RecordFamily &f, const NewRecord &r, db::NumberTaker &number,
                           const QString &userId) {
    // The date is checked before anything is locked, and the later comparisons with the fund's end
    // and the budget year can then rely on a valid one.
    if (auto refusal = invalidDateRefusal(f, r.date))
        return *refusal;
    // The shared lock lets several inserts hold the fund at once but keeps out a change or delete
    // of a record, which takes the same row for update. Failing to get the row means the fund is
    // no longer there.
    if (!db::lockRow(db, f.fundTable, f.fundCode, r.fundCode, db::Lock::Share))
        return db::WriteResult::gone();
    if (auto refusal = endedFundRefusal(db, f, r.fundCode, r.date))
        return *refusal;
    // A fund's records are made one at a time, so that each one's snapshot
    // of the earlier shares holds the one before it; the fund's row stays
    // free for the forms booked on it meanwhile.
    db::takeTurn(db, f.headerTable, r.fundCode);
    if (f.allocation) {
        if (auto refusal = refuseSource(db, r.source, r.date))
            return *refusal;
    }
    // The snapshots of plan and earlier shares are read in the transaction
    // that stores them, so they hold what existed when the record was made.
    std::vector<SubjectShare> subjects = loadFundSubjects(db, f, r.fundCode);
    // The requested shares are matched to the planned subjects by code. A code listed twice adds
    // up in its subject, while both entries go into the list that is summed against the amount, so
    // the two totals agree. Subjects nobody gave a share stay in the list and get a detail row as
    // well, which keeps their plan and earlier shares on record.
    std::vector<Money> shares;
    for (const auto &[code, share] : r.shares) {
        auto s = std::find_if(subjects.begin(), subjects.end(), [&](const SubjectShare &x) { return x.code == code; });
        if (s == subjects.end())
            return db::WriteResult::refused(
                QStringLiteral("经费科目%1已不在经费计划中，请重新选择后再保存").arg(code));
        s->share += share;
        shares.push_back(share);
    }
    if (auto refusal = refuseAmounts(f, r.amount, shares))
        return *refusal;
    // The record and its details go in under a number of their own; the
    // number is taken last, so that records of other funds wait only for
    // this one's number and its commit.
    const QString provisional = db::provisionalNumber();
    // The serial is null at this point; the header's ID is needed first, because the number is
    // written into the row found by it.
    const qint64 id = insertHeader(db, f, r, provisional, QVariant(), userId);
    insertDetails(db, f, provisional, subjects, userId);
    const db::NewNumber n = number.writeInto(QStringLiteral("ID"), id);
    // The details were stored under the provisional number and would lose their header once that
    // has its final one, so they are moved over in the same transaction. The condition finds them
    // by the provisional number alone.
    db.execAffected(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(f.detailTable, f.numberColumn),
                    {n.text, provisional});
    // The order of this list matters: insertRecord takes the first element as the ID when it reads
    // the saved record back.
    return db::WriteResult::done(QVariantList{id, n.text});
}

// The record's fund, by the header's key; nothing when the record is gone.
std::optional<QString> fundOfRecord(const db::Db &db, const RecordFamily &f, const QVariant &id) {
    const QVariant fund = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(f.fundCode, f.headerTable), {id});
    if (fund.isNull())
        return std::nullopt;
    return fund.toString();
}

// The latest-record rule is checked while no record of the fund can be added
// (an insert holds the fund's row shared). A fund deleted since leaves its
// records behind; they are then changed or deleted without the lock.
void lockFundAgainstNewRecords(const db::Db &db, const RecordFamily &f, const QString &fundCode) {
    // The result is deliberately unused, since a missing fund row is no reason to refuse. An
    // update lock conflicts with the shared one of an insert, so this waits for inserts under way
    // and holds back new ones until the transaction ends.
    db::lockRow(db, f.fundTable, f.fundCode, fundCode, db::Lock::Update);
}

// The record as read, held for its change or delete after its fund: the
// stored header (date, amount, number and fund as read), or the refusal.
struct HeldRecord {
    // When this is set the other members are empty, so callers must test it before they use the
    // number, the date or the hold.
    std::optional<db::WriteResult> refusal;
    QString number, fundCode;
    QDate date;
    std::optional<db::Held> held = std::nullopt;
};
// The fund is read without a lock first, because its code is needed to lock the fund before the
// header. Inserts also start with the fund's row; taking the header first here would reverse the
// order and invite deadlocks. Number and date then come from the stored row once it is held, not
// from what the caller believes them to be.
template <class F>
HeldRecord holdRecordAsRead(const db::Db &db, const db::Image<FundRecord<F>> &asRead) {
    const RecordFamily &f = F::family();
    const std::optional<QString> fund = fundOfRecord(db, f, asRead.key());
    if (!fund)
        return {db::WriteResult::gone(), {}, {}, {}};
    lockFundAgainstNewRecords(db, f, *fund);
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update);
    if (!held)
        return {held.refusal, {}, {}, {}};
    return {std::nullopt, held.stored.value(f.numberColumn).toString(), *fund,
            dates::dateFromDb(held.stored.value(f.dateColumn)), held.held};
}

// The list's statement up to its condition: headers with their fund.
QString recordSelect(const RecordFamily &f) {
    // The order of the selected columns is a contract with recordFrom, which reads them by
    // position: 0 to 5 are ID, number, fund code, date, amount and fund name; an allocation adds
    // the level at 6 and the budget columns at 7 to 11. The columns of the record's shape come
    // after these, so they shift no position.
    const QString budget = f.allocation ? QStringLiteral(", h.计划编号, h.经费类别, h.经费类别名称, h.经费编号, h.经费名称")
                                        : QString();
    const QString record = QStringLiteral(", ") + recordHeaderShape(f).selectList(QStringLiteral("h"));
    // The inner join leaves out a record whose fund row no longer exists, in the yearly list and
    // in the load by ID alike.
    return QStringLiteral("SELECT h.ID, h.%2, h.%3, h.%4, h.%5, u.%6%7%8 FROM %1 h INNER JOIN %9 u ON u.%3 = h.%3 ")
        .arg(f.headerTable, f.numberColumn, f.fundCode, f.dateColumn, f.amountColumn, f.fundName,
             levelColumn(f, QStringLiteral("u")), budget + record, f.fundTable);
}

// Positions from 6 on hold these values only for an allocation; for a receipt the shape's columns
// already begin there, so reading them without the test would put foreign values in the row.
template <class F>
RecordListRow<F> recordFrom(const QSqlQuery &q) {
    const RecordFamily &f = F::family();
    RecordListRow<F> r;
    r.number = q.value(1).toString();
    r.fund.code = q.value(2).toString();
    r.date = dates::dateFromDb(q.value(3));
    r.amount = Money::fromVariant(q.value(4));
    r.fund.name = q.value(5).toString();
    if (f.allocation) {
        r.fund.showLevel = true;
        r.fund.level = q.value(6).toString();
        r.planNumber = q.value(7).toString();
        r.categoryCode = q.value(8).toString();
        r.categoryName = q.value(9).toString();
        r.itemCode = q.value(10).toString();
        r.itemName = q.value(11).toString();
    }
    return r;
}


}  // namespace

const RecordFamily &researchReceipts() {
    static const RecordFamily f = receiptFamily("KT课题到款记录", "KT课题信息", "课题编号", "课题名称", "开始时间",
                                                "KT课题经费计划", "课题经费到款记录");
    return f;
}

const RecordFamily &specialReceipts() {
    static const RecordFamily f = receiptFamily("ZX专项到款记录", "ZX专项信息", "专项编号", "专项名称", "开始日期",
                                                "ZX专项经费计划", "专项经费到款记录");
    return f;
}

const RecordFamily &managedReceipts() {
    static const RecordFamily f = receiptFamily("DG代管经费到款记录", "DG代管经费信息", "代管编号", "代管名称", "开始日期",
                                                "DG代管经费计划", "代管经费到款记录");
    return f;
}

const RecordFamily &researchAllocations() {
    static const RecordFamily f = [] {
        // The copy keeps the research fund and plan tables, which allocations share with receipts.
        // Whatever is not overridden below still points at the receipts, so a new field that
        // differs between the two has to be set here as well.
        RecordFamily a = researchReceipts();
        a.headerTable = QStringLiteral("KT课题划拨记录");
        a.detailTable = QStringLiteral("KT课题划拨记录明细");
        a.numberColumn = QStringLiteral("划拨记录编号");
        a.dateColumn = QStringLiteral("划拨日期");
        a.amountColumn = QStringLiteral("划拨金额");
        a.priorColumn = QStringLiteral("累计划拨金额");
        a.shareColumn = QStringLiteral("金额");
        a.recordWord = QStringLiteral("划拨");
        a.control = QStringLiteral("课题经费划拨记录");
        // This flag adds the fund's level and the budget source to the queries, makes an insert
        // check the plan row and ties the record's date to the budget year.
        a.allocation = true;
        return a;
    }();
    return f;
}

// Code K1, name Soil and level A give "K1 Soil(A)" when the level is shown, otherwise "K1 Soil".
QString FundRef::text() const {
    QString t = code + QLatin1Char(' ') + name;
    if (showLevel)
        t += QLatin1Char('(') + level + QLatin1Char(')');
    return t;
}

// Pads the serial with zeros to eight digits: 42 becomes DK-00000042. A longer serial is not cut,
// so 123456789 becomes DK-123456789. The families use the same format, so the text alone does not
// tell which of them a record belongs to.
QString recordNumber(qint64 serial) { return QStringLiteral("DK-%1").arg(serial, 8, 10, QLatin1Char('0')); }

namespace {

db::Numbering recordNumbering(const RecordFamily &f) { return {f.headerTable, f.numberColumn, recordNumber}; }

// A constant whose initialiser is run for its effect: the numberings are declared during static
// initialisation, before any insert asks for a number. The families are local statics built on
// first call, so they can be used this early. A new family must be added to this list.
const bool kDeclared = [] {
    for (const RecordFamily *f : {&researchReceipts(), &specialReceipts(), &managedReceipts(), &researchAllocations()})
        db::declareNumbering(recordNumbering(*f));
    return true;
}();

}  // namespace

db::RecordShape recordHeaderShape(const RecordFamily &f) {
    return db::RecordShape::wholeRow(f.headerTable, QStringLiteral("ID"));
}

db::RecordShape recordDetailShape(const RecordFamily &f) {
    return db::RecordShape::wholeRow(f.detailTable, QStringLiteral("ID"));
}

// Both functions return a reference, so the shape is kept in a local static that outlives the
// call. It is built once per family, on first use.
#define TESSALY_RECORD_SHAPES(F)                                                                                       \
    const db::RecordShape &FundRecord<F>::shape() {                                                                    \
        static const db::RecordShape s = recordHeaderShape(F::family());                                               \
        return s;                                                                                                      \
    }                                                                                                                  \
    const db::RecordShape &FundRecordShare<F>::shape() {                                                               \
        static const db::RecordShape s = recordDetailShape(F::family());                                               \
        return s;                                                                                                      \
    }
TESSALY_RECORD_SHAPES(families::ResearchReceipts)
TESSALY_RECORD_SHAPES(families::SpecialReceipts)
TESSALY_RECORD_SHAPES(families::ManagedReceipts)
TESSALY_RECORD_SHAPES(families::ResearchAllocations)
#undef TESSALY_RECORD_SHAPES

template <class F>
std::vector<RecordListRow<F>> loadRecordsOfYear(const db::Db &db, int year) {
    const RecordFamily &f = F::family();
    // The range is half open, from 1 January up to but excluding the next 1 January. For 2024 a
    // value of 31 December 2024 with a time of day is still included. The ID settles the order of
    // records with the same date.
    QSqlQuery q = db.exec(recordSelect(f) + QStringLiteral("WHERE h.%1 >= ? AND h.%1 < ? ORDER BY h.%1, h.ID").arg(f.dateColumn),
                          {QDate(year, 1, 1), QDate(year + 1, 1, 1)});
    std::vector<RecordListRow<F>> rows;
    while (q.next()) {
        rows.push_back(recordFrom<F>(q));
        rows.back().image = FundRecord<F>::imageOf(q);
    }
    return rows;
}

// Gives nothing when the ID is unknown or the record's fund is gone, since the joined select then
// has no row.
template <class F>
std::optional<RecordListRow<F>> loadRecord(const db::Db &db, qint64 id) {
    QSqlQuery q = db.exec(recordSelect(F::family()) + QStringLiteral("WHERE h.ID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    RecordListRow<F> r = recordFrom<F>(q);
    r.image = FundRecord<F>::imageOf(q);
    return r;
}

// Lists funds that have no end date or end in the current year or later, so one that ended last
// March is still offered this year. Whether a given date is too late is decided when the record is
// written, by endedFundRefusal.
std::vector<FundNode> loadUnendedFunds(const db::Db &db, const RecordFamily &f, int currentYear) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT %2, %3, %4%6 FROM %1 WHERE %5 IS NULL OR %5 >= ? ORDER BY %4, %2")
                              .arg(f.fundTable, f.fundCode, f.fundName, f.fundStart, f.fundEnd,
                                   f.allocation ? QStringLiteral(", 级别") : QString()),
                          {QDate(currentYear, 1, 1)});
    std::vector<FundNode> funds;
    while (q.next()) {
        FundNode n;
        n.fund.code = q.value(0).toString();
        n.fund.name = q.value(1).toString();
        const QDate start = dates::dateFromDb(q.value(2));
        // A fund without a start date gets year 0, so callers can tell it from a real start year.
        n.startYear = start.isValid() ? start.year() : 0;
        if (f.allocation) {
            n.fund.showLevel = true;
            n.fund.level = q.value(3).toString();
        }
        funds.push_back(std::move(n));
    }
    return funds;
}

// Returns the fund's planned subjects, each with its planned amount and the sum already recorded
// for it. The sum covers all stored records of the fund in this family whatever their dates, so an
// insert must call this before it stores its own details, or the new share would count as an
// earlier one.
std::vector<SubjectShare> loadFundSubjects(const db::Db &db, const RecordFamily &f, const QString &fundCode) {
    // The left join keeps subjects that have no shares yet; the inner join needs a subject name
    // for each plan row. Shares are summed in units and converted back afterwards, so the total
    // stays exact. Sorting by length first puts short codes ahead of longer ones: 302 comes before
    // 30101, which plain text order would reverse.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT p.经费代号, s.科目名称, p.经费, r.金额 FROM %1 p"
                       " INNER JOIN 财务科目 s ON s.科目代号 = p.经费代号"
                       " LEFT JOIN (SELECT d.经费代号 AS 科目, SUM(%2) AS 金额 FROM %3 d"
                       " INNER JOIN %4 h ON h.%5 = d.%5 WHERE h.%6 = ? GROUP BY d.经费代号) r ON r.科目 = p.经费代号"
                       " WHERE p.%6 = ? ORDER BY length(p.经费代号), p.经费代号")
            .arg(f.planTable, db::unitsOf(QStringLiteral("d.") + f.shareColumn), f.detailTable, f.headerTable,
                 f.numberColumn, f.fundCode),
        {fundCode, fundCode});
    std::vector<SubjectShare> subjects;
    while (q.next()) {
        SubjectShare s;
        s.code = q.value(0).toString();
        s.name = q.value(1).toString();
        s.plan = Money::fromVariant(q.value(2));
        s.before = db::moneyFromUnits(q.value(3));
        subjects.push_back(std::move(s));
    }
    return subjects;
}

// Reads the stored snapshots as they were when the record was made; plan and earlier shares are
// not worked out again. Each detail carries its image, without which updateRecord refuses it.
template <class F>
std::vector<RecordDetail<F>> loadRecordDetails(const db::Db &db, const QString &number) {
    const RecordFamily &f = F::family();
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 经费代号, 经费名称, 计划, %2, %3, %4, %5 FROM %1 WHERE %4 = ? ORDER BY ID")
                              .arg(f.detailTable, f.priorColumn, f.shareColumn, f.numberColumn,
                                   recordDetailShape(f).selectList()),
                          {number});
    std::vector<RecordDetail<F>> details;
    while (q.next()) {
        RecordDetail<F> s;
        s.code = q.value(1).toString();
        s.name = q.value(2).toString();
        s.plan = Money::fromVariant(q.value(3));
        s.before = Money::fromVariant(q.value(4));
        s.share = Money::fromVariant(q.value(5));
        s.image = FundRecordShare<F>::imageOf(q);
        details.push_back(std::move(s));
    }
    return details;
}

bool hasLaterRecord(const db::Db &db, const RecordFamily &f, const QString &fundCode, const QDate &day) {
    // Later means a later day: for a record of 10 May the search starts at 11 May, so another
    // record of 10 May, at whatever time, does not block a change. One row is enough for the
    // answer.
    return !db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ? AND %3 >= ? LIMIT 1")
                          .arg(f.headerTable, f.fundCode, f.dateColumn),
                      {fundCode, day.addDays(1)})
                .isNull();
}

// The record as the write left it, with its details, read inside it.
template <class F>
void keepSaved(const db::Db &db, qint64 id, SavedRecord<F> *saved) {
    // Callers that do not want the saved state pass null. Otherwise the record is read again after
    // the write; if its fund row is gone the join finds nothing, and the details are then left
    // empty too.
    if (!saved)
        return;
    saved->record = loadRecord<F>(db, id);
    saved->details = saved->record ? loadRecordDetails<F>(db, saved->record->number) : std::vector<RecordDetail<F>>{};
}

// Works from the outside in: the numbering wraps the acting user's write, which wraps insertOnce.
// The saved copy is filled only after success, inside the same write, so it shows the number
// finally given.
template <class F>
db::WriteResult insertRecord(const db::Db &db, const core::ActingUser &user, const NewRecord &given,
                             SavedRecord<F> *saved) {
    db::GuardedWrite guard;
    const RecordFamily &f = F::family();
    // The codes are normalised on a copy before any lookup, because insertOnce compares them for
    // equality with codes read from the database.
    NewRecord r = given;
    r.fundCode = door::code(r.fundCode);
    for (auto &share : r.shares)
        share.first = door::code(share.first);
    return db::writeWithNewNumber(db, recordNumbering(f),
                                  [&](db::NumberTaker &n) {
                                      return core::writeActing(db, user, recordRight(f), [&](const core::Actor &actor) {
                                          db::WriteResult done = insertOnce(db, f, r, n, actor.employeeId);
                                          if (done)
                                              keepSaved<F>(db, done.value.toList().value(0).toLongLong(), saved);
                                          return done;
                                      });
                                  });
}

// Changes the date, the amount and the shares of a record; its fund, number, budget source and
// snapshots stay as they are. What can be judged from the input alone is refused before the write
// begins, the rest once the fund and the header are held.
template <class F>
db::WriteResult updateRecord(const db::Db &db, const core::ActingUser &user, const db::Image<FundRecord<F>> &record,
                             const RecordChange<F> &c, SavedRecord<F> *saved) {
    db::GuardedWrite guard;
    const RecordFamily &f = F::family();
    std::vector<Money> shares;
    QVariantList detailKeys;
    for (const RecordDetail<F> &s : c.shares) {
        shares.push_back(s.share);
        if (!s.image)  // every detail of a stored record was read with it
            return db::notUnderRecord(f.recordWord + QStringLiteral("记录的明细"));
    }
    // A detail given twice would count twice in the sum and could make up for a missing one in the
    // row count further down.
    addStoredKeys(detailKeys, c.shares);
    if (auto refusal = sameRowTwice(detailKeys))
        return *refusal;
    if (auto refusal = invalidDateRefusal(f, c.date))
        return *refusal;
    return core::writeActing(db, user, recordRight(f), [&](const core::Actor &actor) {
        const HeldRecord h = holdRecordAsRead<F>(db, record);
        if (h.refusal)
            return *h.refusal;
        // The stored date is tested, not the new one: the question is whether other records
        // already build on this one as it stands.
        if (hasLaterRecord(db, f, h.fundCode, h.date))
            return db::WriteResult::refused(laterRecordChangeMessage(f));
        if (auto refusal = refuseAmounts(f, c.amount, shares))
            return *refusal;
        if (auto refusal = endedFundRefusal(db, f, h.fundCode, c.date))
            return *refusal;
        if (f.allocation) {
            // The plan number comes from the stored header, so the caller cannot move an
            // allocation to another budget year. A number without a readable year gives 0, which
            // no valid date has, and the change is refused.
            const QString plan =
                db.scalar(QStringLiteral("SELECT 计划编号 FROM %1 WHERE ID = ?").arg(f.headerTable), {record.key()}).toString();
            if (c.date.year() != budgetYearOf(plan))
                return db::WriteResult::refused(dateOutsideBudgetYearMessage(budgetYearOf(plan)));
        }
        // Each detail is held as read and as belonging to this record before anything is written,
        // so a refusal here leaves the stored rows untouched.
        for (const RecordDetail<F> &s : c.shares)
            if (const db::HoldOutcome held = db::holdUnder(db, record, *s.image, db::Lock::Update); !held)
                return *held.refusal;
        // The given details are distinct and all belong to the record, so an equal count proves
        // that none is left out. With three stored and two given, the amount would match only part
        // of the shares, and the change is refused.
        const qint64 details =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(f.detailTable, f.numberColumn), {h.number})
                .toLongLong();
        if (details != qint64(c.shares.size()))
            return db::WriteResult::changedMeanwhile();
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, UpdateDate = %4 WHERE ID = ?")
                    .arg(f.headerTable, f.dateColumn, f.amountColumn, db.dialect().now()),
                {c.date, money(c.amount), record.key()});
        // The statement is the same for each detail and only its parameters change. The rows are
        // found by ID, as all details of a record carry the same number.
        const QString updateShare = QStringLiteral("UPDATE %1 SET %2 = ?, CzyDH = ?, UpdateDate = %3 WHERE ID = ?")
                                        .arg(f.detailTable, f.shareColumn, db.dialect().now());
        for (const RecordDetail<F> &s : c.shares)
            db.exec(updateShare, {money(s.share), actor.employeeId, s.image->key()});
        keepSaved<F>(db, record.key().toLongLong(), saved);
        return db::WriteResult::done();
    });
}

// Holds fund and header as updateRecord does and applies the same rule about later records, so
// records are removed from the latest day backwards and no remaining snapshot counts a share that
// is gone.
template <class F>
db::WriteResult deleteRecord(const db::Db &db, const core::ActingUser &user, const db::Image<FundRecord<F>> &record) {
    db::GuardedWrite guard;
    const RecordFamily &f = F::family();
    return core::writeActing(db, user, recordRight(f), [&](const core::Actor &) {
        const HeldRecord h = holdRecordAsRead<F>(db, record);
        if (h.refusal)
            return *h.refusal;
        if (hasLaterRecord(db, f, h.fundCode, h.date))
            return db::WriteResult::refused(laterRecordDeleteMessage(f));
        // The rows that go with the header are held before the first delete. The held value is
        // present here because the refusal was ruled out above.
        FundRecord<F>::holdRowsGoingWith(db, *h.held);
        // Details go first, found by the number taken from the held header; then the header goes
        // by its ID.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(f.detailTable, f.numberColumn), {h.number});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(f.headerTable), {record.key()});
        return db::WriteResult::done();
    });
}

// The template bodies are in this source file, so other files can link only to the instantiations
// made here. A new family needs a line below, one among the shapes and an entry in the numbering
// list.
#define TESSALY_RECORD_FAMILY(F)                                                                                       \
    template std::vector<RecordListRow<F>> loadRecordsOfYear<F>(const db::Db &, int);                                  \
    template std::optional<RecordListRow<F>> loadRecord<F>(const db::Db &, qint64);                                    \
    template std::vector<RecordDetail<F>> loadRecordDetails<F>(const db::Db &, const QString &);                       \
    template db::WriteResult insertRecord<F>(const db::Db &, const core::ActingUser &, const NewRecord &,              \
                                             SavedRecord<F> *);                                                        \
    template db::WriteResult updateRecord<F>(const db::Db &, const core::ActingUser &, const db::Image<FundRecord<F>> &, \
                                             const RecordChange<F> &, SavedRecord<F> *);                               \
    template db::WriteResult deleteRecord<F>(const db::Db &, const core::ActingUser &, const db::Image<FundRecord<F>> &);
TESSALY_RECORD_FAMILY(families::ResearchReceipts)
TESSALY_RECORD_FAMILY(families::SpecialReceipts)
TESSALY_RECORD_FAMILY(families::ManagedReceipts)
TESSALY_RECORD_FAMILY(families::ResearchAllocations)
#undef TESSALY_RECORD_FAMILY

QString laterRecordDeleteMessage(const RecordFamily &f) {
    // The placeholder appears twice and a single arg call fills both with the family's word.
    return QStringLiteral("已经存在新的%1记录，不能直接删除。\r\n\r\n如果确要删除，必须从最后一个%1记录删起").arg(f.recordWord);
}

QString laterRecordChangeMessage(const RecordFamily &f) {
    return QStringLiteral("已经存在新的%1记录，不能修改。").arg(f.recordWord);
}

QString sharesMismatchMessage(const RecordFamily &f) {
    return f.recordWord + QStringLiteral("经费总额与详细记录不符，请核对");
}

QString dateOutsideBudgetYearMessage(int year) {
    // Used for new allocations by refuseSource and for moved ones by updateRecord, so both give
    // the same wording.
    return QStringLiteral("划拨日期不在%1年度内，请核对！").arg(year);
}

}  // namespace funds
