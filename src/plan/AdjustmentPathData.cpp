/*
 * Reads and writes the approval paths of budget adjustments and the subject categories they choose
 * from. A load returns rows together with their images; a later update, end or delete hands the
 * image back, so that the stored row is held and compared before the SQL runs. Path writes go
 * through openPathWrite, which locks the system, and then hold an existing path under it; category
 * writes involve no system and hold just the category row. Adds have no row to hold: they look for
 * a clash first and turn a unique violation into the same refusal. A refusal returns before the
 * commit, so nothing of that write is kept.
 */
#include "plan/AdjustmentPathData.h"

#include "plan/BudgetSystemData.h"
#include "platform/db/DbError.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <variant>

namespace plan::budgetsystem {

namespace {

// Asked for by the add alone: an update never writes the number.
const QString kNumberMissing = QStringLiteral("请输入审批路径编号");
const QString kNameMissing = QStringLiteral("请输入审批路径名称");
const QString kCategoryMissing = QStringLiteral("请输入调整科目类别");
const QString kCategoryNameMissing = QStringLiteral("请输入科目类别");

// Shared by the look-up and the unique-violation handler, so the user reads the same text
// whichever of them finds the clash.
QString numberTaken(const QString &number) { return number + QStringLiteral(" 已经存在，请输入新的路径编号"); }
QString categoryTaken(const QString &name) { return name + QStringLiteral("科目类别已经设置"); }

// Names the path by its number as read, which is the one the user has on screen even if the stored
// row differs by now.
QString pathWhat(const db::Image<AdjustmentApprovalPath> &asRead) {
    return QStringLiteral("审批路径“%1”").arg(asRead.value(QStringLiteral("审批路径编号")).toString());
}
QString categoryWhat(const db::Image<AdjustmentSubjectCategory> &asRead) {
    return QStringLiteral("科目类别“%1”").arg(asRead.value(QStringLiteral("科目类别")).toString());
}

// The category goes through the same door::code as the names addAdjustmentCategory stores, so the
// equality look-up in refusedPath compares like with like. Name, remark and amounts pass as given.
AdjustmentPathInput pathAtTheDoor(AdjustmentPathInput in) {
    in.number = door::code(in.number);
    in.category = door::code(in.category);
    return in;
}

// The first message that applies, in the order name, upper, lower, category; an empty string means
// the path is accepted. The number is not looked at here because updates share this check and
// leave the number alone.
QString refusedPath(const db::Db &db, const AdjustmentPathInput &in) {
    if (in.name.isEmpty())
        return kNameMissing;
    if (const auto why = door::amountRefusal(in.upper, QStringLiteral("上限")))
        return *why;
    if (const auto why = door::amountRefusal(in.lower, QStringLiteral("下限")))
        return *why;
    if (in.category.isEmpty())
        return kCategoryMissing;
    // 全部科目 needs no row in the category table. Another name is looked up at the time of the write,
    // so a category renamed or deleted since the editor listed it is refused.
    if (in.category != kAllSubjects &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整科目类别 WHERE 科目类别 = ?"), {in.category}).toInt() == 0)
        return QStringLiteral("调整科目类别“%1”已不存在，请重新选择").arg(in.category);
    return QString();
}

// Opens a path write inside the caller's transaction: the acting user's
// right, the system held exclusively and as read, and the path as given
// checked (when there is one). The result that ends the write, or nothing.
std::optional<db::WriteResult> openPathWrite(const db::Db &db, const core::ActingUser &user,
                                             const SystemImage &system,
                                             const AdjustmentPathInput *in = nullptr) {
    // The right comes first: a user without it learns nothing about the system or his input.
    if (const core::Acting acting = core::actAs(db, user, budgetSystemRight()); !acting)
        return acting.refusal;
    const QString what = QStringLiteral("预算体系“%1”").arg(system.value(QStringLiteral("体系编号")).toString());
    // The lock makes path writes of one system wait for each other. Writes under different systems
    // do not wait, which is why two adds can still meet on one path number.
    if (const db::HoldOutcome held = db::holdAsRead(db, system, db::Lock::Update, what); !held)
        return held.refusal;
    // Ending and deleting a path pass no input, so they skip this check.
    if (const QString why = in ? refusedPath(db, *in) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return std::nullopt;
}

// Holds the path as read, which must be under the system as read.
std::optional<db::WriteResult> holdPath(const db::Db &db, const SystemImage &system,
                                        const db::Image<AdjustmentApprovalPath> &path) {
    // Taken after the system's lock, as in the delete: path writes ask for their locks in one
    // order and do not block each other crosswise.
    if (const db::HoldOutcome held = db::holdUnder(db, system, path, db::Lock::Update, pathWhat(path)); !held)
        return held.refusal;
    return std::nullopt;
}

// The row's own ID is left out so that it does not clash with itself: saving row 5 with its name
// unchanged and a new remark counts 0 other rows and passes.
bool categoryNameTaken(const db::Db &db, const QString &name, qint64 ownId) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整科目类别 WHERE 科目类别 = ? AND ID <> ?"), {name, ownId})
               .toInt() > 0;
}

}  // namespace

// The key is ID, so path.key() is what the writes bind to WHERE ID = ?.
const db::RecordShape &AdjustmentApprovalPath::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算调整审批路径设置"), QStringLiteral("ID"));
    return shape;
}

// Keyed by ID and not by name, so a rename still finds its row.
const db::RecordShape &AdjustmentSubjectCategory::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算调整科目类别"), QStringLiteral("ID"));
    return shape;
}

