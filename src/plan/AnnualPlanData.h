#pragma once
#include "platform/db/Db.h"
#include "platform/util/ColourValue.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <stdexcept>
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
    Money amount;
    bool forReimbursement = false;  // 用于报销
    bool carryOver = false;         // 是否结转
    QString remark;                 // empty is stored as NULL
};

// Another workstation changed what a write depended on (a row deleted, the
// same category and item saved, the plan started or deleted). The message is
// the one to show the user; nothing was written.
class PlanConflict : public std::runtime_error {
public:
    explicit PlanConflict(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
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

// Writes the rows into the year's plan in one transaction and returns the
// plan's number. The plan is created when it does not exist; when another
// workstation created it meanwhile, that plan is used and the rows it holds
// stay. Rows with an id are updated (they must still exist in the plan),
// rows without one are inserted (their category and item must not be in the
// plan yet). Every written row is stamped with the user and the server's time.
// Throws PlanConflict or db::DbError; nothing is written then.
QString saveAnnualPlan(const db::Db &db, int year, const std::vector<AnnualPlanRow> &rows, const QString &userId);

enum class PlanChange {
    Done,        // the change was made
    Started,     // refused: the plan has started execution (perhaps meanwhile)
    Gone,        // the plan (or row) no longer exists
};

// Starts execution: stamps 审核完成日期 with the server's date, only while
// the plan has not started.
PlanChange startAnnualPlan(const db::Db &db, const QString &planNumber, const QString &userId);
// Deletes one saved row, only while its plan has not started.
PlanChange deleteAnnualPlanRow(const db::Db &db, const QString &planNumber, qint64 rowId);
// Deletes the plan with its rows in one transaction, only while it has not
// started.
PlanChange deleteAnnualPlan(const db::Db &db, const QString &planNumber);

// "code name" as lists and the tree show them: the text before the first
// blank and the rest. Either may come back empty.
std::pair<QString, QString> splitCodeAndName(const QString &text);

// An amount typed into the edit panel: strict, at most two decimals.
std::optional<Money> parsePlanAmount(const QString &text);

}  // namespace plan
