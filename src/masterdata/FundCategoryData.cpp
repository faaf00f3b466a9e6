#include "masterdata/FundCategoryData.h"

#include "masterdata/TableReferences.h"
#include "core/PostHolders.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

namespace masterdata::categories {

namespace {

const QString kSelect = QStringLiteral(
    "SELECT c.ID, c.经费类别编号, c.经费类别名称, c.经费审批部门, c.经费审批岗位, c.用于报销, "
    "c.开始日期, c.终止日期, c.说明, c.底色, d.职能部门名称, p.岗位名称 "
    "FROM 经费类别设置 c "
    "INNER JOIN 职能部门new d ON c.经费审批部门 = d.职能部门编号 "
    "INNER JOIN 岗位信息new p ON c.经费审批岗位 = p.岗位代号 "
    "WHERE (c.终止日期 IS NULL OR c.终止日期 >= ?)");

Category categoryFrom(const QSqlRecord &r) {
    Category c;
    c.id = r.value(0).toLongLong();
    c.code = r.value(1).toString();
    c.name = r.value(2).toString();
    c.departmentCode = r.value(3).toString();
    c.postCode = r.value(4).toString();
    c.forReimbursement = r.value(5).toInt() != 0;
    c.start = dates::dateFromDb(r.value(6));
    c.end = dates::dateFromDb(r.value(7));
    c.note = r.value(8).toString();
    c.colour = colourFromDb(r.value(9));
    c.departmentName = r.value(10).toString();
    c.postName = r.value(11).toString();
    return c;
}

// "Not ended before this month": ended on the first of the month or later.
QDate firstOfMonth(const QDate &today) { return QDate(today.year(), today.month(), 1); }

// The values that an insert and an update write, in this order.
QVariantList editableValues(const Category &c) {
    return {c.name, c.forReimbursement ? 1 : 0, c.departmentCode, c.postCode, db::orNull(c.note),
            colourToDb(c.colour), c.start};
}

// A text compared with COALESCE(column, ''): never bound as NULL, which a
// null QString would be.
QVariant compared(const QString &text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

// The condition that the stored row still is as `r` was read, with its
// values. Readers take NULL for an empty text and 0, NULL and system colour
// references alike for no colour, so those compare the same way here.
QString asReadCondition(const db::Db &db, const Category &r, QVariantList &values) {
    QString sql = QStringLiteral(
        "ID = ? AND 经费类别编号 = ? AND COALESCE(经费类别名称, '') = ? "
        "AND (CASE WHEN COALESCE(用于报销, 0) <> 0 THEN 1 ELSE 0 END) = ? "
        "AND COALESCE(经费审批部门, '') = ? AND COALESCE(经费审批岗位, '') = ? AND COALESCE(说明, '') = ? "
        "AND 终止日期 IS NULL");
    values << r.id << r.code << compared(r.name) << (r.forReimbursement ? 1 : 0) << compared(r.departmentCode)
           << compared(r.postCode) << compared(r.note);
    if (r.colour) {
        sql += QStringLiteral(" AND 底色 = ?");
        values << int(*r.colour);
    } else {
        sql += QStringLiteral(" AND (底色 IS NULL OR 底色 <= 0 OR 底色 > 16777215)");
    }
    if (r.start.isValid()) {
        sql += QStringLiteral(" AND ") + db.dialect().ymdText(QStringLiteral("开始日期")) + QStringLiteral(" = ?");
        values << r.start.toString(QStringLiteral("yyyyMMdd"));
    } else {
        sql += QStringLiteral(" AND 开始日期 IS NULL");
    }
    return sql;
}

}  // namespace

std::vector<Category> listCurrent(const db::Db &db, const QDate &today) {
    const auto rows = db.rows(kSelect + QStringLiteral(" ORDER BY c.经费类别编号"), {firstOfMonth(today)});
    std::vector<Category> out;
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        out.push_back(categoryFrom(r));
    return out;
}

std::optional<Category> readCurrent(const db::Db &db, qint64 id, const QDate &today) {
    const auto rows = db.rows(kSelect + QStringLiteral(" AND c.ID = ?"), {firstOfMonth(today), id});
    if (rows.empty())
        return std::nullopt;
    return categoryFrom(rows.front());
}

std::optional<Category> readStored(const db::Db &db, qint64 id) {
    QString sql = kSelect;
    sql.replace(QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"));
    const auto rows = db.rows(sql.left(sql.indexOf(QStringLiteral("WHERE"))) + QStringLiteral("WHERE c.ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return categoryFrom(rows.front());
}

bool codeExists(const db::Db &db, const QString &code) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 经费类别设置 WHERE 经费类别编号 = ?"), {code}).toInt() > 0;
}

bool postBelongsTo(const db::Db &db, const QString &postCode, const QString &departmentCode) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ?"),
                     {postCode, departmentCode})
               .toInt() > 0;
}

bool isInUse(const db::Db &db, const QString &code) {
    const std::optional<QStringList> found = findReferences(db, Referred::Category, code);
    return !found || !found->isEmpty();
}

QString duplicateCodeMessage(const QString &code) { return code + QStringLiteral(" 已经存在，请选择新的类别编号"); }

namespace {

// The category as its data functions store it: codes without blanks around
// them, the first-review post one of the first-review department's.
Category checkedAtDoor(const Category &given) {
    Category c = given;
    c.code = door::code(c.code);
    c.departmentCode = door::code(c.departmentCode);
    c.postCode = door::code(c.postCode);
    return c;
}

// The first review is stored at a post of its department that somebody
// answers now; a post kept as it was read is left as it is.
std::optional<QString> firstReviewRefusal(const db::Db &db, const Category &c, const Category *asRead = nullptr) {
    if (!postBelongsTo(db, c.postCode, c.departmentCode))
        return QStringLiteral("初审岗位“%1”不属于初审部门“%2”，请重新选择初审岗位。").arg(c.postCode, c.departmentCode);
    if (asRead && asRead->postCode == c.postCode && asRead->departmentCode == c.departmentCode)
        return std::nullopt;
    if (const auto unanswered = core::unansweredPost(db, c.departmentCode, c.postCode))
        return QStringLiteral("初审岗位%1，请重新选择初审岗位。").arg(unanswered->text());
    return std::nullopt;
}

}  // namespace

db::WriteResult insert(const db::Db &db, const Category &given) {
    const Category c = checkedAtDoor(given);
    if (const auto refusal = firstReviewRefusal(db, c))
        return db::WriteResult::refused(*refusal);
    if (codeExists(db, c.code))  // ended categories keep their codes too
        return db::WriteResult::refused(duplicateCodeMessage(c.code));
    QVariantList values{c.code};
    values += editableValues(c);
    try {
        return db::WriteResult::done(db.insertReturningId(
            QStringLiteral("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 用于报销, 经费审批部门, 经费审批岗位, "
                           "说明, 底色, 开始日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            values));
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e) && db.transactionDepth() == 0)  // taken by another workstation meanwhile
            return db::WriteResult::refused(duplicateCodeMessage(c.code));
        throw;
    }
}

db::WriteResult update(const db::Db &db, const Category &given, const Category &asRead) {
    const Category c = checkedAtDoor(given);
    if (const auto refusal = firstReviewRefusal(db, c, &asRead))
        return db::WriteResult::refused(*refusal);
    QVariantList values = editableValues(c);
    const QString where = asReadCondition(db, asRead, values);
    const int n = db.execAffected(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = ?, 用于报销 = ?, 经费审批部门 = ?, "
                                                 "经费审批岗位 = ?, 说明 = ?, 底色 = ?, 开始日期 = ? WHERE ") +
                                      where,
                                  values);
    if (n == 1)
        return db::WriteResult::done();
    const bool exists =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 经费类别设置 WHERE ID = ?"), {asRead.id}).toInt() > 0;
    return exists ? db::WriteResult::changedMeanwhile() : db::WriteResult::gone();
}

db::WriteResult remove(const db::Db &db, const Category &asRead) {
    db::Transaction tx(db);
    // Held before the check: a plan that names the category waits, or is seen.
    if (!db::lockRow(db, QStringLiteral("经费类别设置"), QStringLiteral("ID"), asRead.id, db::Lock::Update))
        return db::WriteResult::gone();
    const QString which = QStringLiteral("经费类别“%1 %2”").arg(asRead.code, asRead.name);
    if (!db.scalar(QStringLiteral("SELECT 终止日期 FROM 经费类别设置 WHERE ID = ?"), {asRead.id}).isNull())
        return db::WriteResult::refused(which + QStringLiteral("已终止，不能删除。"));
    QVariantList values;
    const QString asReadNow = asReadCondition(db, asRead, values);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 经费类别设置 WHERE ") + asReadNow, values).toInt() != 1)
        return db::WriteResult::changedMeanwhile(which);
    const std::optional<QStringList> references = findReferences(db, Referred::Category, asRead.code);
    if (!references)
        return db::WriteResult::refused(kUseUnknownMessage);
    if (!references->isEmpty())
        return db::WriteResult::refused(which + QStringLiteral("已在预算计划、额度计划、课题划拨或报销单中使用，不能删除。"));
    db.exec(QStringLiteral("DELETE FROM 经费类别设置 WHERE ID = ?"), {asRead.id});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace masterdata::categories
