#pragma once
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/ColourValue.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Data access of the annual plan of the school funds: the plan "JH-" + year
// in 预算计划 with its rows by fund category and funding item in 预算详细.
// Department plans share both tables; everything here selects the annual
// plan by its number, so that a department plan of the same year is never
// taken for it.
namespace plan {

// "JH-" followed by the four-digit year.
QString annualPlanNumber(int year);

// A fund category valid in a year; colour is its 底色, none when NULL or 0.
struct FundCategory {
    QString code;
    QString name;
    std::optional<OleColorValue> colour;
    QString text() const { return code + QLatin1Char(' ') + name; }
};

// A finance subject (funding item) valid in a year.
struct FundingItem {
    QString code;
    QString name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};

struct AnnualPlanHeader {
    QString number;
    int year = 0;
    QDate startedOn;  // 审核完成日期: execution started; null while being drawn up
    // As read (annualPlanShape), for the writes that start or delete the
    // plan as the window showed it.
    db::RecordImage image;
    bool isStarted() const { return startedOn.isValid(); }
};
const db::RecordShape &annualPlanShape();

struct AnnualPlanRow {
    qint64 id = 0;  // 0: not saved yet
    QString categoryCode;
    QString categoryName;
    QString itemCode;
    QString itemName;
    // 年度预算总额; none when the stored value cannot be read as an amount
    // (text another program wrote), which amountText then holds as stored.
    // Such a row is shown as stored and never saved: it would become 0.
    std::optional<Money> amount = Money();
    QString amountText;
    bool forReimbursement = false;  // 用于报销
    bool carryOver = false;         // 是否结转
    QString remark;                 // empty is stored as NULL
    // A saved row as read (annualRowShape): its save and its delete compare
    // it, so that a stale window never writes over another workstation's
    // change. Null for a new row.
    db::RecordImage image;
};
const db::RecordShape &annualRowShape();

// Categories that are valid in the year (begun by its end, not ended before
// it), by code.
std::vector<FundCategory> loadFundCategories(const db::Db &db, int year);
// Finance subjects not ended before the year, by code.
std::vector<FundingItem> loadFundingItems(const db::Db &db, int year);

// The annual plan of the year, started or not; nothing when it has none.
std::optional<AnnualPlanHeader> loadAnnualPlan(const db::Db &db, int year);
// The rows of a plan by category and item.
std::vector<AnnualPlanRow> loadAnnualPlanRows(const db::Db &db, const QString &planNumber);

// How many rows the plan holds, read from the index, for sizing what holds
// them once: a vector grown row by row moved its thousands of rows again and
// again, into fresh memory each time, and took as long as the query.
qsizetype planRowCount(const db::Db &db, const QString &planNumber);

// Writes the rows into the year's plan in one transaction; Done with the
// plan's number as value. The plan is created when it does not exist; when
// another workstation created it meanwhile, that plan is used and the rows
// it holds stay. Rows with an id
// are updated only while they are as their image says (a row without an
// image is taken as stored now) and still in the plan; rows without one are
// inserted (their category and item must not be in the plan yet), with the
// category's and the subject's names as their tables hold them; otherwise
// ChangedMeanwhile, naming the row. Codes are taken without blanks around
// them. Refused when a row's amount cannot be read, has a third decimal or
// goes beyond what a box takes, or a category and item come twice. Every
// written row is stamped with the user and the server's time. Nothing is
// written unless the result is Done; database failures throw db::DbError.
db::WriteResult saveAnnualPlan(const db::Db &db, int year, const std::vector<AnnualPlanRow> &rows,
                               const QString &userId);

// Starts execution of the plan as read, with the saved rows it was read
// with (`rowsAsRead`; rows not saved yet are passed over): stamps
// 审核完成日期 with the server's date. Gone when the plan no longer exists
// (or the number is not an annual plan's), ChangedMeanwhile when it, or the
// set of its rows or one of them, changed since it was read, Refused when it
// had started already.
db::WriteResult startAnnualPlan(const db::Db &db, const AnnualPlanHeader &plan,
                                const std::vector<AnnualPlanRow> &rowsAsRead, const QString &userId);
// Deletes one saved row as read, only while its plan has not started
// (results as startAnnualPlan; Gone also when the row is gone,
// ChangedMeanwhile when it changed since it was read).
db::WriteResult deleteAnnualPlanRow(const db::Db &db, const QString &planNumber, const AnnualPlanRow &row);
// Deletes the plan as read with its rows in one transaction, only while it
// has not started (results as startAnnualPlan: rows another workstation
// saved since are never deleted unseen).
db::WriteResult deleteAnnualPlan(const db::Db &db, const AnnualPlanHeader &plan,
                                 const std::vector<AnnualPlanRow> &rowsAsRead);

// The amount of a plan row as the grid shows it: grouped, or as stored when
// it cannot be read.
QString amountShown(const AnnualPlanRow &r);

// "code name" as lists and the tree show them: the text before the first
// blank and the rest. Either may come back empty.
std::pair<QString, QString> splitCodeAndName(const QString &text);

}  // namespace plan
