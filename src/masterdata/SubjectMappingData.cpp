#include "masterdata/SubjectMappingData.h"

#include "platform/db/Db.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

namespace masterdata {
namespace {

const QString kColumns = QStringLiteral("ID, 发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注");

const db::RecordShape &mappingShape() {
    static const db::RecordShape shape{QStringLiteral("票据科目转换"), QStringLiteral("ID"),
                                       {QStringLiteral("发票科目代号"), QStringLiteral("发票科目名称"),
                                        QStringLiteral("会计科目代号"), QStringLiteral("会计科目名称"),
                                        QStringLiteral("备注")}};
    return shape;
}

SubjectMapping fromRecord(const QSqlRecord &r) {
    SubjectMapping m;
    m.id = r.value(0).toLongLong();
    m.invoiceCode = r.value(1).toString();
    m.invoiceName = r.value(2).toString();
    m.subjectCode = r.value(3).toString();
    m.subjectName = r.value(4).toString();
    m.remark = r.value(5).toString();
    m.image = db::RecordImage(mappingShape(), r);
    return m;
}

// The mapping as it is stored: its texts trimmed, the subject's code as
// checked and its name as the subject table holds it (taken shared until the
// commit, so that the subject stays while the mapping names it). The
// refusal, when the mapping cannot be stored.
std::optional<db::WriteResult> checkedAtDoor(const db::Db &db, const SubjectMapping &given, SubjectMapping &out) {
    out = given;
    out.invoiceCode = door::code(given.invoiceCode);
    out.invoiceName = given.invoiceName.trimmed();
    out.subjectCode = door::code(given.subjectCode);
    out.remark = given.remark.trimmed();
    if (out.invoiceCode.isEmpty())
        return db::WriteResult::refused(QStringLiteral("发票科目代号不能为空!"));
    if (out.invoiceName.isEmpty())
        return db::WriteResult::refused(QStringLiteral("发票科目名称不能为空!"));
    if (out.subjectCode.isEmpty() ||
        !db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), out.subjectCode, db::Lock::Share))
        return db::WriteResult::refused(QStringLiteral("会计科目“%1”不存在，请重新选择!").arg(out.subjectCode));
    out.subjectName =
        db.scalar(QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {out.subjectCode}).toString();
    return std::nullopt;
}

QVariantList storedValues(const SubjectMapping &m, const QString &operatorId) {
    return {m.invoiceCode, m.invoiceName, m.subjectCode, m.subjectName, m.remark, operatorId};
}

}  // namespace

QString SubjectMapping::listText() const { return invoiceCode + QLatin1Char(' ') + invoiceName; }

std::vector<SubjectMapping> readMappings(const db::Db &db) {
    std::vector<SubjectMapping> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT ") + kColumns +
             QStringLiteral(" FROM 票据科目转换 ORDER BY length(发票科目代号), 发票科目代号, ID")))
        out.push_back(fromRecord(r));
    return out;
}

std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM 票据科目转换 WHERE ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return fromRecord(rows.front());
}

db::WriteResult insertMapping(const db::Db &db, const SubjectMapping &given, const QString &operatorId) {
    db::Transaction tx(db);
    SubjectMapping m;
    if (const auto refusal = checkedAtDoor(db, given, m))
        return *refusal;
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 票据科目转换 (发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, CzyDH, "
                       "updatedate) VALUES (?, ?, ?, ?, ?, ?, ") +
            db.dialect().now() + QStringLiteral(")"),
        storedValues(m, operatorId));
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateMapping(const db::Db &db, const SubjectMapping &given, const SubjectMapping &asRead,
                              const QString &operatorId) {
    db::Transaction tx(db);
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead.image, db::Lock::Update); !held)
        return *held.refusal;
    SubjectMapping m;
    if (const auto refusal = checkedAtDoor(db, given, m))
        return *refusal;
    QVariantList values = storedValues(m, operatorId);
    values << asRead.image.key();
    db.exec(QStringLiteral("UPDATE 票据科目转换 SET 发票科目代号 = ?, 发票科目名称 = ?, 会计科目代号 = ?, "
                           "会计科目名称 = ?, 备注 = ?, CzyDH = ?, updatedate = ") +
                db.dialect().now() + QStringLiteral(" WHERE ID = ?"),
            values);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteMapping(const db::Db &db, const SubjectMapping &asRead) {
    db::Transaction tx(db);
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead.image, db::Lock::Update); !held)
        return *held.refusal;
    db.exec(QStringLiteral("DELETE FROM 票据科目转换 WHERE ID = ?"), {asRead.image.key()});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace masterdata
