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

// Writes the bytes through a temporary file beside `path` that takes its
// place only once every byte is on the disk: each write, the flush to the
// disk and the size written are checked, because a full disk can swallow a
// small file whole while the toolkit still reports it saved. A file made
// here is readable and writable by its owner only. False, with `error`
// saying in Chinese what failed and naming the path (writeFailureText), when
// it could not be written whole; then the temporary file is removed and a
// file that was at `path` is left as it was.
bool writeOwnerOnly(const CheckedPath &path, const QByteArray &bytes, QString *error);
// The same for bytes that `write` puts into the file piece by piece (a
// large value read in pieces). What `write` throws goes to the caller, and
// no file is left behind then either.
bool writeOwnerOnly(const CheckedPath &path, const std::function<void(QIODevice &file)> &write, QString *error);

// What the operating system's error `code` (an errno) means for a file, in
// Chinese ("磁盘空间不足", "没有权限"...); empty for a code without words here.
QString systemErrorText(int code);
// "无法写入文件“path”：reason", the reason told by the system's error `code`.
QString writeFailureText(const QString &path, int code);

}  // namespace files
