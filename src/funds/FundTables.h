#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// What the fund tables share when they stamp their rows and read their plans.
// Nothing here writes: each family's own functions do, with its checks.
namespace funds {

// Whether anything has been booked on a fund: a receipt in its receipt
// table (`receiptTable` with the fund's number in `fundColumn`), or a line of
// a reimbursement form of `formKind` ("专项经费", "代管经费") on it.
bool isBookedOn(const db::Db &db, const QString &receiptTable, const QString &fundColumn, const QString &formKind,
                const QString &number);

// The header table of a kind of fund and what goes with its rows; our own
// tables' names and conditions, never user text.
struct FundTable {
    QString table;         // ZX专项信息, DG代管经费信息
    QString numberColumn;  // 专项编号, 代管编号
    QString notStarted;    // the condition a fund that has not started meets
    QString startedMark;   // the assignment that starts a fund; each "?" in it is the present time
    QString receiptTable;  // its receipts, keyed by the number column
    QString formKind;      // 报销单类别 of the reimbursement forms booked on it ("专项经费", "代管经费")
    // The tables of its parts, each with its column of the fund's number, in
    // the order a delete clears them.
    std::vector<std::pair<QString, QString>> parts;
};

// The funds of a list, by `orderBy`: `select` (up to its joins) with, when
// `notEndedBefore` is valid, only the funds whose `endColumn` is NULL or not
// before that date.
QSqlQuery selectFunds(const db::Db &db, const QString &select, const QString &endColumn, const QDate &notEndedBefore,
                      const QString &orderBy);

// "专项经费“ZX-…”": a fund of the table named in a refusal.
QString whichFund(const FundTable &t, const QString &number);

// The refusal of a fund that has started, once it is held (nothing while it
// has not): it is not changed, deleted or started again.
std::optional<db::WriteResult> startedFundRefusal(const db::Db &db, const FundTable &t, const QVariant &id,
                                                  const QString &which);

// The fund a window read (`asRead`), held for a write of the fund itself for
// the rest of the transaction: nothing when it stands as read and has not
// started; Gone when it went, ChangedMeanwhile when another workstation
// changed it since (started it, say), Refused when it was read as started
// already.
// unstartedFundHeld gives the hold too, for a write that deletes the rows
// that go with the fund.
template <db::RecordKind K>
db::HoldOutcome unstartedFundHeld(const db::Db &db, const FundTable &t, const db::Image<K> &asRead) {
    const QString which = whichFund(t, asRead.value(t.numberColumn).toString());
    db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which);
    if (held)
        if (auto refusal = startedFundRefusal(db, t, asRead.key(), which))
            held.refusal = std::move(refusal);
    return held;
}
template <db::RecordKind K>
std::optional<db::WriteResult> unstartedFundAsRead(const db::Db &db, const FundTable &t, const db::Image<K> &asRead) {
    return unstartedFundHeld(db, t, asRead).refusal;
}

// The steps of a fund's route that a save did not write (`written`), in
// their stored order, each with the number (序) it takes after `lastStep`:
// steps another workstation added meanwhile follow the route just written,
// and 序 stays unique within the fund. `table` and `numberColumn` are our own
// names.
std::vector<std::pair<qint64, int>> otherStepsAfter(const db::Db &db, const QString &table, const QString &numberColumn,
                                                    const QString &number, const QSet<qint64> &written, int lastStep);

// A line of a fund's plan: a finance subject and its amount, of the kind `K`
// of plan line (a row under its fund).
template <class K>
struct PlanLineOf {
    QString subjectCode;  // 经费代号
    QString subjectName;  // 科目名称 of 财务科目
    Money amount;
    std::optional<db::Image<K>> image;  // a stored line as read: none for a new one

