#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// What the budget system window does to the database: its system list and
// header saves, ending, deleting and copying a system, and the subject rows
// with their numbering. Every operation that writes more than one row, or
// checks and then writes, runs in one transaction and re-checks there what
// the window checked before. Every write takes the acting user the log-in
// made: he may write only while he stands at his post and it grants the
// window's menu item (the superuser, who has every item, too); the operator
// stored is his archived number.
namespace plan::budgetsystem {

inline const QString kMainTable = QStringLiteral("预算主表");
inline const QString kAnnexTable = QStringLiteral("预算附表");
inline const QString kExpense = QStringLiteral("支出预算");
inline const QString kIncome = QStringLiteral("收入预算");
inline const QString kOnBehalf = QStringLiteral("代收代付");

// Messages of the row checks that the window asks in its own order.
inline const QString kChooseSubjectMessage = QStringLiteral("请选择科目代码！");
inline const QString kChooseSourceMessage = QStringLiteral("请选择预算类型");

struct SystemSummary;
struct SystemRow;
struct SystemRows;
struct PlanPath;
struct AdjustmentPaths;

// What a window keeps of a record it shows, and every update or delete of
// the record, or write of a row under it, compares in its transaction: a
// header as the list, its editor and the other pages show it (SystemHeader:
// one image of the system, whichever page writes, so that a page's write is
// never compared with an image another page took later); a subject row as
// the row list, its editor and the formula page show it, its formula
// included (SubjectRow, a row under its system). Only the readers below (and
// the readers of the approval paths under a system) make their images.
class SystemHeader {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SystemHeader)
    TESSALY_RECORD_DELETE(SystemHeader)
    friend db::WriteResult deleteSystem(const db::Db &db, const db::Image<SystemHeader> &asRead,
                                        const core::ActingUser &user);
    friend std::vector<SystemSummary> listSystems(const db::Db &db, bool showAll);
    friend std::optional<SystemSummary> systemById(const db::Db &db, qint64 id);
    friend std::optional<PlanPath> loadPlanPath(const db::Db &db, qint64 systemId);
    friend std::optional<AdjustmentPaths> loadAdjustmentPaths(const db::Db &db, qint64 systemId);
};

class SubjectRow : public db::RowUnderKey<SystemHeader, u"体系ID"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SubjectRow)
    friend SystemRows loadRowList(const db::Db &db, qint64 systemId);
    friend std::optional<SystemRow> rowById(const db::Db &db, qint64 id);
};

using SystemImage = db::Image<SystemHeader>;
using RowImage = db::Image<SubjectRow>;

// How a "changed meanwhile" names the header or the row as read.
QString systemNamed(const SystemImage &asRead);
QString rowNamed(const RowImage &asRead);

// The right every write of the budget systems needs: the menu item of the
// window; the superuser, who sees every item, has it too.
const core::Right &budgetSystemRight();

// One system of the list.
struct SystemSummary {
    qint64 id = 0;
    QString number, name, planWord, categoryCode, categoryName, budgetType, control, remark;
    QDate start, end;
    QString profitFormula, profitSubject;
    bool parallel = false;
    std::optional<SystemImage> image;  // the header as read
};

// The systems by ID: only those without 终止日期 unless all are asked for.
// A system whose category no longer exists is listed with an empty name.
std::vector<SystemSummary> listSystems(const db::Db &db, bool showAll);
std::optional<SystemSummary> systemById(const db::Db &db, qint64 id);

// A header as typed: the category by its name; the date as typed. Number,
// name, plan word and category are checked and stored without the blanks
// around them, whoever calls.
struct HeaderInput {
    QString number, name, categoryName, budgetType, control, remark, planWord, startText;
};

enum class HeaderUse { Add, Modify, Copy };
enum class HeaderField { Number, Name, PlanWord, Category, BudgetType, Control, Date };

// The first check a header fails, with the message and the box to go to.
struct HeaderProblem {
    HeaderField field;
    QString message;
};

// The number and the name a header stores: both given, borne by no other
// system (ended ones too; `ownId` is left out).
std::optional<HeaderProblem> checkNumberAndName(const db::Db &db, const QString &number, const QString &name,
                                                qint64 ownId);

