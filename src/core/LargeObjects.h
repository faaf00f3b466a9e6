#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace db {
class Db;
}

// Moving whole files into and out of the large-object columns of the
// database: attachments stored from disk, and written back to disk to be
// opened with their associated program.
namespace core {

// One large-object value: the column of a table and the row's ID. Only the
// system's large-object columns are accepted (see isLargeObjectColumn); any
// other table or column makes both functions fail without touching the
// database.
struct LargeObjectField {
    QString table;
    QString column;
    qint64 id = 0;
};

// Files are read in pieces of this many bytes, the odd remainder first.
inline constexpr qint64 kLargeObjectChunk = 2048;

// True for the large-object columns that the system keeps: 照片 of 员工照片,
// 附件 of 合同信息附件 and 附件 of 合同附件 (letter case does not matter).
bool isLargeObjectColumn(const QString &table, const QString &column);

// Writes the column's value to `path`, replacing whatever file was there
// (the new content goes to a temporary file that takes the old one's place
// only once it is complete). Returns false without a message when the value
// is NULL. An empty, non-NULL value writes an empty file. Any other failure
// (no such row, a column not in the list, a database error, a path that
// cannot be written) shows its description in a critical box titled
// "下载文件出错!" and returns false; no file is left behind then.
bool SaveFieldToFile(const LargeObjectField &field, const QString &path);

// What a file being read into a column tells a progress bar: the number of
// pieces (whole chunks + 1, as its maximum) before the first is read, then
// each piece's number once read (the odd remainder is piece 1, whole chunk
// k is piece k + 1). An empty file tells nothing.
struct FileProgress {
    std::function<void(int max)> start;
    std::function<void(int value)> step;
};

// LoadFileToField for a data function: on `db`, inside its transaction when
// there is one, without a message. Returns the file's error (nothing
// written then); a database failure is thrown as DbError.
std::optional<QString> appendFileToField(const db::Db &db, const LargeObjectField &field, const QString &path,
                                         const FileProgress &progress = {});

// Appends the bytes of the file at `path` to the column's value (whatever it
// held stays in front) and writes the result to the row, inside the caller's
// transaction when there is one. An empty file returns true and leaves the
// value as it was. The file is read completely before the database is
// touched, so an unreadable file changes nothing. Any failure (file missing
// or unreadable, no such row, a column not in the list, a database error)
// shows its description in an information box titled "写图像数据出错!" and
// returns false; a database failure inside the caller's transaction also
// makes that transaction's commit fail.
bool LoadFileToField(const LargeObjectField &field, const QString &path);

// Where a file that comes out of the database is written before it is
// opened: the user's own temporary folder (created readable by the user
// only) and the stored name cleaned to a bare file name: the part after the
// last "/" or "\", without control characters and characters a file name
// cannot hold, without leading dots; "附件" when nothing is left. Empty when
// the folder cannot be made.
QString cleanFileName(const QString &storedName);
QString outgoingFilePath(const QString &storedName);

}  // namespace core
