#include "plan/AdjustmentPathData.h"

#include "platform/db/DbError.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <variant>

namespace plan::budgetsystem {

namespace {

const QString kSystems = QStringLiteral("预算体系索引");
const QString kNumberMissing = QStringLiteral("请输入审批路径编号");
const QString kNameMissing = QStringLiteral("请输入审批路径名称");
const QString kCategoryMissing = QStringLiteral("请输入调整科目类别");
const QString kCategoryNameMissing = QStringLiteral("请输入科目类别");

QString numberTaken(const QString &number) { return number + QStringLiteral(" 已经存在，请输入新的路径编号"); }
QString categoryTaken(const QString &name) { return name + QStringLiteral("科目类别已经设置"); }

QString refusedPath(const db::Db &db, const AdjustmentPathInput &in) {
    if (in.name.isEmpty())
        return kNameMissing;
    if (in.category.isEmpty())
        return kCategoryMissing;
    if (in.category != kAllSubjects &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整科目类别 WHERE 科目类别 = ?"), {in.category}).toInt() == 0)
        return QStringLiteral("调整科目类别“%1”已不存在，请重新选择").arg(in.category);
    return QString();
}

// Opens a path write inside the caller's transaction: holds the system's
// row and checks the path as given (when there is one). The system's number,
// or the result that ends the write.
std::variant<QVariant, db::WriteResult> openPathWrite(const db::Db &db, qint64 systemId,
                                                      const AdjustmentPathInput *in = nullptr) {
    if (!db::lockRow(db, kSystems, QStringLiteral("ID"), systemId, db::Lock::Update))
        return db::WriteResult::gone();
    if (const QString why = in ? refusedPath(db, *in) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return db.scalar(QStringLiteral("SELECT 体系编号 FROM 预算体系索引 WHERE ID = ?"), {systemId});
}

bool categoryNameTaken(const db::Db &db, const QString &name, qint64 ownId) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整科目类别 WHERE 科目类别 = ? AND ID <> ?"), {name, ownId})
               .toInt() > 0;
}

}  // namespace

std::vector<AdjustmentPath> loadAdjustmentPaths(const db::Db &db, qint64 systemId) {
    std::vector<AdjustmentPath> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT p.ID, p.审批路径编号, p.审批路径名称, p.说明, p.科目类别, p.上限, p.下限, p.设置日期, p.终止日期 "
                            "FROM 预算调整审批路径设置 p INNER JOIN 预算体系索引 s ON p.体系编号 = s.体系编号 "
                            "WHERE s.ID = ? ORDER BY p.ID"),
             {systemId}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), Money::fromVariant(r.value(5)), Money::fromVariant(r.value(6)),
                       dates::dateFromDb(r.value(7)), dates::dateFromDb(r.value(8))});
    return out;
}

db::WriteResult addAdjustmentPath(const db::Db &db, qint64 systemId, const AdjustmentPathInput &in) {
    if (in.number.isEmpty())
        return db::WriteResult::refused(kNumberMissing);
    try {
        db::Transaction tx(db);
        const auto opened = openPathWrite(db, systemId, &in);
        if (const auto *ended = std::get_if<db::WriteResult>(&opened))
            return *ended;
        const QVariant &system = std::get<QVariant>(opened);
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算调整审批路径设置 WHERE 审批路径编号 = ?"), {in.number}).toInt() > 0)
            return db::WriteResult::refused(numberTaken(in.number));
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 说明, 设置日期, 体系编号, 科目类别) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {in.number, in.name, in.upper.toDbText(), in.lower.toDbText(), db::orNull(in.remark), QDate::currentDate(),
             system, in.category});
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        // Another workstation took the number between the look-up and the insert.
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(numberTaken(in.number));
        throw;
    }
}

db::WriteResult updateAdjustmentPath(const db::Db &db, qint64 systemId, qint64 pathId, const AdjustmentPathInput &in) {
    db::Transaction tx(db);
    const auto opened = openPathWrite(db, systemId, &in);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &system = std::get<QVariant>(opened);
    const int changed = db.execAffected(
        QStringLiteral("UPDATE 预算调整审批路径设置 SET 审批路径名称 = ?, 上限 = ?, 下限 = ?, 说明 = ?, 科目类别 = ? "
                       "WHERE ID = ? AND 体系编号 = ?"),
        {in.name, in.upper.toDbText(), in.lower.toDbText(), db::orNull(in.remark), in.category, pathId, system});
    if (changed != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult endAdjustmentPath(const db::Db &db, qint64 systemId, qint64 pathId, const QDate &end) {
    db::Transaction tx(db);
    const auto opened = openPathWrite(db, systemId);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &system = std::get<QVariant>(opened);
    if (db.execAffected(QStringLiteral("UPDATE 预算调整审批路径设置 SET 终止日期 = ? WHERE ID = ? AND 体系编号 = ?"),
                        {end, pathId, system}) != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteAdjustmentPath(const db::Db &db, qint64 systemId, qint64 pathId) {
    db::Transaction tx(db);
    const auto opened = openPathWrite(db, systemId);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &system = std::get<QVariant>(opened);
    const QVariant number = db.scalar(
        QStringLiteral("SELECT 审批路径编号 FROM 预算调整审批路径设置 WHERE ID = ? AND 体系编号 = ?"), {pathId, system});
    if (number.isNull())
        return db::WriteResult::gone();
    // Steps left behind would pass to a later path of that number.
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径 WHERE 审批路径编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径设置 WHERE ID = ?"), {pathId});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<AdjustmentCategory> loadAdjustmentCategories(const db::Db &db) {
    std::vector<AdjustmentCategory> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 科目类别, 说明 FROM 预算调整科目类别 ORDER BY ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

db::WriteResult addAdjustmentCategory(const db::Db &db, const QString &name, const QString &remark) {
    if (name.isEmpty())
        return db::WriteResult::refused(kCategoryNameMissing);
    try {
        db::Transaction tx(db);
        if (categoryNameTaken(db, name, 0))
            return db::WriteResult::refused(categoryTaken(name));
        const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO 预算调整科目类别 (科目类别, 说明) VALUES (?, ?)"),
                                               {name, db::orNull(remark)});
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(categoryTaken(name));
        throw;
    }
}

db::WriteResult updateAdjustmentCategory(const db::Db &db, qint64 id, const QString &name, const QString &remark) {
    if (name.isEmpty())
        return db::WriteResult::refused(kCategoryNameMissing);
    try {
        db::Transaction tx(db);
        if (categoryNameTaken(db, name, id))
            return db::WriteResult::refused(categoryTaken(name));
        if (db.execAffected(QStringLiteral("UPDATE 预算调整科目类别 SET 科目类别 = ?, 说明 = ? WHERE ID = ?"),
                            {name, db::orNull(remark), id}) != 1)
            return db::WriteResult::gone();
        tx.commit();
        return db::WriteResult::done();
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(categoryTaken(name));
        throw;
    }
}

db::WriteResult deleteAdjustmentCategory(const db::Db &db, qint64 id) {
    return db.execAffected(QStringLiteral("DELETE FROM 预算调整科目类别 WHERE ID = ?"), {id}) == 1 ? db::WriteResult::done()
                                                                                                : db::WriteResult::gone();
}

}  // namespace plan::budgetsystem