std::optional<AdjustmentPaths> loadAdjustmentPaths(const db::Db &db, qint64 systemId) {
    // The order matters: value(1) is the system's number, which selects the paths below. The
    // shape's own columns follow for the image.
    const auto system = db.rows(
        QStringLiteral("SELECT ID, 体系编号, %1 FROM 预算体系索引 WHERE ID = ?").arg(SystemHeader::shape().selectList()),
        {systemId});
    if (system.empty())
        return std::nullopt;
    AdjustmentPaths out{SystemHeader::imageOf(system.front()), {}};
    // The values are taken by position, so the column list and the indexes 0 to 8 must change
    // together. 体系编号 comes last and is not shown; it is the column that ties a path to its system.
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT p.ID, p.审批路径编号, p.审批路径名称, p.说明, p.科目类别, p.上限, p.下限, p.设置日期, p.终止日期, "
                            "p.体系编号 FROM 预算调整审批路径设置 p WHERE p.体系编号 = ? ORDER BY p.ID"),
             {system.front().value(1)}))
        out.paths.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                             r.value(4).toString(), Money::fromVariant(r.value(5)), Money::fromVariant(r.value(6)),
                             dates::dateFromDb(r.value(7)), dates::dateFromDb(r.value(8)),
                             AdjustmentApprovalPath::imageOf(r)});
    return out;
}

db::WriteResult addAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                  const SystemImage &system, const AdjustmentPathInput &given) {
    db::GuardedWrite guard;
    // From here on only the checked copy is used: the look-up, the insert and the messages must
    // all speak of the same number.
    const AdjustmentPathInput in = pathAtTheDoor(given);
    if (in.number.isEmpty())
        return db::WriteResult::refused(kNumberMissing);
    // The input is prepared outside the try so that the handler can still name the number. The
    // transaction lives inside it and is already gone when the handler runs.
    try {
        db::Transaction tx(db);
        if (const auto ended = openPathWrite(db, user, system, &in))
            return *ended;
        // No system in the condition: a number used under one system is taken for the others too.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整审批路径设置 WHERE 审批路径编号 = ?"), {in.number}).toInt() > 0)
            return db::WriteResult::refused(numberTaken(in.number));
        // The set date is this workstation's current date. 终止日期 is left out, so the insert gives
        // the new path no end date. The parent value comes from the system image that
        // openPathWrite has just found unchanged.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 说明, 设置日期, 体系编号, 科目类别) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {in.number, in.name, in.upper.toDbText(), in.lower.toDbText(), db::orNull(in.remark), QDate::currentDate(),
             db::parentValueOf<AdjustmentApprovalPath>(system), in.category});
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        // Another workstation took the number between the look-up and the insert.
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(numberTaken(in.number));
        // Other database errors are no refusal and go on to the caller.
        throw;
    }
}

