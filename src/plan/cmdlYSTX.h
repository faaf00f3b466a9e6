#pragma once
#include "core/ActingUser.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/BudgetSystemData.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// Data access of the budget system tables: system headers (预算体系索引),
// their subject rows (预算体系明细表), the rows' formula copies (公式表) and
// the approval steps of the systems' department plans (预算审核路径设置),
// with three general look-ups over the plan area's fixed list of tables and
// columns (PlanLookUps.h).
//
// The class keeps no state. Database failures travel as db::DbError; a
// table or column outside the fixed list is refused the same way, before
// any statement runs. Optional texts that are exactly empty are stored as
// Null; every insert and update of headers, rows and formula copies stamps
// czydh with the acting user's number and updatedate with the server's
// time. IDs are 64-bit throughout.
//
// Its writes are the ones the window's functions (BudgetSystemData.h,
// PlanApprovalPathData.h) make, checked as there whoever calls them: the
// header and row writes take the acting user (who must stand at his post
// and hold the window's right) and the record as read (the header's image,
// a row's image under its system's), and meet Gone or ChangedMeanwhile when
// another workstation deleted or changed it; codes are stored without the
// blanks around them and must exist; values from a closed list are one of
// it, a header's 起始日期 is a day of a four-digit year, an extraction
// reference names a row of the system and 对应数据名称 stays empty. The
// writes of a row, or of a formula, name rows by their numbers: they take
// every row of the system as the caller read them (loadRowList) and meet
// ChangedMeanwhile when another workstation numbered, added, removed or
// changed one meanwhile, as the window's own writes do.
namespace plan::budgetsystem {
struct RowBodies;
}

class cmdlYSTX {
public:
    using Rows = std::vector<QSqlRecord>;

    explicit cmdlYSTX(const db::Db &db) : db_(db) {}