// The number and the plan word as new codes (door::newCode: no blanks,
// quotes or symbols): plans are numbered by the plan word and find their
// system by its number. A value the header already stores (`ownId`, 0 for a
// new header) is kept as it is; an empty one is left to the other checks.
std::optional<HeaderProblem> headerCodeProblem(const db::Db &db, const QString &number, const QString &planWord,
                                               qint64 ownId);

// The values a header takes from its closed lists: 预算类型 and 预算控制
// may be left empty, else they are one of their box's items (department
// plans copy the type, the execution analyses read the control).
inline const QStringList kBudgetTypes{kMainTable, kAnnexTable};
inline const QStringList kBudgetControls{QStringLiteral("月度控制"), QStringLiteral("年度控制")};
std::optional<HeaderProblem> closedListProblem(const QString &budgetType, const QString &control);

// The checks of a header in their order: number and name given and borne by
// no other system (ended ones too; `ownId` is left out), a number that
// department plans name kept, the plan word given (a copy), a category that
// exists (a copy needs one; the editor allows none), a type and a control
// from their lists, a date (a new system's may be empty and means today).
std::optional<HeaderProblem> checkHeader(const db::Db &db, const HeaderInput &in, qint64 ownId, HeaderUse use);

// The refusal of a header write that met the unique index of its number or
// its name (another workstation took it meanwhile); nothing for another
// failure, which the caller lets go on.
std::optional<db::WriteResult> takenByIndex(const db::DbError &e);

// The category's code for its name; "" for an empty name or none of that name.
QString categoryCode(const db::Db &db, const QString &categoryName);
// The date a header stores: the typed one, today's for an empty box.
QDate startDateOf(const HeaderInput &in);
// Whether a header may store `start` as its 起始日期: a day of a four-digit
// year, as plans are numbered by year. A header write is refused otherwise,
// with kStartDateMessage, whoever calls.
bool isStartDate(const QDate &start);
inline const QString kStartDateMessage = QStringLiteral("请输入日期格式！");

// 确定 of a new system: Done with the new ID; Refused with the message of
// the check it fails, or when the user may not act. `saved`, when given,
// gets the new system as the write left it, read before it commits.
db::WriteResult addSystem(const db::Db &db, const HeaderInput &in, const core::ActingUser &user,
                          std::optional<SystemSummary> *saved = nullptr);
// 修改 of the system as read: Gone when it was deleted meanwhile,
// ChangedMeanwhile when its header reads otherwise now. A new number
// carries the system's adjustment paths with it.
// `saved`, when given, gets the system as the write left it, read before it
// commits (also for endSystem): the window's header and image after its own
// save, with no other workstation's change taken for its own.
db::WriteResult modifySystem(const db::Db &db, const SystemImage &asRead, const HeaderInput &in,
                             const core::ActingUser &user, std::optional<SystemSummary> *saved = nullptr);
// 终止体系: sets 终止日期 (an invalid date puts the system back in force).
db::WriteResult endSystem(const db::Db &db, const SystemImage &asRead, const QDate &end, const core::ActingUser &user,
                          std::optional<SystemSummary> *saved = nullptr);
// 删除体系: refused while a department plan names the system; removes its
// rows, their formula copies, its approval steps and its adjustment paths
// with their steps.
db::WriteResult deleteSystem(const db::Db &db, const SystemImage &asRead, const core::ActingUser &user);
// Whether a department plan names the system number.
bool plansNameSystem(const db::Db &db, const QString &number);
// The refusals while department plans name a system's number (they find
// their budget lines and their approval path by it): the number cannot
// change, the system cannot be deleted.
QString numberKeptForPlans(const QString &number);
QString systemKeptForPlans(const QString &number);

