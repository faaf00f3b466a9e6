#pragma once
#include <QByteArray>
#include <QString>

// Files the program writes for the user (bank lists, exports, attachments
// taken out of the database): they may hold card numbers and accounts, so
// they are created readable by their owner only, and a name that comes from
// the database never leaves the folder it is written to.
namespace files {

// `name` as one file name: path separators, control characters and the
// characters a desktop refuses in names (< > : " / \ | ? *) become "_",
// blanks and dots are taken off both ends (no "..", no hidden file), and the
// result is at most 120 characters; "_" when nothing is left.
QString cleanedBaseName(const QString &name);

// Writes the bytes through a temporary file that then replaces `path`; a
// file made here is readable and writable by its owner only. False with
// `error` set when it could not be written; no file is left behind then.
bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error);

}  // namespace files
