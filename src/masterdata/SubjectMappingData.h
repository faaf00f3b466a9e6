#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>
#include <vector>

// The invoice-subject mapping 票据科目转换, kept by row ID: an invoice code
// may occur in several rows. Every function throws db::DbError when the
// database refuses.
namespace masterdata {

struct SubjectMapping {
    qint64 id = 0;
    QString invoiceCode;  // 发票科目代号
    QString invoiceName;  // 发票科目名称
    QString subjectCode;  // 会计科目代号, a 财务科目.科目代号
    QString subjectName;  // 会计科目名称, as it was when saved
    QString remark;       // 备注
    // The list entry: invoice code, one blank, invoice name.
    QString listText() const;
};

// Every mapping, shorter invoice codes first, then by code, then by ID.
std::vector<SubjectMapping> readMappings(const db::Db &db);
std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id);

// Stores a new row (texts trimmed, the operator and the time stamped) and
// returns its ID.
qint64 insertMapping(const db::Db &db, const SubjectMapping &m, const QString &operatorId);
// Writes every column of the row with m.id; Gone when it no longer exists.
db::WriteResult updateMapping(const db::Db &db, const SubjectMapping &m, const QString &operatorId);
// Gone when the row no longer exists.
db::WriteResult deleteMapping(const db::Db &db, qint64 id);

}  // namespace masterdata
