#include "masterdata/SubjectMappingData.h"

#include "platform/db/Db.h"

namespace masterdata {
namespace {

const QString kColumns = QStringLiteral("ID, 发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注");

SubjectMapping fromRecord(const QSqlRecord &r) {
    SubjectMapping m;
    m.id = r.value(0).toLongLong();
    m.invoiceCode = r.value(1).toString();
    m.invoiceName = r.value(2).toString();
    m.subjectCode = r.value(3).toString();
    m.subjectName = r.value(4).toString();
    m.remark = r.value(5).toString();
    return m;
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

qint64 insertMapping(const db::Db &db, const SubjectMapping &m, const QString &operatorId) {
    return db.insertReturningId(
        QStringLiteral("INSERT INTO 票据科目转换 (发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, CzyDH, "
                       "updatedate) VALUES (?, ?, ?, ?, ?, ?, ") +
            db.dialect().now() + QStringLiteral(")"),
        {m.invoiceCode.trimmed(), m.invoiceName.trimmed(), m.subjectCode, m.subjectName, m.remark.trimmed(),
         operatorId});
}

db::WriteResult updateMapping(const db::Db &db, const SubjectMapping &m, const QString &operatorId) {
    const int n = db.execAffected(QStringLiteral("UPDATE 票据科目转换 SET 发票科目代号 = ?, 发票科目名称 = ?, 会计科目代号 = ?, "
                                          "会计科目名称 = ?, 备注 = ?, CzyDH = ?, updatedate = ") +
                               db.dialect().now() + QStringLiteral(" WHERE ID = ?"),
                           {m.invoiceCode.trimmed(), m.invoiceName.trimmed(), m.subjectCode, m.subjectName,
                            m.remark.trimmed(), operatorId, m.id});
    return n > 0 ? db::WriteResult::done() : db::WriteResult::gone();
}

db::WriteResult deleteMapping(const db::Db &db, qint64 id) {
    const int n = db.execAffected(QStringLiteral("DELETE FROM 票据科目转换 WHERE ID = ?"), {id});
    return n > 0 ? db::WriteResult::done() : db::WriteResult::gone();
}

}  // namespace masterdata
