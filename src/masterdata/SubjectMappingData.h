#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>
#include <vector>

// The invoice-subject mapping 票据科目转换, kept by row ID: an invoice code
// may occur in several rows. Every function throws db::DbError when the
// database refuses.
namespace masterdata {

struct SubjectMapping;

// A mapping as the mapping window reads it: what its change and deletion
// compare before they write, and the row they write.
class InvoiceMapping {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(InvoiceMapping)
    friend std::vector<SubjectMapping> readMappings(const db::Db &db);
    friend std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id);
};

struct SubjectMapping {
    qint64 id = 0;
    QString invoiceCode;  // 发票科目代号
    QString invoiceName;  // 发票科目名称
    QString subjectCode;  // 会计科目代号, a 财务科目.科目代号
    QString subjectName;  // 会计科目名称, as it was when saved
    QString remark;       // 备注
    std::optional<db::Image<InvoiceMapping>> image;  // the row as read; none for a mapping not stored
    // The list entry: invoice code, one blank, invoice name.
    QString listText() const;
};

// Every mapping, shorter invoice codes first, then by code, then by ID.
std::vector<SubjectMapping> readMappings(const db::Db &db);
std::optional<SubjectMapping> readMapping(const db::Db &db, qint64 id);

// The writes are the mapping window's act: the user acts through it
// (core::actAs with its menu control; the superuser, whose menu holds every
// item, too), and the operator stored is the acting user as the archive
// keeps him.
//
// Stores a new row and gives its ID as the result's value. The texts are
// stored trimmed; the accounting subject is the finance subject with the
// code m.subjectCode (blanks around it left off), and its name is the name
// stored for that subject, whatever m.subjectName says. Refused when the
// invoice code or name is empty, the invoice code holds a blank or a quote,
// or the subject does not exist.
db::WriteResult insertMapping(const db::Db &db, const core::ActingUser &user, const SubjectMapping &m);
// Writes every column of the row of the image as insertMapping would, over
// the row as it was read: Gone when it no longer exists, ChangedMeanwhile
// when another workstation changed it since. m's own ID and image are not
// looked at. `saved`, when given, gets the row as the write left it, read
// before it commits: what the window shows and compares after its own save.
db::WriteResult updateMapping(const db::Db &db, const core::ActingUser &user,
                              const db::Image<InvoiceMapping> &asRead, const SubjectMapping &m,
                              std::optional<SubjectMapping> *saved = nullptr);
// Deletes the row as it was read; Gone and ChangedMeanwhile as for an update.
db::WriteResult deleteMapping(const db::Db &db, const core::ActingUser &user,
                              const db::Image<InvoiceMapping> &asRead);

}  // namespace masterdata
