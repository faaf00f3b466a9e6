#pragma once
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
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
    db::RecordImage image;  // the row as read; none for a mapping not stored
    // The list entry: invoice code, one blank, invoice name.
    QString listText() const;
};

// Every mapping, shorter invoice codes first, then by code, then by ID.
std::vector<SubjectMapping> readMappings(const db::Db &db);
std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id);

// Stores a new row and gives its ID as the result's value. The texts are
// stored trimmed; the accounting subject is the finance subject with the
// code m.subjectCode (blanks around it left off), and its name is the name
// stored for that subject, whatever m.subjectName says. Refused when the
// invoice code or name is empty, or the subject does not exist.
db::WriteResult insertMapping(const db::Db &db, const SubjectMapping &m, const QString &operatorId);
// Writes every column of the row as insertMapping would, over the row as it
// was read (asRead.image): Gone when it no longer exists, ChangedMeanwhile
// when another workstation changed it since.
db::WriteResult updateMapping(const db::Db &db, const SubjectMapping &m, const SubjectMapping &asRead,
                              const QString &operatorId);
// Deletes the row as it was read; Gone and ChangedMeanwhile as for an update.
db::WriteResult deleteMapping(const db::Db &db, const SubjectMapping &asRead);

}  // namespace masterdata