    // Headers with every column and the category's 部门类别名称 (empty for a
    // category that no longer exists: no system is left out); intID <= 0
    // gives all systems, ended ones included, by ID.
    Rows GetYSTXInfo(qint64 intID) const;
    // The rows of system intID (ended ones included) in row order, or the
    // one row intJHID of it when intJHID > 0.
    Rows GetYSJHTXInfo(qint64 intID, qint64 intJHID) const;
    // Deletes the header alone; the window deletes a system through
    // plan::budgetsystem::deleteSystem, which takes its rows along. Refused
    // while a department plan names the system (a plan in approval would
    // find no further step and pass at once).
    db::WriteResult DeleteYSTX(const plan::budgetsystem::SystemImage &asRead, const core::ActingUser &user) const;
    // The values of column strField of table strTableName ordered by
    // strFilter, only rows whose Index_Text is strIndexText when it is not
    // empty. The combo box is the caller's to fill.
    QStringList FillComboBoxFromSQL(const QString &strTableName, const QString &strField, const QString &strFilter,
                                    const QString &strIndexText) const;
    // The index of the first entry exactly equal to strValue, or -1 (also
    // for the empty text).
    static int SetComboValue(const QStringList &entries, const QString &strValue);
    // Whether another system (all systems when intID is 0) bears the number,
    // respectively the name; ended systems count.
    bool IsExistByTYBH(const QString &strNum, qint64 intID) const;
    bool IsExistByTYMC(const QString &strName, qint64 intID) const;
    // A new header; Done with the new ID. Refused when the number or the
    // name is missing or another system's, the category code names no
    // category, the type or control is not one of its list
    // (plan::budgetsystem::kBudgetTypes, kBudgetControls; empty is none), or
    // strDate is none (plan::budgetsystem::isStartDate).
    // 平行审批, 终止日期 and the profit columns stay unwritten.
    db::WriteResult InsertYSTXInfo(const QString &strNum, const QString &strName, const QString &strDepType,
                                   const QString &strYSType, const QString &strYSKZ, const QDate &strDate,
                                   const QString &strRemark, const QString &strYSJHZ,
                                   const core::ActingUser &user) const;
    // The same columns of the header as read; refused as the insert, and
    // when the number changes while a department plan names it.
    db::WriteResult UpdateYSTXInfo(const plan::budgetsystem::SystemImage &asRead, const QString &strNum,
                                   const QString &strName, const QString &strDepType, const QString &strYSType,
                                   const QString &strYSKZ, const QDate &strDate, const QString &strRemark,
                                   const QString &strYSJHZ, const core::ActingUser &user) const;
    // Ends the system as read today.
    db::WriteResult StopYSTX(const plan::budgetsystem::SystemImage &asRead, const core::ActingUser &user) const;
    // Column strReturnField of the first row of strTable whose strField
    // equals the value, as text, or "" when there is none.
    QString GetNumByName(const QString &strTable, const QString &strField, const QString &strName,
                         const QString &strReturnField) const;
    QString GetNameByNum(const QString &strTable, const QString &strField, const QString &strNum,
                         const QString &strReturnField) const;
    // The writes of a row take its system as read and the row as read under
    // it (a row of another system is refused), and hold the system
    // exclusively: their checks read the sibling rows.
    // Deletes the row as read and its formula copy in one transaction, and
    // moves the rows after it up with the references to them; refused while
    // a row or the profit formula refers to it
    // (plan::budgetsystem::takeRowOut); ChangedMeanwhile unless every row
    // of the system is as the page read them (`rows`, loadRowList).
    db::WriteResult DeleteYSJHTX(const plan::budgetsystem::SystemImage &system,
                                 const db::ListImage<plan::budgetsystem::SubjectRow> &rows,
                                 const plan::budgetsystem::RowImage &asRead, const core::ActingUser &user) const;
    // Ends the row as read now, as the delete takes it out of the rows in force.
    db::WriteResult StopYSJHTX(const plan::budgetsystem::SystemImage &system,
                               const db::ListImage<plan::budgetsystem::SubjectRow> &rows,
                               const plan::budgetsystem::RowImage &asRead, const core::ActingUser &user) const;
    // A new row of the system as read (no 序 and no 公式); Done with the new
    // ID; Gone without the system; refused as plan::budgetsystem::rowRefusal
    // says, for a 对应数据名称 (strName), and when strDate is none
    // (plan::budgetsystem::isStartDate). strYS is "1" or "0" (是否结转).
    db::WriteResult InsertYSJHTXInfo(const plan::budgetsystem::SystemImage &system,
                                     const db::ListImage<plan::budgetsystem::SubjectRow> &rows, int intYesOrNo,
                                     const QString &strSubjectNum, const QString &strSubjectName,
                                     const QString &strSource, const QString &strNum, const QString &strName,
                                     const QString &strYS, const QDate &strDate, const QString &strRemark,
                                     const core::ActingUser &user) const;
    // The same columns of the row as read but 体系ID, refused as the
    // insert; a row without formula (intYesOrNo 0) loses its formula and
    // its formula copy with them.
    db::WriteResult UpdateYSJHTXInfo(const plan::budgetsystem::SystemImage &system,
                                     const db::ListImage<plan::budgetsystem::SubjectRow> &rows,
                                     const plan::budgetsystem::RowImage &asRead, int intYesOrNo,
                                     const QString &strSubjectNum, const QString &strSubjectName,
                                     const QString &strSource, const QString &strNum, const QString &strName,
                                     const QString &strYS, const QDate &strDate, const QString &strRemark,
                                     const core::ActingUser &user) const;
    // Replaces the formula copy of the row as read, in one transaction: at
    // most one copy per row, 公式 Null when the formula is empty; refused as
    // plan::budgetsystem::formulaRefusal says, and for a formula on a row
    // not marked as having one (是否有公式).
    db::WriteResult InsertFormula(const plan::budgetsystem::SystemImage &system,
                                  const db::ListImage<plan::budgetsystem::SubjectRow> &rows,
                                  const plan::budgetsystem::RowImage &asRead, const QString &strFormula,
                                  const core::ActingUser &user) const;
    // Steps of system intID in step order with 职能部门名称, 岗位代号 and
    // 岗位名称 (a step whose department or post is gone is left out), or
    // the one step intYSID.
    Rows GetYSSH(qint64 intID, qint64 intYSID) const;
    // The writes of the steps take the system as page 4 read it and the
    // acting user, hold the system's row and are refused while a plan of the
    // system is in approval (it walks the live path: a change would skip an
    // approver), as every other write of the steps is
    // (plan::budgetsystem::openPlanPathWrite: the user's right, the system as
    // read); a step names a department in force and one of its posts that
    // someone holds now. Gone when the step or the system is gone. The step
    // as read (one of the system's) is deleted alone: the later steps keep
    // their numbers, which the walk passes in order.
    db::WriteResult DeleteYSSH(const plan::budgetsystem::SystemImage &system,
                               const db::Image<plan::budgetsystem::PlanApprovalStep> &asRead,
                               const core::ActingUser &user) const;
    // Whether a step other than intYSID carries the step number, in any system.
    bool IsExistSHXH(const QString &strNum, qint64 intYSID) const;
    // A new step of the system as read, added today; Done with the new ID.
    // The step number is a whole number from 1, given as digits, that no
    // other step of the system carries: the walk passes the steps by number,
    // and two of one number, or "abc" taken for 0, would skip an approver.
    db::WriteResult InsertYSSH(const plan::budgetsystem::SystemImage &system, const QString &strNum,
                               const QString &strDepName, const QString &strWorkName, const QString &strRemark,
                               const core::ActingUser &user) const;
    // The step as read, checked as the insert.
    db::WriteResult UpdateYSSH(const plan::budgetsystem::SystemImage &system,
                               const db::Image<plan::budgetsystem::PlanApprovalStep> &asRead, const QString &strNum,
                               const QString &strDepName, const QString &strWorkName, const QString &strRemark,
                               const core::ActingUser &user) const;
    // The row of a budget system table right after (blnNext) or before the
    // ID; empty when there is none.
    Rows GetPreviousOrNextInfo(const QString &strTableName, qint64 intID, bool blnNext) const;
    // Formula copies of row intID, all of them when intID <= 0.
    Rows GetFormulaByID(qint64 intID) const;
    // Exchanges the step numbers of the step as read and its neighbour as
    // read above (blnUp) or below it, in one transaction; ChangedMeanwhile,
    // with nothing written, unless both are steps of the system that still
    // carry the numbers read, one after the other; refused as the other
    // writes of the steps.
    db::WriteResult UpdateHJXH(const plan::budgetsystem::SystemImage &system,
                               const db::Image<plan::budgetsystem::PlanApprovalStep> &step,
                               const db::Image<plan::budgetsystem::PlanApprovalStep> &next, bool blnUp,
                               const core::ActingUser &user) const;

private:
    friend struct plan::budgetsystem::RowBodies;
    // The bodies of InsertYSJHTXInfo, UpdateYSJHTXInfo and InsertFormula,
    // for a budget system's write (through plan::budgetsystem::RowBodies)
    // that has opened them itself and holds more (every row of the system as its page read
    // them): inside its transaction, acting as `actor`, holding the system
    // exclusively (`system`, for the new row) or the row as read under it
    // (`row`), and with the system's rows in force read since it held them
    // (`stored`, plan::budgetsystem::storedRows), which the checks take.
    // `in` is taken as plan::budgetsystem::rowAtTheDoor gives it, with
    // 对应数据名称 `dataName` and 起始日期 `start`. Refused, with nothing
    // written, as the writes are; otherwise Done (with the new ID).
    db::WriteResult writeNewRow(const db::Held &system, const plan::budgetsystem::RowInput &in,
                                const QString &dataName, const QDate &start, const core::Actor &actor,
                                const std::vector<plan::budgetsystem::StoredRow> &stored) const;
    db::WriteResult writeRow(const db::Held &row, const plan::budgetsystem::RowInput &in, const QString &dataName,
                             const QDate &start, const core::Actor &actor,
                             const std::vector<plan::budgetsystem::StoredRow> &stored) const;
    // A row not marked as having a formula is the caller's to refuse.
    db::WriteResult writeFormulaCopy(const db::Held &row, const QString &strFormula, const core::Actor &actor,
                                     const std::vector<plan::budgetsystem::StoredRow> &stored) const;
    // Holds the header as read for the caller's transaction; refused when
    // department plans name its number and `newNumber` is another (a null
    // text: the header is to go).
    std::optional<db::WriteResult> holdSystemNamedByNoPlan(const plan::budgetsystem::SystemImage &asRead,
                                                           const QString &newNumber) const;
    // Opens a write of a row in the caller's transaction: the acting user
    // may act, the system as read is held exclusively, every row of it as
    // read (`rows`, when given) and the row as read under it. The actor and
    // the row's hold, or the result that ends the write.
    struct OpenedRow {
        core::Actor actor;
        db::Held row;
    };
    std::variant<OpenedRow, db::WriteResult> openRowWrite(const plan::budgetsystem::SystemImage &system,
                                                            const db::ListImage<plan::budgetsystem::SubjectRow> *rows,
                                                            const plan::budgetsystem::RowImage &asRead,
                                                            const core::ActingUser &user) const;
    // How a row leaves its system's rows in force.
    enum class RowLeaving { Delete, End };
    // The body of DeleteYSJHTX and StopYSJHTX, inside their write, which
    // holds the system exclusively and the row as read under it (`actor` is
    // the one it acts as), and holds every row as read (`rows`): refused,
    // naming the row that refers to it, while
    // the formula or the extraction reference of another row in force, or
    // the system's profit formula, names it; otherwise the row is deleted
    // with its formula copy, or ended now, and the rows in force after it
    // move up with every reference to them, so that each formula still
    // names the rows it named (as 保存序号 numbers them). Defined beside the
    // numbering it shares (BudgetSystemData.cpp). The result that ends the
    // write, or nothing.
    std::optional<db::WriteResult> takeRowOut(const plan::budgetsystem::SystemImage &system,
                                              const db::ListImage<plan::budgetsystem::SubjectRow> &rows,
                                              const plan::budgetsystem::RowImage &row, RowLeaving how,
                                              const core::Actor &actor) const;
    // Why a step of the system may not carry the number: not a whole number
    // from 1, or another step's (`ownId` left out).
    QString stepNumberRefusal(qint64 systemId, const QString &strNum, qint64 ownId) const;
    bool exists(const QString &column, const QString &value, qint64 exceptId) const;

    db::Db db_;
};

namespace plan {
// ORDER BY terms of a system's rows: by 序, then ID, rows without 序 last
// (the two databases would place Null apart). `alias` names the table.
QString budgetRowOrder(const QString &alias = {});
// A row's formula copy (公式表) follows the row's formula and no window
// shows it: a write that changes or drops it with its row locks it for
// update inside the write that holds the row.
void lockFormulaCopy(const db::Db &db, const QVariant &rowId);
}  // namespace plan
