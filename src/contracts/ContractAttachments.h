#pragma once
#include "core/ActingUser.h"
#include "core/LargeObjects.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <vector>

// Files attached to a contract (合同附件): listed, uploaded from disk,
// written back out to be opened, deleted.
namespace contracts::attachments {

struct Attachment;
std::vector<Attachment> list(const db::Db &db, const QString &number);

// An attachment as the window lists it.
class StoredAttachment {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(StoredAttachment)
    friend std::vector<Attachment> list(const db::Db &, const QString &);
};

struct Attachment {
    qint64 id = 0;
    QString number, name, type;  // 文件名 without, 文件类型 without the dot
    std::optional<db::Image<StoredAttachment>> image;  // none for one not stored
};

// Told the progress bar's maximum first (chunks + 1), then its value after
// each chunk read: the odd remainder first (value 1), then each whole chunk.
using Progress = core::FileProgress;

// Uploads and deletes are the attachment window's: only for a user whose
// post is granted it (kAttachmentsControl); the uploader stored (CzyDH) is
// he.
inline const QString kAttachmentsControl = QStringLiteral("frm合同附件处理");

// Stores the file at `path` as a new attachment of the contract numbered
// `a.number`, byte for byte: the row first, then the file streamed into it
// (core::appendFileToField), with the contract held; an empty file stores an
// empty attachment. Refused with the reason when the file cannot be opened or
// is too large (core::storableFileRefusal, before a byte is read), when the
// contract is voided or its department is beyond the user's reach; Gone when
// the contract is; Done with the new ID.
// `saved` (when given) gets the attachment as stored, read before the commit.
db::WriteResult upload(const db::Db &db, const core::ActingUser &user, const Attachment &a, const QString &path,
                       const Progress &progress = {}, Attachment *saved = nullptr);
// Deletes an attachment as the window listed it, with its contract held and
// refused as an upload is (in any state of the contract but voided).
db::WriteResult remove(const db::Db &db, const core::ActingUser &user, const db::Image<StoredAttachment> &attachment);
// Writes the attachment to the user's outgoing folder and returns the path,
// empty when it is gone or cannot be written.
QString writeOut(const db::Db &db, qint64 id);

}  // namespace contracts::attachments