    bool isStored() const { return image.has_value(); }
    // The stored line's key, for the grids that show it; 0 for a new one.
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// Where a fund's plan lines are: `table` with the fund's number in
// `fundColumn` (our own tables' names, never user text).
struct PlanTable {
    QString table;
    QString fundColumn;
};
// What a window reads of a plan line, and compares when it changes or
// deletes it: its fund, subject and amount.
db::RecordShape planLineShape(const PlanTable &t);
enum class PlanOrder {
    BySubject,  // shorter subject codes first, then by code
    Stored,     // in the order the lines were stored
};
// The plan lines of a fund whose subject is in 财务科目: each row holds the
// shape's columns and 科目名称.
std::vector<QSqlRecord> planLineRows(const db::Db &db, const PlanTable &t, const QString &number, PlanOrder order);
// The lines of those rows, each with its image made by its kind's reader.
template <class K, class ImageOf>
std::vector<PlanLineOf<K>> planLinesOf(const std::vector<QSqlRecord> &rows, ImageOf imageOf) {
    std::vector<PlanLineOf<K>> out;
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(QStringLiteral("经费代号")).toString(), r.value(QStringLiteral("科目名称")).toString(),
                       Money::fromVariant(r.value(QStringLiteral("经费"))), imageOf(r)});
    return out;
}
// The total of plan lines.
template <class K>
Money planTotal(const std::vector<PlanLineOf<K>> &lines) {
    Money sum;
    for (const PlanLineOf<K> &l : lines)
        sum += l.amount;
    return sum;
}

// The refusal of the same stored row (by its key) twice in one call, or
// nothing.
std::optional<db::WriteResult> sameRowTwice(const QVariantList &keys);
// The keys of the stored rows among `rows` (each with an optional image).
template <class Rows>
void addStoredKeys(QVariantList &keys, const Rows &rows) {
    for (const auto &r : rows)
        if (r.image)
            keys << r.image->key();
}

// Whether a row read now differs from the window's reading of it in
// `column` alone: a window whose own write moved a mark (leader, first
// reviewer) off a row takes the row as read now, values and image together,
// only then; a row another workstation also changed keeps its old reading
// and meets "changed meanwhile" at its next save.
template <db::RecordKind K>
bool changedOnlyIn(const db::Image<K> &asRead, const db::Image<K> &now, const QString &column) {
    for (const QString &c : K::shape().columns)
        if (c != column && db::comparedText(asRead.value(c)) != db::comparedText(now.value(c)))
            return false;
    return true;
}

// After the window's own write of the row `saved`, which may also have
// changed `column` of the list's other rows (a mark taken off them, their
// places numbered anew): whether the list as read now (`now`) is the list
// the window read (`before`) with that write's changes alone. Only then does
// the window take the new reading, values and images together; otherwise it
// keeps its old one, and its next write of the list meets "changed
// meanwhile" and reloads.
template <db::RowUnderRecord K>
bool onlyOwnWriteBetween(const db::ListImage<K> &before, const db::ListImage<K> &now, const QVariant &saved,
                         const QString &column) {
    const QString savedKey = db::comparedText(saved);
    QSet<QString> seen;
    for (const db::Image<K> &row : now.rows()) {
        const QString key = db::comparedText(row.key());
        seen.insert(key);
        if (key == savedKey)
            continue;
        const auto read = std::find_if(before.rows().begin(), before.rows().end(),
                                       [&](const db::Image<K> &r) { return db::comparedText(r.key()) == key; });
        if (read == before.rows().end() || !changedOnlyIn(*read, row, column))
            return false;
    }
    for (const db::Image<K> &row : before.rows())
        if (!seen.contains(db::comparedText(row.key())))
            return false;
    return true;
}

// The refusal of an amount a box would not take, naming the box.
std::optional<db::WriteResult> amountAtDoor(const Money &amount, const QString &caption);

// The database server's present time; throws DbError when it cannot be read.
QDateTime serverNow(const db::Db &db);

// 说明 of the special and managed funds and of the quota plans holds at most
// this many characters; the refusal of longer notes.
constexpr int kNotesMaxChars = 500;
QString notesTooLongText();

}  // namespace funds