// The number in the input is ignored, so no number can clash and no unique violation has to be
// translated as in the add.
db::WriteResult updateAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                     const SystemImage &system,
                                     const db::Image<AdjustmentApprovalPath> &path, const AdjustmentPathInput &given) {
    db::GuardedWrite guard;
    const AdjustmentPathInput in = pathAtTheDoor(given);
    db::Transaction tx(db);
    if (const auto ended = openPathWrite(db, user, system, &in))
        return *ended;
    if (const auto refusal = holdPath(db, system, path))
        return *refusal;
    db.exec(QStringLiteral("UPDATE 预算调整审批路径设置 SET 审批路径名称 = ?, 上限 = ?, 下限 = ?, 说明 = ?, 科目类别 = ? WHERE ID = ?"),
            {in.name, in.upper.toDbText(), in.lower.toDbText(), db::orNull(in.remark), in.category, path.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult endAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                  const SystemImage &system,
                                  const db::Image<AdjustmentApprovalPath> &path, const QDate &end) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const auto ended = openPathWrite(db, user, system))
        return *ended;
    if (const auto refusal = holdPath(db, system, path))
        return *refusal;
    // Only the date changes; the path's row and its steps stay.
    db.exec(QStringLiteral("UPDATE 预算调整审批路径设置 SET 终止日期 = ? WHERE ID = ?"), {end, path.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteAdjustmentPath(const db::Db &db, const core::ActingUser &user,
                                     const SystemImage &system,
                                     const db::Image<AdjustmentApprovalPath> &path) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const auto ended = openPathWrite(db, user, system))
        return *ended;
    // Calls holdUnder directly instead of holdPath, because the held row itself is needed for the
    // rows that go with the path.
    const db::HoldOutcome held = db::holdUnder(db, system, path, db::Lock::Update, pathWhat(path));
    if (!held)
        return *held.refusal;
    // Steps left behind would pass to a later path of that number: they go
    // with their path.
    AdjustmentApprovalPath::holdRowsGoingWith(db, *held.held);
    // The steps are found by the path's number, not its ID. The number as read is good for this
    // since the hold has compared it with the stored row. Both deletes share one commit, so
    // neither happens alone.
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径 WHERE 审批路径编号 = ?"), {path.value(QStringLiteral("审批路径编号"))});
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径设置 WHERE ID = ?"), {path.key()});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<AdjustmentCategory> loadAdjustmentCategories(const db::Db &db) {
    std::vector<AdjustmentCategory> out;
    // Text and image come from the same record, so what a later write compares is what the dialog
    // listed.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 科目类别, 说明 FROM 预算调整科目类别 ORDER BY ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(),
                       AdjustmentSubjectCategory::imageOf(r)});
    return out;
}

db::WriteResult addAdjustmentCategory(const db::Db &db, const QString &given, const QString &remark,
                                      const core::ActingUser &user, std::vector<AdjustmentCategory> *saved) {
    db::GuardedWrite guard;
    const QString name = door::code(given);
    if (name.isEmpty())
        return db::WriteResult::refused(kCategoryNameMissing);
    try {
        db::Transaction tx(db);
        if (const core::Acting acting = core::actAs(db, user, budgetSystemRight()); !acting)
            return *acting.refusal;
        // An add has no row of its own; 0 stands for none, which relies on no stored category
        // having that ID.
        if (categoryNameTaken(db, name, 0))
            return db::WriteResult::refused(categoryTaken(name));
        const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO 预算调整科目类别 (科目类别, 说明) VALUES (?, ?)"),
                                               {name, db::orNull(remark)});
        // Filled before the commit, so the caller may use the list only when the result is Done.
        // If this read throws, the commit is not reached and the insert is not kept.
        if (saved)
            *saved = loadAdjustmentCategories(db);
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        // Adds share no lock, so two workstations can both count 0 for a name; the later insert
        // then ends here.
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(categoryTaken(name));
        throw;
    }
}

db::WriteResult updateAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const QString &given, const QString &remark, const core::ActingUser &user,
                                         std::vector<AdjustmentCategory> *saved) {
    db::GuardedWrite guard;
    const QString name = door::code(given);
    if (name.isEmpty())
        return db::WriteResult::refused(kCategoryNameMissing);
    try {
        db::Transaction tx(db);
        if (const core::Acting acting = core::actAs(db, user, budgetSystemRight()); !acting)
            return *acting.refusal;
        // Held before the name check, so a category that is gone or changed is reported as such
        // and not as a name clash.
        if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, categoryWhat(asRead)); !held)
            return *held.refusal;
        if (categoryNameTaken(db, name, asRead.key().toLongLong()))
            return db::WriteResult::refused(categoryTaken(name));
        // Paths are not touched. After renaming “A” to “B”, a path that says “A” keeps it, and its
        // next update must choose another category, because refusedPath then finds no row named
        // “A”.
        db.exec(QStringLiteral("UPDATE 预算调整科目类别 SET 科目类别 = ?, 说明 = ? WHERE ID = ?"),
                {name, db::orNull(remark), asRead.key()});
        if (saved)
            *saved = loadAdjustmentCategories(db);
        tx.commit();
        return db::WriteResult::done();
    } catch (const db::DbError &e) {
        // The own row is held, but another workstation can still take the new name after the
        // count.
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(categoryTaken(name));
        throw;
    }
}

// Paths that name the category do not prevent its deletion; they keep the text, as after a rename.
db::WriteResult deleteAdjustmentCategory(const db::Db &db, const db::Image<AdjustmentSubjectCategory> &asRead,
                                         const core::ActingUser &user) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const core::Acting acting = core::actAs(db, user, budgetSystemRight()); !acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, categoryWhat(asRead)); !held)
        return *held.refusal;
    // No clash can arise from a delete, so database errors pass straight to the caller.
    db.exec(QStringLiteral("DELETE FROM 预算调整科目类别 WHERE ID = ?"), {asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace plan::budgetsystem
