#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace db {
class Db;
class Held;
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

// The largest file a large-object column takes: 200 MB. A larger one is
// refused before a byte of it is read (fileTooLargeText).
inline constexpr qint64 kLargeObjectLimit = 200 * 1024 * 1024;
// "文件“name”有 N MB，超过了 200 MB 的上限，不能存入数据库。"
QString fileTooLargeText(const QString &path, qint64 size);
// Why the file at `path` cannot be stored at all, told before a byte of it
// is read: it is a file of the open database (db::databaseFileRefusal, told
// before it is opened), not a file, it cannot be opened (the system's reason
// said in Chinese), or it is larger than kLargeObjectLimit. Nothing when it
// can; an empty file can, and stores an empty value.
std::optional<QString> storableFileRefusal(const QString &path);
// The same, and an empty file refused: for the windows that store no empty
// photo or document.
std::optional<QString> attachmentFileRefusal(const QString &path);

// True for the large-object columns that the system keeps: 照片 of 员工照片,
// 附件 of 合同信息附件 and 附件 of 合同附件 (letter case does not matter).
bool isLargeObjectColumn(const QString &table, const QString &column);

// Writes the column's value to `path`, replacing whatever file was there
// (the new content goes to a temporary file that takes the old one's place
// only once it is complete). The value is read piece by piece into the file,
// never held whole. Returns false without a message when the value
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

// The one way a file enters the database: streamed into the large-object
// column `column` of the very row `row` holds, on `db`, inside its
// transaction, without a message. `row` is the hold the calling write made,
// through the row's kind (db::holdInserted), of the row it inserted itself
// under the record it held for the act (a contract in a state that takes
// documents, the employee whose photo it is): a hold that no longer stands,
// is not for update, or is of a row this write did not insert throws DbError
// before the file or the database is touched, so no file goes into a row
// nobody's write made just now (another contract's document, another
// employee's photo). A file of the open database, or one larger than
// kLargeObjectLimit, is refused before it is opened. Returns why nothing was
// written: the file is refused, cannot be opened or read to its end, or is
// too large; the row is not there; the column is not in the list. A database
// failure is thrown as DbError.
std::optional<QString> appendFileToField(const db::Db &db, const db::Held &row, const QString &column,
                                         const QString &path, const FileProgress &progress = {});

// Appends the bytes of the file at `path` to the column's value (whatever it
// held stays in front), inside the transaction of the shared connection that
// holds `row`; like appendFileToField, only through the hold of the row the
// write inserted (DbError otherwise).
// The file goes to the database piece by piece as it is read, so that no
// more than a piece of it is held at a time, whatever its size; a file
// larger than kLargeObjectLimit is refused before it is read. An empty file
// returns true and leaves the value as it was. A file that cannot be read to
// its end leaves the value as it was (that transaction can then only roll
// back). Any other failure (file missing, unreadable or too large, no such
// row, a column not in the list, a database error) shows its description in
// an information box titled "写图像数据出错!" and returns false; the
// transaction's commit then fails.
bool LoadFileToField(const db::Held &row, const QString &column, const QString &path);

// Where a file that comes out of the database is written before it is
// opened: the user's own temporary folder (created readable by the user
// only) and the stored name cleaned to a bare file name: the part after the
// last "/" or "\", without control characters and characters a file name
// cannot hold, without leading dots; "附件" when nothing is left. Empty when
// the folder cannot be made.
QString cleanFileName(const QString &storedName);
QString outgoingFilePath(const QString &storedName);

}  // namespace core
