#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace plan::budgetsystem {
struct StepInput;
}

// Data access of the budget system tables: system headers (预算体系索引),
// their subject rows (预算体系明细表), the rows' formula copies (公式表) and
// the approval steps of the systems' department plans (预算审核路径设置),
// with three general look-ups over the plan area's fixed list of tables and
// columns (PlanLookUps.h).
//
// The class keeps no state. Database failures travel as db::DbError; a
// table or column outside the fixed list is refused the same way, before
// any statement runs. Optional texts that are exactly empty are stored as
// Null; every insert and update stamps czydh with the logged-on user and
// updatedate with the server's time. IDs are 64-bit throughout.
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
    // find no further step and pass at once); Gone without the header.
    db::WriteResult DeleteYSTX(qint64 intID) const;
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
    // A new header; the new ID. 平行审批, 终止日期 and the profit columns
    // stay unwritten.
    qint64 InsertYSTXInfo(const QString &strNum, const QString &strName, const QString &strDepType,
                          const QString &strYSType, const QString &strYSKZ, const QDate &strDate,
                          const QString &strRemark, const QString &strYSJHZ) const;
    // The same columns of header intID; Gone when there is no such header,
    // refused when the number changes while a department plan names it.
    db::WriteResult UpdateYSTXInfo(qint64 intID, const QString &strNum, const QString &strName, const QString &strDepType,
                        const QString &strYSType, const QString &strYSKZ, const QDate &strDate,
                        const QString &strRemark, const QString &strYSJHZ) const;
    // Ends system intID today; false when there is no such header.
    bool StopYSTX(qint64 intID) const;
    // Column strReturnField of the first row of strTable whose strField
    // equals the value, as text, or "" when there is none.
    QString GetNumByName(const QString &strTable, const QString &strField, const QString &strName,
                         const QString &strReturnField) const;
    QString GetNameByNum(const QString &strTable, const QString &strField, const QString &strNum,
                         const QString &strReturnField) const;
    // Deletes row intID and its formula copy in one transaction.
    void DeleteYSJHTX(qint64 intID) const;
    // Ends row intID now; false when there is no such row.
    bool StopYSJHTX(qint64 intID) const;
    // A new row of system intID (no 序 and no 公式); the new ID. strYS is
    // "1" or "0" (是否结转).
    qint64 InsertYSJHTXInfo(qint64 intID, int intYesOrNo, const QString &strSubjectNum, const QString &strSubjectName,
                            const QString &strSource, const QString &strNum, const QString &strName,
                            const QString &strYS, const QDate &strDate, const QString &strRemark) const;
    // The same columns of row intID but 体系ID; false when there is no such row.
    bool UpdateYSJHTXInfo(qint64 intID, int intYesOrNo, const QString &strSubjectNum, const QString &strSubjectName,
                          const QString &strSource, const QString &strNum, const QString &strName,
                          const QString &strYS, const QDate &strDate, const QString &strRemark) const;
    // Replaces the formula copy of row intJHID, in one transaction: at most
    // one copy per row, 公式 Null when the formula is empty.
    void InsertFormula(qint64 intJHID, const QString &strFormula) const;
    // Steps of system intID in step order with 职能部门名称, 岗位代号 and
    // 岗位名称 (a step whose department or post is gone is left out), or
    // the one step intYSID.
    Rows GetYSSH(qint64 intID, qint64 intYSID) const;
    // The writes of the steps hold the system's row and are refused while a
    // plan of the system is in approval (it walks the live path: a change
    // would skip an approver), as every other write of the steps is; a step
    // names a department in force and one of its posts in force. Gone when
    // the step or the system is gone.
    db::WriteResult DeleteYSSH(qint64 intYSID) const;
    // Whether a step other than intYSID carries the step number, in any system.
    bool IsExistSHXH(const QString &strNum, qint64 intYSID) const;
    // A new step of system intID, added today; Done with the new ID.
    db::WriteResult InsertYSSH(qint64 intID, const QString &strNum, const QString &strDepName,
                               const QString &strWorkName, const QString &strRemark) const;
    db::WriteResult UpdateYSSH(qint64 intYSID, const QString &strNum, const QString &strDepName,
                               const QString &strWorkName, const QString &strRemark) const;
    // The row of a budget system table right after (blnNext) or before the
    // ID; empty when there is none.
    Rows GetPreviousOrNextInfo(const QString &strTableName, qint64 intID, bool blnNext) const;
    // Formula copies of row intID, all of them when intID <= 0.
    Rows GetFormulaByID(qint64 intID) const;
    // Exchanges the step numbers of step intID (carrying intXH) and its
    // neighbour intNextID above (blnUp) or below it, in one transaction;
    // ChangedMeanwhile, with nothing written, unless both are steps of one
    // system and still carried the numbers expected; refused as the other
    // writes of the steps.
    db::WriteResult UpdateHJXH(int intXH, qint64 intID, qint64 intNextID, bool blnUp) const;

private:
    // Holds header intID for the caller's transaction. Gone without it;
    // refused when department plans name its number and `newNumber` is
    // another (a null text: the header is to go).
    std::optional<db::WriteResult> holdSystemNamedByNoPlan(qint64 intID, const QString &newNumber) const;
    // Opens a write of step intYSID's system in the caller's transaction
    // (plan::budgetsystem::openPlanPathWrite, with the step's choice when
    // given): the system's ID, or the result that ends the write (Gone
    // without the step).
    std::variant<qint64, db::WriteResult> openWriteOfStep(
        qint64 intYSID, const plan::budgetsystem::StepInput *choice = nullptr) const;
    bool exists(const QString &column, const QString &value, qint64 exceptId) const;

    db::Db db_;
};

namespace plan {
// ORDER BY terms of a system's rows: by 序, then ID, rows without 序 last
// (the two databases would place Null apart). `alias` names the table.
QString budgetRowOrder(const QString &alias = {});
}  // namespace plan