// 复制体系: a new system from `in` (number, name, category, plan word,
// date; type, control and remark as the editor shows them) with the
// source's rows in force, in row order, numbered 1…n with their formulas and
// formula copies, and every approval step of the source. Done with the new
// ID; ChangedMeanwhile when the source's header no longer reads as read;
// refused, naming the step, when a step of the source stands in a
// department that has ended or at a post nobody could answer now (gone,
// ended, or held by nobody): the copy's plans would wait there for ever.
// `saved`, when given, gets the copy's header as the write left it.
db::WriteResult copySystem(const db::Db &db, const SystemImage &source, const HeaderInput &in,
                           const core::ActingUser &user, std::optional<SystemSummary> *saved = nullptr);

// One subject row.
struct SystemRow {
    qint64 id = 0;
    QString subject, name, source, remark, formula, extraction;
    bool hasFormula = false;
    bool carryOver = false;
    std::optional<RowImage> image;  // the row as read; none for a row not yet stored
};

// The rows in force of a system, in row order (a row's number is its
// position, from 1).
std::vector<SystemRow> loadRows(const db::Db &db, qint64 systemId);

// The rows in force as loadRows reads them, with the image of every row of
// the system (ended ones too) from the same read: the writes that number the
// rows, or that save one of them while the page shows the others, compare
// them all, so that no row another workstation changed, added or removed
// meanwhile is renumbered or written over.
struct SystemRows {
    std::vector<SystemRow> rows;
    db::ListImage<SubjectRow> image;
};
SystemRows loadRowList(const db::Db &db, qint64 systemId);

// What a save of one row leaves the page: the row as saved and every row's
// image, read together inside the write before it commits.
struct SavedRow {
    SystemRow row;
    std::optional<db::ListImage<SubjectRow>> rows;
};
// One row as stored now, ended or not; nothing when it is gone.
std::optional<SystemRow> rowById(const db::Db &db, qint64 id);

// A row as the editor gives it; the extraction reference as "R" n "E" in
// the numbering the rows had when last numbered, or empty.
struct RowInput {
    QString subject, name, source, remark, extraction;
    bool hasFormula = false;
    bool carryOver = false;
};

// The data sources a row takes (its 预算类型 box).
inline const QStringList kRowSources{kExpense, kIncome, kOnBehalf};
// 对应数据名称 of a row is written by no page (it stays empty): a row write
// that names one is refused with this.
inline const QString kDataNameUnused = QStringLiteral("对应数据名称不使用，只能为空！");
// Why a data source is none of them, in the box's words; nothing for one.
std::optional<QString> sourceRefusal(const QString &source);

// The checks that need no database, in their order: code and name given, a
// type chosen from the list, no carry-over on a formula row, carry-over only
// on a collection-and-payment row. Empty when they pass.
QString checkRowRules(const RowInput &in);

// The row as it is checked and stored: its subject code and name without
// the blanks around them.
RowInput rowAtTheDoor(RowInput in);

// A row of a system in force as stored, for the numbering and the checks
// that read the sibling rows.
struct StoredRow {
    qint64 id = 0;
    int number = 0;  // 序; 0 when it has none
    QString formula, extraction, subject;
};
// The rows in force of system `systemId`, in row order. A write reads them
// once it holds the system exclusively, and its checks take what it read.
std::vector<StoredRow> storedRows(const db::Db &db, qint64 systemId);

// Why a row of the system may not hold `in` (taken as rowAtTheDoor gives
// it): the rules above, a subject that is not a finance subject, an
// extraction reference that is not "R" n "E" of a row the system has in
// force (`stored`), names its own row or closes a loop. `rowId` is the
// row's, 0 for a row not yet numbered. Empty when it may.
QString rowRefusal(const db::Db &db, const std::vector<StoredRow> &stored, qint64 rowId, const RowInput &in);

// A row of the list in its present place: its ID (0 for the row being
// added) and the number it carried when last numbered (0: none).
struct OrderEntry {
    qint64 id = 0;
    int oldNumber = 0;
};

// The writes of rows hold their system exclusively, as read: their checks
// read the sibling rows (a loop of extraction references, the numbering a
// reference names a row by), which no other write may change until they
// commit. A row is written only under its own system (`system`); another
// system's row is refused.

