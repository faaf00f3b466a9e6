#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// What the budget system window does to the database: its system list and
// header saves, ending, deleting and copying a system, and the subject rows
// with their numbering. Every operation that writes more than one row, or
// checks and then writes, runs in one transaction and re-checks there what
// the window checked before.
namespace plan::budgetsystem {

inline const QString kMainTable = QStringLiteral("预算主表");
inline const QString kAnnexTable = QStringLiteral("预算附表");
inline const QString kExpense = QStringLiteral("支出预算");
inline const QString kIncome = QStringLiteral("收入预算");
inline const QString kOnBehalf = QStringLiteral("代收代付");

// Messages of the row checks that the window asks in its own order.
inline const QString kChooseSubjectMessage = QStringLiteral("请选择科目代码！");
inline const QString kChooseSourceMessage = QStringLiteral("请选择预算类型");

// One system of the list.
struct SystemSummary {
    qint64 id = 0;
    QString number, name, planWord, categoryCode, categoryName, budgetType, control, remark;
    QDate start, end;
    QString profitFormula, profitSubject;
    bool parallel = false;
};

// The systems by ID: only those without 终止日期 unless all are asked for.
// A system whose category no longer exists is listed with an empty name.
std::vector<SystemSummary> listSystems(const db::Db &db, bool showAll);
std::optional<SystemSummary> systemById(const db::Db &db, qint64 id);

// A header as typed: texts trimmed by the caller as the window stores them;
// the category by its name; the date as typed.
struct HeaderInput {
    QString number, name, categoryName, budgetType, control, remark, planWord, startText;
};

enum class HeaderUse { Add, Modify, Copy };
enum class HeaderField { Number, Name, PlanWord, Category, Date };

// The first check a header fails, with the message and the box to go to.
struct HeaderProblem {
    HeaderField field;
    QString message;
};

// The checks of a header in their order: number and name given and borne by
// no other system (ended ones too; `ownId` is left out), a number that
// department plans name kept, the plan word given (a copy), a category that
// exists (a copy needs one; the editor allows none), a date (a new system's
// may be empty and means today).
std::optional<HeaderProblem> checkHeader(const db::Db &db, const HeaderInput &in, qint64 ownId, HeaderUse use);

// The category's code for its name; "" for an empty name or none of that name.
QString categoryCode(const db::Db &db, const QString &categoryName);
// The date a header stores: the typed one, today's for an empty box.
QDate startDateOf(const HeaderInput &in);

// 确定 of a new system: Done with the new ID; Refused with the message of
// the check it fails.
db::WriteResult addSystem(const db::Db &db, const HeaderInput &in);
// 修改: Gone when the system was deleted meanwhile. A new number carries
// the system's adjustment paths with it.
db::WriteResult modifySystem(const db::Db &db, qint64 id, const HeaderInput &in);
// 终止体系: sets 终止日期 (an invalid date puts the system back in force).
db::WriteResult endSystem(const db::Db &db, qint64 id, const QDate &end);
// 删除体系: refused while a department plan names the system; removes its
// rows, their formula copies, its approval steps and its adjustment paths
// with their steps.
db::WriteResult deleteSystem(const db::Db &db, qint64 id);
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
// formula copies, and every approval step of the source. Done with the new ID.
db::WriteResult copySystem(const db::Db &db, qint64 sourceId, const HeaderInput &in);

// One subject row.
struct SystemRow {
    qint64 id = 0;
    QString subject, name, source, remark, formula, extraction;
    bool hasFormula = false;
    bool carryOver = false;
};

// The rows in force of a system, in row order (a row's number is its
// position, from 1).
std::vector<SystemRow> loadRows(const db::Db &db, qint64 systemId);

// A row as the editor gives it; the extraction reference as "R" n "E" in
// the numbering the rows had when last numbered, or empty.
struct RowInput {
    QString subject, name, source, remark, extraction;
    bool hasFormula = false;
    bool carryOver = false;
};

// The checks that need no database, in their order: code and name given, a
// type chosen, no carry-over on a formula row, carry-over only on a
// collection-and-payment row. Empty when they pass.
QString checkRowRules(const RowInput &in);

// A row of the list in its present place: its ID (0 for the row being
// added) and the number it carried when last numbered (0: none).
struct OrderEntry {
    qint64 id = 0;
    int oldNumber = 0;
};

// Saves a changed row (not its place): refused with the rule it breaks, a
// subject that is not a finance subject, or an extraction reference to its
// own row or closing a loop; a row without formula loses its formula and
// formula copy. Gone when the row or its system is gone; ChangedMeanwhile,
// with nothing written, unless the system's rows in force are exactly the
// listed ones (`order`, as for 保存序号) in the numbering the list shows, in
// which the extraction reference names its row.
db::WriteResult updateRow(const db::Db &db, qint64 systemId, qint64 rowId, const RowInput &in,
                          const std::vector<OrderEntry> &order);

// 保存序号: every row gets its place in `order` as 序, and every formula,
// extraction reference, formula copy and the system's profit formula is
// renumbered from the old numbers to the places. ChangedMeanwhile, with
// nothing written, unless the system's rows in force are exactly the listed
// ones, in the numbering the list shows.
db::WriteResult saveOrder(const db::Db &db, qint64 systemId, const std::vector<OrderEntry> &order);
// Adds a row where `order` has the entry with ID 0 and numbers all rows, in
// one transaction. Done with the new row's ID.
db::WriteResult addRow(const db::Db &db, qint64 systemId, const RowInput &in, const std::vector<OrderEntry> &order);
// Deletes a row with its formula copy and numbers the rest (`order`, without
// the row), in one transaction.
db::WriteResult deleteRow(const db::Db &db, qint64 systemId, qint64 rowId, const std::vector<OrderEntry> &order);

// Messages of the formula page's writes.
inline const QString kSaveOrderFirstMessage = QStringLiteral("请先保存序号");
inline const QString kProfitSubjectMissingMessage =
    QStringLiteral("在体系中未找到，您输入的利润或费用合计科目，请核对");

// 保存公式: the formula of a row that is still marked as having one, with
// its formula copy replaced in the same write (an empty text stores Null and
// drops the copy). `listed` are the row IDs in the order the window numbers
// them; ChangedMeanwhile, with nothing written, unless they are the system's
// rows in force in their stored order and the row is still marked. Refused
// with the evaluator's description when the formula does not parse, names
// its own row or a row the system has not, divides by a zero that holds no
// row, or closes a loop of formulas and extraction references; refused too
// when renumbering the rows could make it longer than its column holds.
db::WriteResult saveFormula(const db::Db &db, qint64 systemId, qint64 rowId, const QString &formula,
                            const std::vector<qint64> &listed);

// 解析计算公式: the formula of the first row in force whose 科目代码 is
// exactly `subject`, expanded over the stored rows, stored as the system's
// profit formula with the subject. Done with the expansion; Refused with
// kProfitSubjectMissingMessage, or the expansion's error (a loop, a row that
// is not there, too long, also once renumbered), with nothing written; Gone
// without the system.
db::WriteResult saveProfitFormula(const db::Db &db, qint64 systemId, const QString &subject);

}  // namespace plan::budgetsystem
