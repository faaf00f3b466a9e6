#include "masterdata/SubjectData.h"

#include "masterdata/TableReferences.h"
#include "platform/db/Db.h"

namespace masterdata {
namespace {

QVariant remarkValue(const QString &remark) { return remark.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(remark); }

}  // namespace

bool isValidSubjectCode(const QString &code) {
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    return true;
}

bool subjectCodeTaken(const QString &code) {
    return db::Db::shared().scalar(QStringLiteral("SELECT 1 FROM 财务科目 WHERE 科目代号 = ?"), {code}).isValid();
}

bool insertSubject(const QString &code, const QString &name, const QString &remark, const QString &operatorId) {
    const db::Db db = db::Db::shared();
    if (subjectCodeTaken(code))
        return false;
    try {
        db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 备注, CzyDH, updatedate) VALUES (?, ?, ?, ?, ") +
                    db.dialect().now() + QStringLiteral(")"),
                {code, name, remarkValue(remark), operatorId});
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))
            return false;
        throw;
    }
    return true;
}

bool renameSubject(const QString &code, const QString &name, const QString &remark) {
    return db::Db::shared().execAffected(
               QStringLiteral("UPDATE 财务科目 SET 科目名称 = ?, 备注 = ? WHERE 科目代号 = ? AND 终止日期 IS NULL"),
               {name, remarkValue(remark), code}) > 0;
}

bool endSubject(const QString &code, const QDate &day) {
    return db::Db::shared().execAffected(
               QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = ? AND 终止日期 IS NULL"), {day, code}) > 0;
}

QStringList subjectReferences(const QString &code) {
    return findReferences(db::Db::shared(), Referred::Subject, code);
}

DeleteOutcome deleteSubject(const QString &code) {
    const db::Db db = db::Db::shared();
    db::Transaction tx(db);
    DeleteOutcome out;
    out.references = subjectReferences(code);
    if (!out.references.isEmpty())
        return out;
    out.deleted = db.execAffected(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {code}) > 0;
    tx.commit();
    return out;
}

}  // namespace masterdata
