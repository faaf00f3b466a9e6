#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// What the fund tables share when they stamp their rows and read their plans.
namespace funds {

// Whether anything has been booked on a fund: a receipt in its receipt
// table (`receiptTable` with the fund's number in `fundColumn`), or a line of
// a reimbursement form of `formKind` ("专项经费", "代管经费") on it.
bool isBookedOn(const db::Db &db, const QString &receiptTable, const QString &fundColumn, const QString &formKind,
                const QString &number);

// A line of a fund's plan: a finance subject and its amount.
struct PlanLine {
    qint64 id = 0;        // 0 while not stored
    QString subjectCode;  // 经费代号
    QString subjectName;  // 科目名称 of 财务科目
    Money amount;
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

// The database server's present time; throws DbError when it cannot be read.
QDateTime serverNow(const db::Db &db);

}  // namespace funds
