#pragma once
#include "platform/util/CheckedPath.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// Files the program writes for the user (bank lists, exports, attachments
// taken out of the database): they may hold card numbers and accounts, so
// they are created readable by their owner only. They take a path that
// passed the door (CheckedPath.h): never a file of the open database.
namespace files {

// Writes the bytes through a temporary file that then replaces `path`; a
// file made here is readable and writable by its owner only. False with
// `error` set when it could not be written; no file is left behind then.
bool writeOwnerOnly(const CheckedPath &path, const QByteArray &bytes, QString *error);
// The same for bytes that `write` puts into the file piece by piece (a
// large value read in pieces). What `write` throws goes to the caller, and
// no file is left behind then either.
bool writeOwnerOnly(const CheckedPath &path, const std::function<void(QIODevice &file)> &write, QString *error);

// Makes `path` an empty file readable and writable by its owner only (a file
// there is emptied and made so), for a writer that then opens it by name and
// writes it itself, as a PDF printer does: the file is the owner's alone
// before a byte of it is written. False when it cannot be made.
bool emptyOwnerOnly(const CheckedPath &path);

}  // namespace files
