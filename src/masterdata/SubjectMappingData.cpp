/*
 * Reads and writes the rows that map an invoice code to a finance subject. Reads return each
 * mapping together with an image of its stored row, and an update or deletion takes that image
 * back to hold the row as read before touching it. Insert and update both send the caller's
 * mapping through checkedAtDoor, which fills a second mapping, and only that second one is stored.
 * The writes run through actOnMappings, so the user's right, the checks and the statement share
 * one transaction, and a refusal returned from inside leaves nothing committed.
 */
#include "masterdata/SubjectMappingData.h"

#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/DoorChecks.h"

namespace masterdata {

namespace {

// The order matters: fromRecord reads these columns by position, 0 to 5. A column added here needs
// its index there, and the image's columns follow after these in both SELECTs.
const QString kColumns = QStringLiteral("ID, 发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注");

}  // namespace

const db::RecordShape &InvoiceMapping::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("票据科目转换"), QStringLiteral("ID"));
    return shape;
}

namespace {

// Expects a record that starts with kColumns. The image is built by the caller from the same
// record, so the fields and the image describe the same reading of the row.
SubjectMapping fromRecord(const QSqlRecord &r, db::Image<InvoiceMapping> image) {
    SubjectMapping m;
    m.id = r.value(0).toLongLong();
    m.invoiceCode = r.value(1).toString();
    m.invoiceName = r.value(2).toString();
    m.subjectCode = r.value(3).toString();
    m.subjectName = r.value(4).toString();
    m.remark = r.value(5).toString();
    m.image = std::move(image);
    return m;
}

// The mapping as it is stored: its texts trimmed, the subject's code as
// checked and its name as the subject table holds it (taken shared until the
// commit, so that the subject stays while the mapping names it). The
// refusal, when the mapping cannot be stored. A new invoice code is a code
// without blanks or quotes inside; a stored row keeps the code it was read
// with (`codeAsRead`), whatever an earlier program let into it.
std::optional<db::WriteResult> checkedAtDoor(const db::Db &db, const SubjectMapping &given, SubjectMapping &out,
                                             const QString &codeAsRead = {}) {
    out = given;
    out.invoiceCode = door::code(given.invoiceCode);
    // A null codeAsRead, the default, marks a new mapping, whose code is checked in any case. The
    // test for null is needed because QString compares a null string equal to an empty one, so an
    // empty new code would otherwise skip the check.
    if (codeAsRead.isNull() || out.invoiceCode != codeAsRead) {
        const door::Checked code = door::newCode(given.invoiceCode, QStringLiteral("发票科目代号"), true);
        if (!code)
            return db::WriteResult::refused(*code.refusal);
    }
    out.invoiceName = given.invoiceName.trimmed();
    out.subjectCode = door::code(given.subjectCode);
    out.remark = given.remark.trimmed();
    if (out.invoiceCode.isEmpty())
        return db::WriteResult::refused(QStringLiteral("发票科目代号不能为空!"));
    if (out.invoiceName.isEmpty())
        return db::WriteResult::refused(QStringLiteral("发票科目名称不能为空!"));
    // The empty code is tested first, so no lock is tried for it. The lock lasts only as long as
    // the transaction, so this must run inside the one that writes the mapping.
    if (out.subjectCode.isEmpty() ||
        !db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), out.subjectCode, db::Lock::Share))
        return db::WriteResult::refused(QStringLiteral("会计科目“%1”不存在，请重新选择!").arg(out.subjectCode));
    // Read after the lock is taken, so the name belongs to the row being held. It replaces
    // whatever subject name the caller gave.
    out.subjectName =
        db.scalar(QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {out.subjectCode}).toString();
    return std::nullopt;
}

// The order follows the placeholders of both the INSERT and the UPDATE; the UPDATE appends the
// row's ID as a seventh value.
QVariantList storedValues(const SubjectMapping &m, const core::Actor &actor) {
    return {m.invoiceCode, m.invoiceName, m.subjectCode, m.subjectName, m.remark, actor.employeeId};
}

// The mapping window's right: its menu control. The superuser's menu holds
// every item, this window's too.
const core::Right kMappingRight{QStringLiteral("frm会计科目转换"), QStringLiteral("会计科目转换"), true};

