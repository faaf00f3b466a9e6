#include "masterdata/FundCategoryData.h"

#include "masterdata/TableReferences.h"
#include "core/PostHolders.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

namespace masterdata::categories {

namespace {

// What the list shows of a category (categoryFrom reads them by place), then
// its whole row for its image.
QString categorySelect() {
    return QStringLiteral("SELECT c.ID AS ID, c.经费类别编号 AS 经费类别编号, c.经费类别名称 AS 经费类别名称, "
                          "c.经费审批部门 AS 经费审批部门, c.经费审批岗位 AS 经费审批岗位, c.用于报销 AS 用于报销, "
                          "c.开始日期 AS 开始日期, c.终止日期 AS 终止日期, c.说明 AS 说明, c.底色 AS 底色, "
                          "d.职能部门名称, p.岗位名称, ") +
           FundCategory::shape().selectList(QStringLiteral("c")) +
           QStringLiteral(" FROM 经费类别设置 c "
                          "INNER JOIN 职能部门new d ON c.经费审批部门 = d.职能部门编号 "
                          "INNER JOIN 岗位信息new p ON c.经费审批岗位 = p.岗位代号 "
                          "WHERE (c.终止日期 IS NULL OR c.终止日期 >= ?)");
}

Category categoryFrom(const QSqlRecord &r, db::Image<FundCategory> image) {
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
    c.image = std::move(image);
    return c;
}

// "Not ended before this month": ended on the first of the month or later.
QDate firstOfMonth(const QDate &today) { return QDate(today.year(), today.month(), 1); }

// The values that an insert and an update write, in this order.
QVariantList editableValues(const Category &c) {
    return {c.name, c.forReimbursement ? 1 : 0, c.departmentCode, c.postCode, db::orNull(c.note),
            colourToDb(c.colour), c.start};
}

}  // namespace

const db::RecordShape &FundCategory::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("经费类别设置"), QStringLiteral("ID"));
    return shape;
}

std::vector<Category> listCurrent(const db::Db &db, const QDate &today) {
    const auto rows = db.rows(categorySelect() + QStringLiteral(" ORDER BY c.经费类别编号"), {firstOfMonth(today)});
    std::vector<Category> out;
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        out.push_back(categoryFrom(r, FundCategory::imageOf(r)));
    return out;
}

std::optional<Category> readCurrent(const db::Db &db, qint64 id, const QDate &today) {
    const auto rows = db.rows(categorySelect() + QStringLiteral(" AND c.ID = ?"), {firstOfMonth(today), id});
    if (rows.empty())
        return std::nullopt;
    return categoryFrom(rows.front(), FundCategory::imageOf(rows.front()));
}

