/*
 * Reads and writes budget systems, their subject rows, the formula copies of those rows and the
 * steps of their approval path. A write to a system or a row takes one course: guard, transaction,
 * acting user, the system held as the caller read it, then the rows under it, the checks, the
 * statement and the commit. Taking the system first gives these writes a common lock order and
 * keeps the checks valid until the commit. A refusal returns before the commit. Writes to the
 * approval path enter through openPlanPathWrite or swapPlanSteps instead.
 */
#include "plan/cmdlYSTX.h"

#include "plan/BudgetSystemData.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/PlanLookUps.h"
#include "platform/db/DbError.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

namespace bs = plan::budgetsystem;

namespace {

QVariant opt(const QString &text) { return db::orNull(text); }
QVariant flag(const QString &text) { return text == QLatin1String("1") ? 1 : 0; }

// Ends in an open "updatedate = " so that the database's own expression for the current time can
// be appended as SQL text. The nine marks before it fix the order of the values in UpdateYSTXInfo,
// where the ID follows as the tenth.
const QString kHeaderColumns = QStringLiteral("体系编号 = ?, 体系名称 = ?, 预算计划字 = ?, 部门类别代号 = ?, 预算类型 = ?, "
                                              "预算控制 = ?, 备注 = ?, 起始日期 = ?, czydh = ?, updatedate = ");
const QString kRowColumns = QStringLiteral("明细科目代号 = ?, 科目名称 = ?, 是否有公式 = ?, 数据来源 = ?, 对应数据名称 = ?, "
                                           "对应数据代号 = ?, 是否结转 = ?, 备注 = ?, 起始日期 = ?, czydh = ?, updatedate = ");


// The checks of a header's number, name, category code, type and control,
// in the editor's order: the refusal, or nothing.
std::optional<db::WriteResult> refusedHeader(const db::Db &db, const QString &number, const QString &name,
                                             const QString &planWord, const QString &categoryCode,
                                             const QString &type, const QString &control, const QDate &start,
                                             qint64 ownId) {
    if (const auto problem = bs::checkNumberAndName(db, number, name, ownId))
        return db::WriteResult::refused(problem->message);
    if (const auto problem = bs::headerCodeProblem(db, number, planWord, ownId))
        return db::WriteResult::refused(problem->message);
    if (!categoryCode.isEmpty() &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别 WHERE 部门类别代号 = ?"), {categoryCode}).toInt() == 0)
        return db::WriteResult::refused(QStringLiteral("部门类别代号“%1”不存在，请选择部门类别！").arg(categoryCode));
    if (const auto problem = bs::closedListProblem(type, control))
        return db::WriteResult::refused(problem->message);
    if (!bs::isStartDate(start))
        return db::WriteResult::refused(bs::kStartDateMessage);
    return std::nullopt;
}

// Holds every row of the system as the caller read them, inside a write
// that holds the system: the rows' numbers are what formulas and extraction
// references name.
std::optional<db::WriteResult> holdEveryRow(const db::Db &db, const bs::SystemImage &system,
                                              const db::ListImage<bs::SubjectRow> &rows) {
    if (const db::ListHoldOutcome held = db::holdList(db, system, rows, db::Lock::Update, bs::systemNamed(system)); !held)
        return held.refusal;
    return std::nullopt;
}

// Every write of headers, rows and formula copies starts here, inside its
// transaction: the actor, or why the user may not write now.
core::Acting actingOn(const db::Db &db, const core::ActingUser &user) {
    return core::actAs(db, user, bs::budgetSystemRight());
}

}  // namespace

namespace plan {
// Rows without 序 come last, whatever the database does with NULL in a sort, and equal 序 are
// settled by ID, so the order is the same at each reading. Numbers 2, none, 1 come out as 1, 2,
// none. With the alias A the columns are written A.序 and A.ID; without one the names stand bare.
QString budgetRowOrder(const QString &alias) {
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("CASE WHEN %1序 IS NULL THEN 1 ELSE 0 END, %1序, %1ID").arg(a);
}

// Locks by the ID of the subject row, not by the copy's own ID. writeRow and writeFormulaCopy call
// this just before they delete the copy, with the row itself already held, so both take the locks
// in the same order.
void lockFormulaCopy(const db::Db &db, const QVariant &rowId) {
    db::lockRow(db, QStringLiteral("公式表"), QStringLiteral("体系明细ID"), rowId, db::Lock::Update);
}
}  // namespace plan

cmdlYSTX::Rows cmdlYSTX::GetYSTXInfo(qint64 intID) const {
    QString sql = QStringLiteral("SELECT A.*, B.部门类别名称 FROM 预算体系索引 A "
                                 "LEFT JOIN 职能部门类别 B ON A.部门类别代号 = B.部门类别代号");
    QVariantList params;
    if (intID > 0) {
        sql += QStringLiteral(" WHERE A.ID = ?");
        params << intID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY A.ID"), params);
}

cmdlYSTX::Rows cmdlYSTX::GetYSJHTXInfo(qint64 intID, qint64 intJHID) const {
    QString sql = QStringLiteral("SELECT * FROM 预算体系明细表 WHERE 体系ID = ?");
    QVariantList params{intID};
    if (intJHID > 0) {
        sql += QStringLiteral(" AND ID = ?");
        params << intJHID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY ") + plan::budgetRowOrder(), params);
}

// Holds the system, then refuses if plans name its number and the write would take that number
// away. newNumber tells the writes apart: null for a deletion, otherwise the number to be stored.
// With TX01 stored, TX01 passes without a search for plans, while TX02 or null passes only when no
// plan names TX01.
std::optional<db::WriteResult> cmdlYSTX::holdSystemNamedByNoPlan(const bs::SystemImage &asRead,
                                                                   const QString &newNumber) const {
    const db::HoldOutcome held = db::holdAsRead(db_, asRead, db::Lock::Update, bs::systemNamed(asRead));
    if (!held)
        return *held.refusal;
    // The number comes from the row as stored under the lock. Qt compares a null and an empty
    // string as equal, so a system stored without a number passes a deletion without a search for
    // plans.
    const QString number = held.stored.value(QStringLiteral("体系编号")).toString();
    if (newNumber == number || !plan::budgetsystem::plansNameSystem(db_, number))
        return std::nullopt;
    return db::WriteResult::refused(newNumber.isNull() ? plan::budgetsystem::systemKeptForPlans(number)
                                                       : plan::budgetsystem::numberKeptForPlans(number));
}

db::WriteResult cmdlYSTX::DeleteYSTX(const bs::SystemImage &asRead, const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    if (const core::Acting acting = actingOn(db_, user); !acting)
        return *acting.refusal;
    if (const auto refusal = holdSystemNamedByNoPlan(asRead, QString()))
        return *refusal;
    db_.exec(QStringLiteral("DELETE FROM 预算体系索引 WHERE ID = ?"), {asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

QStringList cmdlYSTX::FillComboBoxFromSQL(const QString &strTableName, const QString &strField,
                                          const QString &strFilter, const QString &strIndexText) const {
    return plan::listValues(db_, strTableName, strField, strFilter, strIndexText);
}

// Returns the index to select, or -1 for no selection. The search is exact and case-sensitive and
// stops at the first match. An empty value is answered before the search, since it would otherwise
// select a blank entry: with the entries "" and "A" it gives -1, not 0.
int cmdlYSTX::SetComboValue(const QStringList &entries, const QString &strValue) {
    return strValue.isEmpty() ? -1 : int(entries.indexOf(strValue));
}

// The column is pasted into the SQL, so pass fixed names only, as the two callers below do; the
// value and the ID are bound. exceptId leaves out the system being edited, so that keeping its own
// number or name is no duplicate.
bool cmdlYSTX::exists(const QString &column, const QString &value, qint64 exceptId) const {
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算体系索引 WHERE %1 = ? AND ID <> ?").arg(column),
                      {value, exceptId}).toInt() > 0;
}

bool cmdlYSTX::IsExistByTYBH(const QString &strNum, qint64 intID) const {
    return exists(QStringLiteral("体系编号"), strNum, intID);
}

bool cmdlYSTX::IsExistByTYMC(const QString &strName, qint64 intID) const {
    return exists(QStringLiteral("体系名称"), strName, intID);
}

// A new system has no stored row to hold, so two users can pass the duplicate checks at the same
// moment. An index of the database then decides, and the handler turns its error into a refusal.
db::WriteResult cmdlYSTX::InsertYSTXInfo(const QString &strNum, const QString &strName, const QString &strDepType,
                                         const QString &strYSType, const QString &strYSKZ, const QDate &strDate,
                                         const QString &strRemark, const QString &strYSJHZ,
                                         const core::ActingUser &user) const {
    db::GuardedWrite guard;
    const QString number = door::code(strNum), name = strName.trimmed(), category = door::code(strDepType);
    try {
        db::Transaction tx(db_);
        const core::Acting acting = actingOn(db_, user);
        if (!acting)
            return *acting.refusal;
        if (const auto refusal =
                refusedHeader(db_, number, name, door::code(strYSJHZ), category, strYSType, strYSKZ, strDate, 0))
            return *refusal;
        const qint64 id = db_.insertReturningId(
            QStringLiteral("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 备注, "
                           "起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                .arg(db_.dialect().now()),
            {number, name, opt(door::code(strYSJHZ)), opt(category), opt(strYSType), opt(strYSKZ), opt(strRemark),
             db::orNull(strDate), acting.actor.employeeId});
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        // The transaction was declared inside the try block, so it has already been destroyed when
        // this runs. An error that takenByIndex does not recognise travels on to the caller.
        if (const auto taken = plan::budgetsystem::takenByIndex(e))
            return *taken;
        throw;
    }
}

db::WriteResult cmdlYSTX::UpdateYSTXInfo(const bs::SystemImage &asRead, const QString &strNum,
                                         const QString &strName, const QString &strDepType, const QString &strYSType,
                                         const QString &strYSKZ, const QDate &strDate, const QString &strRemark,
                                         const QString &strYSJHZ, const core::ActingUser &user) const {
    db::GuardedWrite guard;
    const QString number = door::code(strNum), name = strName.trimmed(), category = door::code(strDepType);
    try {
        db::Transaction tx(db_);
        const core::Acting acting = actingOn(db_, user);
        if (!acting)
            return *acting.refusal;
        // A cleared number is turned from null into an empty string, because null tells
        // holdSystemNamedByNoPlan that the system is being deleted. Clearing the number of a
        // system that plans name is thus refused as a change of number.
        if (const auto refusal = holdSystemNamedByNoPlan(asRead, number.isNull() ? QStringLiteral("") : number))
            return *refusal;
        if (const auto refusal = refusedHeader(db_, number, name, door::code(strYSJHZ), category, strYSType, strYSKZ,
                                               strDate, asRead.key().toLongLong()))
            return *refusal;
        db_.exec(QStringLiteral("UPDATE 预算体系索引 SET ") + kHeaderColumns + db_.dialect().now() +
                     QStringLiteral(" WHERE ID = ?"),
                 {number, name, opt(door::code(strYSJHZ)), opt(category), opt(strYSType), opt(strYSKZ),
                  opt(strRemark), db::orNull(strDate), acting.actor.employeeId, asRead.key()});
        tx.commit();
        return db::WriteResult::done();
    } catch (const db::DbError &e) {
        if (const auto taken = plan::budgetsystem::takenByIndex(e))
            return *taken;
        throw;
    }
}

// Ends the system today instead of deleting it. Its number stays as it is, so plans may go on
// naming it and the hold goes without the question DeleteYSTX asks.
db::WriteResult cmdlYSTX::StopYSTX(const bs::SystemImage &asRead, const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const core::Acting acting = actingOn(db_, user);
    if (!acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = db::holdAsRead(db_, asRead, db::Lock::Update, bs::systemNamed(asRead)); !held)
        return *held.refusal;
    db_.exec(QStringLiteral("UPDATE 预算体系索引 SET 终止日期 = ?, czydh = ?, updatedate = %1 WHERE ID = ?")
                 .arg(db_.dialect().now()),
             {QDate::currentDate(), acting.actor.employeeId, asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

QString cmdlYSTX::GetNumByName(const QString &strTable, const QString &strField, const QString &strName,
                               const QString &strReturnField) const {
    return plan::lookUpValue(db_, strTable, strField, strName, strReturnField);
}

QString cmdlYSTX::GetNameByNum(const QString &strTable, const QString &strField, const QString &strNum,
                               const QString &strReturnField) const {
    return plan::lookUpValue(db_, strTable, strField, strNum, strReturnField);
}

// Common start of the writes to one existing row; the caller must have its transaction open. The
// result is either the refusal, which the caller returns, or the actor with the held row, which
// writeRow and writeFormulaCopy require. Test for the WriteResult first, since std::get on the
// alternative not held throws.
std::variant<cmdlYSTX::OpenedRow, db::WriteResult> cmdlYSTX::openRowWrite(const bs::SystemImage &system,
                                                                          const db::ListImage<bs::SubjectRow> *rows,
                                                                          const bs::RowImage &asRead,
                                                                          const core::ActingUser &user) const {
    const core::Acting acting = actingOn(db_, user);
    if (!acting)
        return *acting.refusal;
    // The system first, as the numbering takes it, then the rows and the row under it.
    if (const db::HoldOutcome held = db::holdAsRead(db_, system, db::Lock::Update, bs::systemNamed(system)); !held)
        return *held.refusal;
    // A null list means the caller passes the rows on itself: DeleteYSJHTX and StopYSJHTX hand
    // them to takeRowOut. The edits pass them here, since their checks read the sibling rows.
    if (rows)
        if (const auto refusal = holdEveryRow(db_, system, *rows))
            return *refusal;
    const db::HoldOutcome held = db::holdUnder(db_, system, asRead, db::Lock::Update, bs::rowNamed(asRead));
    if (!held)
        return *held.refusal;
    return OpenedRow{acting.actor, *held.held};
}

// Opens and closes the write around takeRowOut, which receives the rows as the caller read them.
// StopYSJHTX is the same write with RowLeaving::End, so a change to the order of steps belongs in
// both.
db::WriteResult cmdlYSTX::DeleteYSJHTX(const bs::SystemImage &system, const db::ListImage<bs::SubjectRow> &rows,
                                       const bs::RowImage &asRead, const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const auto opened = openRowWrite(system, nullptr, asRead, user);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    if (const auto refusal = takeRowOut(system, rows, asRead, RowLeaving::Delete, std::get<OpenedRow>(opened).actor))
        return *refusal;
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult cmdlYSTX::StopYSJHTX(const bs::SystemImage &system, const db::ListImage<bs::SubjectRow> &rows,
                                     const bs::RowImage &asRead, const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const auto opened = openRowWrite(system, nullptr, asRead, user);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    if (const auto refusal = takeRowOut(system, rows, asRead, RowLeaving::End, std::get<OpenedRow>(opened).actor))
        return *refusal;
    tx.commit();
    return db::WriteResult::done();
}

// A new row has no image to hold, so this method opens the write itself instead of through
// openRowWrite, in the same order: actor, system, rows. strNum becomes 对应数据代号, and strName has to
// be empty or writeNewRow refuses.
db::WriteResult cmdlYSTX::InsertYSJHTXInfo(const bs::SystemImage &system, const db::ListImage<bs::SubjectRow> &rows,
                                           int intYesOrNo, const QString &strSubjectNum,
                                           const QString &strSubjectName, const QString &strSource,
                                           const QString &strNum, const QString &strName, const QString &strYS,
                                           const QDate &strDate, const QString &strRemark,
                                           const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const core::Acting acting = actingOn(db_, user);
    if (!acting)
        return *acting.refusal;
    // Exclusively: the checks count and read the sibling rows.
    const db::HoldOutcome held = db::holdAsRead(db_, system, db::Lock::Update, bs::systemNamed(system));
    if (!held)
        return *held.refusal;
    if (const auto refusal = holdEveryRow(db_, system, rows))
        return *refusal;
    // The RowInput is filled by position: subject, name, source, remark, extraction code, then the
    // two marks. The first five are all texts, so a changed order would compile and store them in
    // the wrong columns. The formula mark takes any number but 0, the carry-over mark only the
    // text "1".
    const db::WriteResult written =
        writeNewRow(*held.held,
                    {strSubjectNum, strSubjectName, strSource, strRemark, strNum, intYesOrNo != 0, flag(strYS).toInt() != 0},
                    strName, strDate, acting.actor, bs::storedRows(db_, system.key().toLongLong()));
    if (written.isDone())
        tx.commit();
    return written;
}

// Expects the system held for update by the caller, and stored to be its rows read under that
// hold: the checks are only as current as that list. They run from the start date through the
// row's values to the data name, and the first refusal is returned. The commit is left to the
// caller.
db::WriteResult cmdlYSTX::writeNewRow(const db::Held &system, const bs::RowInput &given, const QString &dataName,
                                      const QDate &start, const core::Actor &actor,
                                      const std::vector<bs::StoredRow> &stored) const {
    db::requireHeld(db_, system, QStringLiteral("预算体系索引"), QStringLiteral("cmdlYSTX::writeNewRow"), db::Lock::Update);
    if (!bs::isStartDate(start))
        return db::WriteResult::refused(bs::kStartDateMessage);
    const bs::RowInput in = bs::rowAtTheDoor(given);
    if (const QString why = bs::rowRefusal(db_, stored, 0, in); !why.isEmpty())
        return db::WriteResult::refused(why);
    if (!dataName.isEmpty())
        return db::WriteResult::refused(bs::kDataNameUnused);
    const qint64 id = db_.insertReturningId(
        QStringLiteral("INSERT INTO 预算体系明细表 (体系ID, 明细科目代号, 科目名称, 是否有公式, 数据来源, 对应数据名称, "
                       "对应数据代号, 是否结转, 备注, 起始日期, czydh, updatedate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db_.dialect().now()),
        {system.key(), opt(in.subject), opt(in.name), in.hasFormula ? 1 : 0, opt(in.source), opt(dataName),
         opt(in.extraction), in.carryOver ? 1 : 0, opt(in.remark), db::orNull(start), actor.employeeId});
    return db::WriteResult::done(id);
}

// Changes a row while its siblings are held too, so what the checks read cannot be altered before
// the commit. This is why storedRows is called only after openRowWrite has taken the locks.
db::WriteResult cmdlYSTX::UpdateYSJHTXInfo(const bs::SystemImage &system, const db::ListImage<bs::SubjectRow> &rows,
                                           const bs::RowImage &asRead, int intYesOrNo, const QString &strSubjectNum,
                                           const QString &strSubjectName, const QString &strSource,
                                           const QString &strNum, const QString &strName, const QString &strYS,
                                           const QDate &strDate, const QString &strRemark,
                                           const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const auto opened = openRowWrite(system, &rows, asRead, user);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const OpenedRow &row = std::get<OpenedRow>(opened);
    const db::WriteResult written =
        writeRow(row.row,
                 {strSubjectNum, strSubjectName, strSource, strRemark, strNum, intYesOrNo != 0, flag(strYS).toInt() != 0},
                 strName, strDate, row.actor, bs::storedRows(db_, system.key().toLongLong()));
    if (written.isDone())
        tx.commit();
    return written;
}

// Writes under a hold the caller already has and leaves the commit to it. The row's ID goes to
// rowRefusal, where writeNewRow passes 0, because the stored rows still contain this row in its
// old state.
db::WriteResult cmdlYSTX::writeRow(const db::Held &row, const bs::RowInput &given, const QString &dataName,
                                   const QDate &start, const core::Actor &actor,
                                   const std::vector<bs::StoredRow> &stored) const {
    db::requireHeld(db_, row, QStringLiteral("预算体系明细表"), QStringLiteral("cmdlYSTX::writeRow"), db::Lock::Update);
    // A row starts on a real date, as its system does: never none, nor a
    // year no date box can hold.
    if (!bs::isStartDate(start))
        return db::WriteResult::refused(bs::kStartDateMessage);
    const bs::RowInput in = bs::rowAtTheDoor(given);
    if (const QString why = bs::rowRefusal(db_, stored, row.key().toLongLong(), in); !why.isEmpty())
        return db::WriteResult::refused(why);
    if (!dataName.isEmpty())
        return db::WriteResult::refused(bs::kDataNameUnused);
    db_.exec(QStringLiteral("UPDATE 预算体系明细表 SET ") + kRowColumns + db_.dialect().now() + QStringLiteral(" WHERE ID = ?"),
             {opt(in.subject), opt(in.name), in.hasFormula ? 1 : 0, opt(in.source), opt(dataName), opt(in.extraction),
              in.carryOver ? 1 : 0, opt(in.remark), db::orNull(start), actor.employeeId, row.key()});
    // A row without formula keeps none, nor a copy of one.
    if (!in.hasFormula) {
        // A formula can stand in two places, the row's own 公式 and its copy in 公式表. A new plan
        // takes the copy when the row has none, so clearing the row alone would bring the old
        // formula back.
        db_.exec(QStringLiteral("UPDATE 预算体系明细表 SET 公式 = NULL WHERE ID = ?"), {row.key()});
        plan::lockFormulaCopy(db_, row.key());
        db_.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {row.key()});
    }
    return db::WriteResult::done();
}

// Stores a formula as the row's copy. The mark 是否有公式 can be taken from asRead because openRowWrite
// has just matched it with the stored row. An empty formula is let through on a row without the
// mark, since it carries nothing into a plan.
db::WriteResult cmdlYSTX::InsertFormula(const bs::SystemImage &system, const db::ListImage<bs::SubjectRow> &rows,
                                        const bs::RowImage &asRead, const QString &strFormula,
                                        const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    const auto opened = openRowWrite(system, &rows, asRead, user);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    // A row without the mark is computed from its own figures: a formula
    // stored on it would reach every plan made under the system.
    if (!strFormula.isEmpty() && asRead.value(QStringLiteral("是否有公式")).toLongLong() == 0)
        return db::WriteResult::refused(bs::kNotAFormulaRow);
    const OpenedRow &row = std::get<OpenedRow>(opened);
    const db::WriteResult written =
        writeFormulaCopy(row.row, strFormula, row.actor, bs::storedRows(db_, system.key().toLongLong()));
    if (written.isDone())
        tx.commit();
    return written;
}

// Judges the formula against the system's stored rows, then replaces the copy in 公式表; the row's
// own 公式 is not touched here.
db::WriteResult cmdlYSTX::writeFormulaCopy(const db::Held &row, const QString &strFormula, const core::Actor &actor,
                                           const std::vector<bs::StoredRow> &stored) const {
    db::requireHeld(db_, row, QStringLiteral("预算体系明细表"), QStringLiteral("cmdlYSTX::writeFormulaCopy"),
                    db::Lock::Update);
    if (const QString why = bs::formulaRefusal(stored, row.key().toLongLong(), strFormula); !why.isEmpty())
        return db::WriteResult::refused(why);
    plan::lockFormulaCopy(db_, row.key());
    // Deleting before inserting leaves one copy for the row, however many there were, and works
    // alike when there was none. The new copy starts today and carries the actor's number.
    db_.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {row.key()});
    db_.exec(QStringLiteral("INSERT INTO 公式表 (体系明细ID, 公式, 起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, %1)")
                 .arg(db_.dialect().now()),
             {row.key(), opt(strFormula), QDate::currentDate(), actor.employeeId});
    return db::WriteResult::done();
}

// Lists a system's steps in the order of their numbers, or one step when intYSID is above 0. Both
// joins are inner, so a step appears only if its department and its post are found: the department
// by 职能部门编号, the post by 岗位代号.
cmdlYSTX::Rows cmdlYSTX::GetYSSH(qint64 intID, qint64 intYSID) const {
    QString sql = QStringLiteral("SELECT A.*, B.职能部门名称, C.岗位代号, C.岗位名称 FROM 预算审核路径设置 A "
                                 "INNER JOIN 职能部门new B ON A.部门编号 = B.职能部门编号 "
                                 "INNER JOIN 岗位信息new C ON A.岗位编号 = C.岗位代号 WHERE A.体系ID = ?");
    QVariantList params{intID};
    if (intYSID > 0) {
        sql += QStringLiteral(" AND A.ID = ?");
        params << intYSID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY A.环节序号"), params);
}

// Returns the text to show, or an empty string when the number may be used. It must be a whole
// number from 1 up and free within the system; ownId keeps the step itself out of the count and is
// 0 for a new one. With steps 1, 2 and 3, changing step 2 to 3 is refused, while 2 or 4 is
// accepted.
QString cmdlYSTX::stepNumberRefusal(qint64 systemId, const QString &strNum, qint64 ownId) const {
    const std::optional<int> number = door::strictInt(strNum);
    if (!number || *number < 1)
        return QStringLiteral("审批环节序号“%1”不是正整数，请重新输入").arg(strNum);
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ? AND 环节序号 = ? AND ID <> ?"),
                   {systemId, *number, ownId})
            .toInt() > 0)
        return QStringLiteral("审批环节序号%1已被本体系的另一环节使用，请重新输入").arg(*number);
    return QString();
}

// The steps left keep their numbers: taking step 2 out of 1, 2 and 3 leaves 1 and 3. No StepInput
// goes to openPlanPathWrite, as no department or post is chosen.
db::WriteResult cmdlYSTX::DeleteYSSH(const plan::budgetsystem::SystemImage &system,
                                     const db::Image<plan::budgetsystem::PlanApprovalStep> &asRead,
                                     const core::ActingUser &user) const {
    db::GuardedWrite guard;
    db::Transaction tx(db_);
    if (const core::Acting acting = plan::budgetsystem::openPlanPathWrite(db_, user, system); !acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = db::holdUnder(db_, system, asRead, db::Lock::Update); !held)
        return *held.refusal;
    db_.exec(QStringLiteral("DELETE FROM 预算审核路径设置 WHERE ID = ?"), {asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

bool cmdlYSTX::IsExistSHXH(const QString &strNum, qint64 intYSID) const {
    const std::optional<int> number = door::strictInt(strNum);
    if (!number)
        return false;
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 环节序号 = ? AND ID <> ?"),
                      {*number, intYSID}).toInt() > 0;
}

db::WriteResult cmdlYSTX::InsertYSSH(const plan::budgetsystem::SystemImage &system, const QString &strNum,
                                     const QString &strDepName, const QString &strWorkName, const QString &strRemark,
                                     const core::ActingUser &user) const {
    db::GuardedWrite guard;
    const plan::budgetsystem::StepInput choice = plan::budgetsystem::stepAtTheDoor({strDepName, strWorkName, strRemark});
    db::Transaction tx(db_);
    const core::Acting acting = plan::budgetsystem::openPlanPathWrite(db_, user, system, &choice);
    if (!acting)
        return *acting.refusal;
    const qint64 systemId = system.key().toLongLong();
    if (const QString why = stepNumberRefusal(systemId, strNum, 0); !why.isEmpty())
        return db::WriteResult::refused(why);
    // strictInt can be dereferenced without a test because stepNumberRefusal has already refused
    // text that is no number. Moving that check below this statement would read an empty optional,
    // which is undefined behaviour.
    const qint64 id = db_.insertReturningId(
        QStringLiteral("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期, 备注, czydh, updatedate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db_.dialect().now()),
        {systemId, *door::strictInt(strNum), opt(choice.departmentCode), opt(choice.postCode), QDate::currentDate(),
         opt(strRemark), acting.actor.employeeId});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult cmdlYSTX::UpdateYSSH(const plan::budgetsystem::SystemImage &system,
                                     const db::Image<plan::budgetsystem::PlanApprovalStep> &asRead, const QString &strNum,
                                     const QString &strDepName, const QString &strWorkName, const QString &strRemark,
                                     const core::ActingUser &user) const {
    db::GuardedWrite guard;
    const plan::budgetsystem::StepInput choice = plan::budgetsystem::stepAtTheDoor({strDepName, strWorkName, strRemark});
    db::Transaction tx(db_);
    const core::Acting acting = plan::budgetsystem::openPlanPathWrite(db_, user, system, &choice);
    if (!acting)
        return *acting.refusal;
    const db::HoldOutcome held = db::holdUnder(db_, system, asRead, db::Lock::Update);
    if (!held)
        return *held.refusal;
    if (const QString why = stepNumberRefusal(system.key().toLongLong(), strNum, asRead.key().toLongLong()); !why.isEmpty())
        return db::WriteResult::refused(why);
    // The number is turned round and moved by its offset from the stored
    // one, as the swaps move it (swapPlanSteps): never set outright.
    const int moved = *door::strictInt(strNum) - held.stored.value(QStringLiteral("环节序号")).toInt();
    // Stored 3 and wanted 5 give an offset of 2: this statement makes the number -3, the next one
    // -(-3) + 2 = 5. The negative value cannot meet a number that stepNumberRefusal let through,
    // as those start at 1, and it is gone by the commit because both statements share the
    // transaction.
    db_.exec(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = -环节序号 WHERE ID = ?"), {asRead.key()});
    db_.exec(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = -环节序号 + ?, 部门编号 = ?, 岗位编号 = ?, 起始日期 = ?, "
                            "备注 = ?, czydh = ?, updatedate = %1 WHERE ID = ?")
                 .arg(db_.dialect().now()),
             {moved, opt(choice.departmentCode), opt(choice.postCode), QDate::currentDate(), opt(strRemark),
              acting.actor.employeeId, asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

// Finds the nearest row by ID, or an empty list at either end. The sort has to turn with the
// comparison: with IDs 1, 3, 5 and 9, previous from 5 gives 3, but an ascending sort would give 1.
// The table name cannot be a bound value and is pasted in, so requireLookUp has to run first.
cmdlYSTX::Rows cmdlYSTX::GetPreviousOrNextInfo(const QString &strTableName, qint64 intID, bool blnNext) const {
    plan::requireLookUp(strTableName, {QStringLiteral("ID")});
    return db_.rows(QStringLiteral("SELECT * FROM %1 WHERE ID %2 ? ORDER BY ID %3 LIMIT 1")
                        .arg(strTableName, blnNext ? QStringLiteral(">") : QStringLiteral("<"),
                             blnNext ? QStringLiteral("ASC") : QStringLiteral("DESC")),
                    {intID});
}

// intID is the ID of the subject row, not that of the copy; 0 or less lists the copies of all
// rows.
cmdlYSTX::Rows cmdlYSTX::GetFormulaByID(qint64 intID) const {
    if (intID > 0)
        return db_.rows(QStringLiteral("SELECT * FROM 公式表 WHERE 体系明细ID = ? ORDER BY ID"), {intID});
    return db_.rows(QStringLiteral("SELECT * FROM 公式表 ORDER BY ID"));
}

// Up means towards the lower number: for step 3, next must carry 2 when blnUp is set and 4 when it
// is not. Anything else, a gap between the numbers included, is answered as a change made
// meanwhile, before the swap is tried. No transaction is opened here, as the rest is left to
// swapPlanSteps.
db::WriteResult cmdlYSTX::UpdateHJXH(const plan::budgetsystem::SystemImage &system,
                                     const db::Image<plan::budgetsystem::PlanApprovalStep> &step,
                                     const db::Image<plan::budgetsystem::PlanApprovalStep> &next, bool blnUp,
                                     const core::ActingUser &user) const {
    db::GuardedWrite guard;
    const QString number = QStringLiteral("环节序号");
    // The neighbour that the direction names; the swap holds both as read.
    if (next.value(number).toInt() != step.value(number).toInt() + (blnUp ? -1 : 1))
        return db::WriteResult::changedMeanwhile();
    return plan::budgetsystem::swapPlanSteps(db_, user, system, step, next);
}
