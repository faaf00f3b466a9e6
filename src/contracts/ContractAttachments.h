#pragma once
#include "core/LargeObjects.h"
#include "core/LogonContext.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <vector>

// Files attached to a contract (合同附件): listed, uploaded from disk,
// written back out to be opened, deleted.
namespace contracts::attachments {

struct Attachment {
    qint64 id = 0;
    QString number, name, type;  // 文件名 without, 文件类型 without the dot
};
std::vector<Attachment> list(const db::Db &db, const QString &number);

// Told the progress bar's maximum first (chunks + 1), then its value after
// each chunk read: the odd remainder first (value 1), then each whole chunk.
using Progress = core::FileProgress;

// Uploads and deletes are the attachment window's: only for a user whose
// post is granted it (kAttachmentsControl).
inline const QString kAttachmentsControl = QStringLiteral("frm合同附件处理");
inline const QString kNoAttachmentRight = QStringLiteral("您没有处理合同附件的权限！");

// Stores the file at `path` as a new attachment of the contract, byte for
// byte: the row first, then the file into it piece by piece, with the
// contract held. Only for a user who stands at his post and whose post is
// granted the window. Refused with the reason when the file cannot be read,
// is empty or is too large (core::attachmentFileRefusal, before a byte is
// read), Gone when the contract is; Done with the new ID.
db::WriteResult upload(const db::Db &db, const Attachment &a, const QString &path, const core::LogonContext &who,
                       const Progress &progress = {});
// Deletes an attachment, with its contract held; Gone when it is not there.
db::WriteResult remove(const db::Db &db, qint64 id, const core::LogonContext &who);
// Writes the attachment to the user's outgoing folder and returns the path,
// empty when it is gone or cannot be written.
QString writeOut(const db::Db &db, qint64 id);

}  // namespace contracts::attachments
