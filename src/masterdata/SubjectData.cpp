#include "masterdata/SubjectData.h"

#include "platform/db/Db.h"

namespace masterdata {
namespace {

QVariant remarkValue(const QString &remark) { return remark.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(remark); }

// The columns that name a finance subject by its code, with what the user
// is told about them. A fixed list: these names go into statement texts.
struct Reference {
    const char *table;
    const char *column;
    const char *description;
};
constexpr Reference kReferences[] = {
    {"预算详细", "经费编号", "年度预算计划"},
    {"预算详细", "科目代码", "部门预算计划"},
    {"KT课题经费计划", "经费代号", "课题经费计划"},
    {"ZX专项经费计划", "经费代号", "专项经费计划"},
    {"DG代管经费计划", "经费代号", "代管经费计划"},
    {"报销单明细", "科目代号", "报销单明细"},
    {"票据科目转换", "会计科目代号", "票据科目转换"},
    {"财务科目", "上级科目代号", "下级科目"},
};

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
    const db::Db db = db::Db::shared();
    QStringList found;
    for (const Reference &r : kReferences) {
        const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                .arg(QString::fromUtf8(r.table), QString::fromUtf8(r.column));
        const QString what = QString::fromUtf8(r.description);
        if (db.scalar(sql, {code}).isValid() && !found.contains(what))
            found << what;
    }
    return found;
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