std::optional<Category> readStored(const db::Db &db, qint64 id) {
    QString sql = categorySelect();
    sql.replace(QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"));
    const auto rows = db.rows(sql.left(sql.indexOf(QStringLiteral("WHERE"))) + QStringLiteral("WHERE c.ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return categoryFrom(rows.front(), FundCategory::imageOf(rows.front()));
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

// The category window's right: its menu control. The superuser's menu holds
// every item, this window's too.
const core::Right kCategoriesRight{QStringLiteral("经费类别设置"), QStringLiteral("经费类别设置"), true};

// The category as its data functions store it: codes without blanks around
// them.
Category checkedAtDoor(const Category &given) {
    Category c = given;
    c.code = door::code(c.code);
    c.departmentCode = door::code(c.departmentCode);
    c.postCode = door::code(c.postCode);
    return c;
}

// The first review is stored at a post of its department that somebody
// answers now; a post kept as it was read is left as it is. A colour is
// one the window offers, unless it is kept as it was read.
std::optional<QString> valueRefusal(const db::Db &db, const Category &c, const Category *asRead = nullptr) {
    if (!(asRead && asRead->colour == c.colour) && !isOfferedColour(c.colour))
        return QStringLiteral("颜色“%1”不是可选的颜色，请在调色板中选择。")
            .arg(QStringLiteral("%1").arg(*c.colour, 8, 16, QLatin1Char('0')).toUpper());
    if (!postBelongsTo(db, c.postCode, c.departmentCode))
        return QStringLiteral("初审岗位“%1”不属于初审部门“%2”，请重新选择初审岗位。").arg(c.postCode, c.departmentCode);
    if (asRead && asRead->postCode == c.postCode && asRead->departmentCode == c.departmentCode)
        return std::nullopt;
    if (const auto unanswered = core::unansweredPost(db, c.departmentCode, c.postCode))
        return QStringLiteral("初审岗位%1，请重新选择初审岗位。").arg(unanswered->text());
    return std::nullopt;
}

// Runs `write()` in one transaction once the user may act through the
// category window, committing only what is done.
template <class Write>
db::WriteResult actOnCategories(const db::Db &db, const core::ActingUser &user, Write write) {
    return db::refuseTooLongText([&] {
        return core::writeActing(db, user, kCategoriesRight, [&](const core::Actor &) { return write(); });
    });
}

QString whichCategory(const db::Image<FundCategory> &asRead) {
    return QStringLiteral("经费类别“%1 %2”")
        .arg(asRead.value(QStringLiteral("经费类别编号")).toString(), asRead.value(QStringLiteral("经费类别名称")).toString());
}

// Holds the category of the image for its update or deletion: there, as
// read, and not ended. The stored row, or the refusal; "changed meanwhile"
// and "gone" name the category as `which` says (empty: as the window does).
db::HoldOutcome holdShownCategory(const db::Db &db, const db::Image<FundCategory> &asRead, const QString &which) {
    db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which);
    if (held && !held.stored.value(QStringLiteral("终止日期")).isNull())
        held.refusal = db::WriteResult::refused(whichCategory(asRead) + QStringLiteral("已终止，不能修改或删除。"));
    return held;
}

// The category of a stored row (the shape's columns), for the checks that
// compare what is kept with what was read.
Category categoryOfImage(const db::Image<FundCategory> &asRead) {
    Category c;
    c.code = asRead.value(QStringLiteral("经费类别编号")).toString();
    c.departmentCode = asRead.value(QStringLiteral("经费审批部门")).toString();
    c.postCode = asRead.value(QStringLiteral("经费审批岗位")).toString();
    c.colour = colourFromDb(asRead.value(QStringLiteral("底色")));
    return c;
}

}  // namespace

namespace {

// The category as the write left it, read inside it, when the caller asks.
void keepSaved(const db::Db &db, qint64 id, Category *saved) {
    if (!saved)
        return;
    std::optional<Category> stored = readStored(db, id);
    if (!stored)
        throw db::DbError(-1, QStringLiteral("保存后读不到经费类别：") + QString::number(id));
    *saved = std::move(*stored);
}

}  // namespace

db::WriteResult insert(const db::Db &db, const core::ActingUser &user, const Category &given, Category *saved) {
    db::GuardedWrite guard;
    Category c = checkedAtDoor(given);
    const door::Checked code = door::newCode(given.code, QStringLiteral("类别编号"));
    if (!code)
        return db::WriteResult::refused(*code.refusal);
    try {
        return actOnCategories(db, user, [&] {
            if (const auto refusal = valueRefusal(db, c))
                return db::WriteResult::refused(*refusal);
            if (codeExists(db, c.code))  // ended categories keep their codes too
                return db::WriteResult::refused(duplicateCodeMessage(c.code));
            QVariantList values{c.code};
            values += editableValues(c);
            const qint64 id = db.insertReturningId(
                QStringLiteral("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 用于报销, 经费审批部门, 经费审批岗位, "
                               "说明, 底色, 开始日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
            keepSaved(db, id, saved);
            return db::WriteResult::done(id);
        });
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e) && db.transactionDepth() == 0)  // taken by another workstation meanwhile
            return db::WriteResult::refused(duplicateCodeMessage(c.code));
        throw;
    }
}

db::WriteResult update(const db::Db &db, const core::ActingUser &user, const db::Image<FundCategory> &asRead,
                       const Category &given, Category *saved) {
    db::GuardedWrite guard;
    const Category c = checkedAtDoor(given);
    return actOnCategories(db, user, [&] {
        if (const db::HoldOutcome held = holdShownCategory(db, asRead, {}); !held)
            return *held.refusal;
        const Category before = categoryOfImage(asRead);
        if (const auto refusal = valueRefusal(db, c, &before))
            return db::WriteResult::refused(*refusal);
        QVariantList values = editableValues(c);
        values << asRead.key();
        db.exec(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = ?, 用于报销 = ?, 经费审批部门 = ?, "
                               "经费审批岗位 = ?, 说明 = ?, 底色 = ?, 开始日期 = ? WHERE ID = ?"),
                values);
        keepSaved(db, asRead.key().toLongLong(), saved);
        return db::WriteResult::done();
    });
}

db::WriteResult remove(const db::Db &db, const core::ActingUser &user, const db::Image<FundCategory> &asRead) {
    db::GuardedWrite guard;
    const QString which = whichCategory(asRead);
    return actOnCategories(db, user, [&] {
        // Held before the check: a plan that names the category waits, or is seen.
        if (const db::HoldOutcome held = holdShownCategory(db, asRead, which); !held)
            return *held.refusal;
        const QString code = asRead.value(QStringLiteral("经费类别编号")).toString();
        const std::optional<QStringList> references = findReferences(db, Referred::Category, code);
        if (!references)
            return db::WriteResult::refused(kUseUnknownMessage);
        if (!references->isEmpty())
            return db::WriteResult::refused(which + QStringLiteral("已在预算计划、额度计划、课题划拨或报销单中使用，不能删除。"));
        db.exec(QStringLiteral("DELETE FROM 经费类别设置 WHERE ID = ?"), {asRead.key()});
        return db::WriteResult::done();
    });
}

}  // namespace masterdata::categories
