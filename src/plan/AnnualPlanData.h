#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/StateTable.h"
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

struct AnnualPlanHeader;
struct AnnualPlanRow;

// The annual plan of the year, started or not; nothing when it has none.
std::optional<AnnualPlanHeader> loadAnnualPlan(const db::Db &db, int year);
// The rows of a plan by category and item.
std::vector<AnnualPlanRow> loadAnnualPlanRows(const db::Db &db, const QString &planNumber);

// The annual plan as its window reads it (whether it has started): what the
// writes on the plan and on its rows compare.
class AnnualPlan {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(AnnualPlan)
    friend std::optional<AnnualPlanHeader> loadAnnualPlan(const db::Db &, int);
};

// A row of the annual plan (预算详细), a row under its plan: its amount,
// flags and remark as the window shows them.
class AnnualPlanItem : public db::RowUnderKey<AnnualPlan, u"计划编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(AnnualPlanItem)
    friend std::vector<AnnualPlanRow> loadAnnualPlanRows(const db::Db &, const QString &);
};

// What the writes of the annual plan need of whoever acts: the menu item of
// its window (the superuser, who has every item, too).
const core::Right &annualPlanRight();

// The states of an annual plan and what each allows, written once: only the
// plan of the current year (the server's) is drawn up, and it takes rows
// before and after its start; the plan of any other year is shown for
// reading. Every write of the plan and of its rows holds the plan for its
// action through this table (one not made yet: the year it is made for),
// and the window offers its buttons by it.
enum class AnnualPlanState { OtherYear, Drawing, Started };
enum class AnnualPlanAction { SaveRows, Start, DeleteRow, DeletePlan };
const db::StateTable<AnnualPlanState, AnnualPlanAction> &annualPlanStates();
AnnualPlanState annualPlanState(int planYear, bool started, int currentYear);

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
    // As read, for the writes on the plan and its rows as the window
    // showed it.
    std::optional<db::Image<AnnualPlan>> image;
    bool isStarted() const { return startedOn.isValid(); }
};

struct AnnualPlanRow {
    qint64 id = 0;  // 0: not saved yet; shown only, the writes take the image's key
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
    // A saved row as read: its save and its delete compare it, so that a
    // stale window never writes over another workstation's change. None for
    // a new row.
    std::optional<db::Image<AnnualPlanItem>> image;
};

// Categories that are valid in the year (begun by its end, not ended before
// it), by code.
std::vector<FundCategory> loadFundCategories(const db::Db &db, int year);
// Finance subjects not ended before the year, by code.
std::vector<FundingItem> loadFundingItems(const db::Db &db, int year);

// How many rows the plan holds, read from the index, for sizing what holds
// them once: a vector grown row by row moved its thousands of rows again and
// again, into fresh memory each time, and took as long as the query.
qsizetype planRowCount(const db::Db &db, const QString &planNumber);

// Writes the rows into the plan as read in one transaction, while its state
// offers it (the current year's plan); Done with the plan's number as value. Saved rows (with an image) are updated only while
// they are as their image says and under the plan; rows without one are
// inserted (their category and item must not be in the plan yet), with the
// category's and the subject's names as their tables hold them; otherwise
// ChangedMeanwhile, naming the row. A plan started meanwhile is changed
// meanwhile too (the window shows whether it started); a started plan still
// takes rows. Codes are taken without blanks around them. Refused when a
// row's amount cannot be read, has a third decimal or goes beyond what a box
// takes, a category and item come twice, a new row's category or subject is
// not in force in the plan's year (begun by its end, not ended before it: as
// its pickers offer them), or a saved row is of another plan.
// Every written row is stamped with the acting user's number and the
// server's time. Nothing is written unless the result is Done; database
// failures throw db::DbError.
// `saved`, when given, gets the plan and its rows as the save left them,
// read before it commits: what the window shows and compares after its own
// save, with no other workstation's change taken for its own.
struct SavedAnnualPlan {
    std::optional<AnnualPlanHeader> header;
    std::vector<AnnualPlanRow> rows;
};
db::WriteResult saveAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                               const std::vector<AnnualPlanRow> &rows, SavedAnnualPlan *saved = nullptr);
// The same for a year whose plan the window found none of: the plan is
// created with the rows (none of which may be saved already), for the
// current year only (refused for any other, and for a year not of four
// digits). When another workstation created it meanwhile, that plan is used
// and the rows it holds stay.
db::WriteResult createAnnualPlan(const db::Db &db, const core::ActingUser &user, int year,
                                 const std::vector<AnnualPlanRow> &rows, SavedAnnualPlan *saved = nullptr);

// Starts execution of the plan as read, with the saved rows it was read
// with (`rowsAsRead`; rows not saved yet are passed over): stamps
// 审核完成日期 with the server's date. Gone when the plan no longer exists,
// ChangedMeanwhile when it, or the set of its rows or one of them, changed
// since it was read, Refused when it had started already or is not the
// current year's.
db::WriteResult startAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                const std::vector<AnnualPlanRow> &rowsAsRead);
// Deletes one saved row as read, only while its plan has not started
// (results as startAnnualPlan; Gone also when the row is gone,
// ChangedMeanwhile when it changed since it was read, Refused for a row of
// another plan).
db::WriteResult deleteAnnualPlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                    const db::Image<AnnualPlanItem> &row);
// Deletes the plan as read with its rows in one transaction, only while it
// has not started (results as startAnnualPlan: rows another workstation
// saved since are never deleted unseen).
db::WriteResult deleteAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                 const std::vector<AnnualPlanRow> &rowsAsRead);

// The amount of a plan row as the grid shows it: grouped, or as stored when
// it cannot be read.
QString amountShown(const AnnualPlanRow &r);

// "code name" as lists and the tree show them: the text before the first
// blank and the rest. Either may come back empty.
std::pair<QString, QString> splitCodeAndName(const QString &text);

}  // namespace plan
