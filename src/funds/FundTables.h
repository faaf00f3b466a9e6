#pragma once
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What the fund tables share when they stamp their rows and read their plans.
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

// Why a write conditioned on the fund not having started changed nothing:
// ChangedMeanwhile while the fund whose `keyColumn` holds `key` (its ID or
// number) still exists, Gone when it does not.
db::WriteResult whyNotWritable(const db::Db &db, const FundTable &t, const QString &keyColumn, const QVariant &key);

// A fund as a window read it (`asRead`: its image, keyed by ID), held for a
// write of the fund itself for the rest of the transaction: nothing when it
// stands as read and has not started; Gone when it went, ChangedMeanwhile
// when another workstation changed it since (started it, say), Refused when
// it was read as started already.
std::optional<db::WriteResult> unstartedFundAsRead(const db::Db &db, const FundTable &t, const db::RecordImage &asRead);

// Records the start of execution of the fund as read, only while it has not
// started.
db::WriteResult startFund(const db::Db &db, const FundTable &t, const db::RecordImage &asRead, const QString &userId);

// Deletes the fund as read with its parts in one transaction, only while it
// has not started and nothing has been booked on it (receipts,
// reimbursement lines); its row is taken first, so that nothing is booked on
// it between the check and the delete.
db::WriteResult deleteUnbookedFund(const db::Db &db, const FundTable &t, const db::RecordImage &asRead);

// Gives the steps of a fund's route that were not `written` the numbers
// (序) after `lastStep`, in their stored order: steps another workstation
// added meanwhile follow the route just written, and 序 stays unique within
// the fund. `table` and `numberColumn` are our own names.
void numberOtherSteps(const db::Db &db, const QString &table, const QString &numberColumn, const QString &number,
                      const QSet<qint64> &written, int lastStep);

// A line of a fund's plan: a finance subject and its amount.
struct PlanLine {
    qint64 id = 0;        // 0 while not stored
    QString subjectCode;  // 经费代号
    QString subjectName;  // 科目名称 of 财务科目
    Money amount;
    db::RecordImage image{};  // a stored line as read: its subject and amount
};
// Where a fund's plan lines are: `table` with the fund's number in
// `fundColumn` (our own tables' names, never user text).
struct PlanTable {
    QString table;
    QString fundColumn;
};
enum class PlanOrder {
    BySubject,  // shorter subject codes first, then by code
    Stored,     // in the order the lines were stored
};
// The plan lines of a fund whose subject is in 财务科目.
std::vector<PlanLine> loadPlanLines(const db::Db &db, const PlanTable &t, const QString &number, PlanOrder order);
// The total of plan lines.
Money planTotal(const std::vector<PlanLine> &lines);

// A row under a fund (a plan line, a step, a member) that a window read and
// now changes or deletes, held for the rest of the transaction: nothing when
// it is still the fund's (`fundColumn` holds `number`) and as read; Gone when
// it is no longer there or no longer the fund's; ChangedMeanwhile when
// another workstation changed it since. A row named without the image it
// was read with (an ID alone) is refused: it cannot be checked.
std::optional<db::WriteResult> rowHeldAsRead(const db::Db &db, const db::RecordImage &asRead, const QString &fundColumn,
                                             const QString &number, const QString &which = {});

// The refusal of the same stored row (by ID) twice in one call, or nothing.
std::optional<db::WriteResult> sameRowTwice(const std::vector<qint64> &ids);

// The refusal of an amount a box would not take, naming the box.
std::optional<db::WriteResult> amountAtDoor(const Money &amount, const QString &caption);

// The database server's present time; throws DbError when it cannot be read.
QDateTime serverNow(const db::Db &db);

// 说明 of the special and managed funds and of the quota plans holds at most
// this many characters; the refusal of longer notes.
constexpr int kNotesMaxChars = 500;
QString notesTooLongText();

}  // namespace funds