// Saves a changed row (not its place): refused as rowRefusal says; a row
// without formula loses its formula and formula copy. Gone when the row or
// its system is gone; ChangedMeanwhile, with nothing written, when the row
// reads otherwise than as read (another workstation saved its name or its
// formula), or unless the system's rows in force are exactly the listed
// ones (`order`, as for 保存序号) in the numbering the list shows, in which
// the extraction reference names its row, or when another row is no longer
// as the page read it (`rows`). When Done, `saved` (if given) holds the row
// as the save left it and every row's image, read together inside the
// write: what the window keeps from now on.
db::WriteResult updateRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const RowImage &asRead, const RowInput &in, const std::vector<OrderEntry> &order,
                          const core::ActingUser &user, SavedRow *saved = nullptr);

// What a write that numbers the rows (保存序号, a row added or deleted)
// leaves every page: the system, whose profit formula it renumbers, and the
// rows with every row's image, read together inside the write before it
// commits.
struct SavedNumbering {
    std::optional<SystemSummary> system;
    std::optional<SystemRows> rows;
};

// 保存序号: every row gets its place in `order` as 序, and every formula,
// extraction reference, formula copy and the system's profit formula is
// renumbered from the old numbers to the places. ChangedMeanwhile, with
// nothing written, unless the system's rows in force are exactly the listed
// ones, in the numbering the list shows, and every row of the system is as
// the page read them (`rows`).
db::WriteResult saveOrder(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const std::vector<OrderEntry> &order, const core::ActingUser &user,
                          SavedNumbering *saved = nullptr);
// Adds a row where `order` has the entry with ID 0 and numbers all rows, in
// one transaction. Done with the new row's ID.
db::WriteResult addRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                       const RowInput &in, const std::vector<OrderEntry> &order, const core::ActingUser &user,
                       SavedNumbering *saved = nullptr);
// Deletes a row as read with its formula copy and numbers the rest
// (`order`, without the row), in one transaction.
db::WriteResult deleteRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const RowImage &asRead, const std::vector<OrderEntry> &order, const core::ActingUser &user,
                          SavedNumbering *saved = nullptr);

// Messages of the formula page's writes.
inline const QString kNotAFormulaRow = QStringLiteral("该行不是有公式的行，不能保存公式！");
inline const QString kSaveOrderFirstMessage = QStringLiteral("请先保存序号");
inline const QString kProfitSubjectMissingMessage =
    QStringLiteral("在体系中未找到，您输入的利润或费用合计科目，请核对");

// 保存公式: the formula of a row marked as having one, with its formula
// copy replaced in the same write (an empty text stores Null and drops the
// copy). `listed` are the row IDs in the order the window numbers them;
// ChangedMeanwhile, with nothing written, unless they are the system's rows
// in force in their stored order and every row reads as read (`rows`).
// Refused with formulaRefusal's reason, and for a row without the mark.
// `saved` as for updateRow.
db::WriteResult saveFormula(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                            const RowImage &asRead, const QString &formula, const std::vector<qint64> &listed,
                            const core::ActingUser &user, SavedRow *saved = nullptr);

// Why row `rowId` of the system may not carry the formula: the evaluator's
// description when it does not parse, names its own row or a row the system
// has not, divides by a zero that holds no row, or closes a loop of formulas
// and extraction references; or when renumbering the rows could make it
// longer than its column holds. `stored` are the system's rows in force.
// Empty when it may.
QString formulaRefusal(const std::vector<StoredRow> &stored, qint64 rowId, const QString &formula);

// 解析计算公式: the formula of the first row in force whose 科目代码 is
// exactly `subject`, expanded over the stored rows, stored as the system's
// profit formula with the subject. Done with the expansion; Refused with
// kProfitSubjectMissingMessage, or the expansion's error (a loop, a row that
// is not there, too long, also once renumbered), with nothing written; Gone
// when the system is gone, ChangedMeanwhile when its header reads otherwise.
// `saved` as for modifySystem.
db::WriteResult saveProfitFormula(const db::Db &db, const SystemImage &system, const QString &subject,
                                  const core::ActingUser &user, std::optional<SystemSummary> *saved = nullptr);

}  // namespace plan::budgetsystem