// Runs `write(actor)` in one transaction once the user may act through the
// mapping window, committing only what is done.
template <class Write>
db::WriteResult actOnMappings(const db::Db &db, const core::ActingUser &user, Write write) {
    return db::refuseTooLongText([&] {
        return core::writeActing(db, user, kMappingRight, write);
    });
}

}  // namespace

QString SubjectMapping::listText() const { return invoiceCode + QLatin1Char(' ') + invoiceName; }

std::vector<SubjectMapping> readMappings(const db::Db &db) {
    std::vector<SubjectMapping> out;
    // Sorting by length first puts code 9 before code 10, which plain text order would reverse. ID
    // settles the order of rows that share a code.
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT ") + kColumns + QStringLiteral(", ") + InvoiceMapping::shape().selectList() +
             QStringLiteral(" FROM 票据科目转换 ORDER BY length(发票科目代号), 发票科目代号, ID")))
        out.push_back(fromRecord(r, InvoiceMapping::imageOf(r)));
    return out;
}

std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT ") + kColumns + QStringLiteral(", ") + InvoiceMapping::shape().selectList() +
                                  QStringLiteral(" FROM 票据科目转换 WHERE ID = ?"),
                              {id});
    if (rows.empty())
        return std::nullopt;
    return fromRecord(rows.front(), InvoiceMapping::imageOf(rows.front()));
}

db::WriteResult insertMapping(const db::Db &db, const core::ActingUser &user, const SubjectMapping &given) {
    db::GuardedWrite guard;
    return actOnMappings(db, user, [&](const core::Actor &actor) {
        SubjectMapping m;
        if (const auto refusal = checkedAtDoor(db, given, m))
            return *refusal;
        // The new row's ID travels back as the value of the result; the caller's own mapping is
        // left unchanged.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 票据科目转换 (发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, CzyDH, "
                           "updatedate) VALUES (?, ?, ?, ?, ?, ?, ") +
                db.dialect().now() + QStringLiteral(")"),
            storedValues(m, actor));
        return db::WriteResult::done(id);
    });
}

db::WriteResult updateMapping(const db::Db &db, const core::ActingUser &user,
                              const db::Image<InvoiceMapping> &asRead, const SubjectMapping &given,
                              std::optional<SubjectMapping> *saved) {
    db::GuardedWrite guard;
    return actOnMappings(db, user, [&](const core::Actor &actor) {
        // The mapping's row is held before the subject's row is locked in checkedAtDoor, so a
        // mapping that is gone or changed is refused before its new texts are looked at.
        if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update); !held)
            return *held.refusal;
        SubjectMapping m;
        const QString codeAsRead = asRead.value(QStringLiteral("发票科目代号")).toString();
        // A code stored as NULL is passed on as a non-null empty string, because null would tell
        // checkedAtDoor that the mapping is new.
        if (const auto refusal = checkedAtDoor(db, given, m, codeAsRead.isNull() ? QStringLiteral("") : codeAsRead))
            return *refusal;
        QVariantList values = storedValues(m, actor);
        values << asRead.key();
        db.exec(QStringLiteral("UPDATE 票据科目转换 SET 发票科目代号 = ?, 发票科目名称 = ?, 会计科目代号 = ?, "
                               "会计科目名称 = ?, 备注 = ?, CzyDH = ?, updatedate = ") +
                    db.dialect().now() + QStringLiteral(" WHERE ID = ?"),
                values);
        // Read inside the transaction after the UPDATE, so the caller gets the row with its new
        // image and can base the next update or deletion on it.
        if (saved)
            *saved = readMapping(db, asRead.key().toLongLong());
        return db::WriteResult::done();
    });
}

db::WriteResult deleteMapping(const db::Db &db, const core::ActingUser &user,
                              const db::Image<InvoiceMapping> &asRead) {
    db::GuardedWrite guard;
    return actOnMappings(db, user, [&](const core::Actor &) {
        // Deletes only the row that was read and is now held; the subject it names is neither
        // locked nor checked.
        if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update); !held)
            return *held.refusal;
        db.exec(QStringLiteral("DELETE FROM 票据科目转换 WHERE ID = ?"), {asRead.key()});
        return db::WriteResult::done();
    });
}

}  // namespace masterdata
