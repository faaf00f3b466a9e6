#pragma once
#include <QByteArray>
#include <QString>

// Files the program writes for the user (bank lists, exports, attachments
// taken out of the database): they may hold card numbers and accounts, so
// they are created readable by their owner only.
namespace files {

// Writes the bytes through a temporary file that then replaces `path`; a
// file made here is readable and writable by its owner only. False with
// `error` set when it could not be written; no file is left behind then.
bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error);

}  // namespace files
