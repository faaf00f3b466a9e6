#pragma once
#include "platform/db/Db.h"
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
    bool isStarted() const { return startedOn.isValid(); }
};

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
};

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
// it holds stay. Rows with an id are updated (they must still exist in the
// plan), rows without one are inserted (their category and item must not be
// in the plan yet); otherwise ChangedMeanwhile, naming the row. Refused when
// a row's amount cannot be read or a category and item come twice. Every
// written row is stamped with the user and the server's time. Nothing is
// written unless the result is Done; database failures throw db::DbError.
db::WriteResult saveAnnualPlan(const db::Db &db, int year, const std::vector<AnnualPlanRow> &rows,
                               const QString &userId);

// Starts execution: stamps 审核完成日期 with the server's date, only while
// the plan has not started. ChangedMeanwhile when it has started meanwhile,
// Gone when the plan no longer exists.
db::WriteResult startAnnualPlan(const db::Db &db, const QString &planNumber, const QString &userId);
// Deletes one saved row, only while its plan has not started (results as
// startAnnualPlan; Gone also when the row is gone).
db::WriteResult deleteAnnualPlanRow(const db::Db &db, const QString &planNumber, qint64 rowId);
// Deletes the plan with its rows in one transaction, only while it has not
// started (results as startAnnualPlan).
db::WriteResult deleteAnnualPlan(const db::Db &db, const QString &planNumber);

// The amount of a plan row as the grid shows it: grouped, or as stored when
// it cannot be read.
QString amountShown(const AnnualPlanRow &r);

// "code name" as lists and the tree show them: the text before the first
// blank and the rest. Either may come back empty.
std::pair<QString, QString> splitCodeAndName(const QString &text);

}  // namespace plan
