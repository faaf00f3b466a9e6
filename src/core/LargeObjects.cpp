#include "core/LargeObjects.h"

#include "core/ErrorMessages.h"
#include "platform/db/Db.h"
#include "platform/db/Held.h"
#include "platform/db/HeldRows.h"
#include "platform/db/LargeValues.h"
#include "platform/db/RowLock.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace core {

namespace {

// A file that cannot be opened, read or written.
struct FileError {
    QString description;
};

// Opens the file to be read, leaving errno as the system set it when it
// could not.
bool openForReading(QFile &f) {
    errno = 0;
    return f.open(QIODevice::ReadOnly);
}

// A file openForReading could not open, said in Chinese (the toolkit's own
// reason is English), with the system's reason while errno holds it.
QString openFailureText(const QString &path) {
    const QString why = files::systemErrorText(errno);
    return QStringLiteral("无法打开文件“%1”%2").arg(QDir::toNativeSeparators(path), why.isEmpty() ? QString() : QStringLiteral("：") + why);
}

struct LargeObjectColumn {
    const char *table;
    const char *column;
    const char *key;
};

// Every large-object column of the schema. The names of a statement come
// from this list, never from the caller's text.
constexpr std::array kColumns{
    LargeObjectColumn{"员工照片", "照片", "ID"},
    LargeObjectColumn{"合同信息附件", "附件", "ID"},
    LargeObjectColumn{"合同附件", "附件", "ID"},
};

std::optional<LargeObjectColumn> findColumn(const QString &table, const QString &column) {
    for (const LargeObjectColumn &c : kColumns) {
        if (table.compare(QString::fromUtf8(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QString::fromUtf8(c.column), Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

QString notLargeObjectText(const LargeObjectField &field) {
    return QStringLiteral("%1.%2 不是大对象字段").arg(field.table, field.column);
}

QString noRowText(const LargeObjectField &field) {
    return QStringLiteral("记录不存在（%1 ID=%2）").arg(field.table).arg(field.id);
}

LargeObjectColumn requireColumn(const LargeObjectField &field) {
    const auto c = findColumn(field.table, field.column);
    if (!c)
        throw db::DbError(-1, notLargeObjectText(field));
    return *c;
}

db::LargeValueAt valueAt(const LargeObjectField &field) {
    const LargeObjectColumn c = requireColumn(field);
    return {QString::fromUtf8(c.table), QString::fromUtf8(c.column), QString::fromUtf8(c.key), field.id};
}

// Throws DbError unless `row` is a hold for update, standing in the
// transaction open on `db`, of a row of the column's table that this write
// inserted.
void requireInsertedRow(const db::Db &db, const db::Held &row, const LargeObjectColumn &c, const QString &what) {
    db::requireHeld(db, row, QString::fromUtf8(c.table), what, db::Lock::Update);
    if (row.keyColumn().compare(QString::fromUtf8(c.key), Qt::CaseInsensitive) != 0 ||
        !db::isInsertedRow(db, row.table(), row.stored()))
        throw db::DbError(-1, QStringLiteral("%1 %2=%3 不是本次写入新增的行，未写入文件")
                                  .arg(row.table(), row.keyColumn(), row.key().toString()));
}

LargeObjectField fieldOf(const db::Held &row, const QString &column) {
    return {row.table(), column, row.key().toLongLong()};
}

// Sends the file to the value in pieces as it reads it: the odd remainder
// first, then whole chunks, so that a file that changes size while it is
// read is noticed; each chunk is told to `progress` (the remainder as piece
// 1, whole chunk k as piece k + 1).
void sendFile(QFile &f, qint64 length, db::LargeValueWriter &to, const FileProgress &progress) {
    const qint64 head = length % kLargeObjectChunk, blocks = length / kLargeObjectChunk;
    if (progress.start)
        progress.start(int(blocks) + 1);
    QByteArray piece;
    piece.reserve(db::kLargeValuePiece + kLargeObjectChunk);
    const auto read = [&](qint64 n, int value) {
        const qsizetype at = piece.size();
        piece.resize(at + n);
        if (f.read(piece.data() + at, n) != n)
            throw FileError{QStringLiteral("读取文件失败：") + f.fileName()};
        if (piece.size() >= db::kLargeValuePiece) {
            to.write(piece);
            piece.clear();
        }
        if (progress.step)
            progress.step(value);
    };
    if (head > 0)
        read(head, 1);
    for (qint64 k = 1; k <= blocks; ++k)
        read(kLargeObjectChunk, int(k) + 1);
    to.write(piece);
}

void showSaveError(const QString &description) {
    dlg::MsgBox(description, dlg::vbCritical, QStringLiteral("下载文件出错!"));
}

void showLoadError(const QString &description) {
    dlg::MsgBox(description, dlg::vbInformation, QStringLiteral("写图像数据出错!"));
}

}  // namespace

bool isLargeObjectColumn(const QString &table, const QString &column) {
    return findColumn(table, column).has_value();
}

QString fileTooLargeText(const QString &path, qint64 size) {
    return QStringLiteral("文件“%1”有 %2 MB，超过了 %3 MB 的上限，不能存入数据库。")
        .arg(QFileInfo(path).fileName())
        .arg(double(size) / (1024 * 1024), 0, 'f', 1)
        .arg(kLargeObjectLimit / (1024 * 1024));
}

namespace {

// The file to be stored, through the door, unless it cannot be, measured
// before it is opened: a file of the open database (which only SQLite may
// open), too large, or not a file. `refusal` tells why.
std::optional<files::CheckedPath> storableFile(const QString &path, QString &refusal) {
    std::optional<files::CheckedPath> file = files::admit(path, &refusal);
    if (!file)
        return std::nullopt;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        refusal = QStringLiteral("不是文件，不能上传：%1").arg(path);
    else if (info.size() > kLargeObjectLimit)
        refusal = fileTooLargeText(path, info.size());
    else
        return file;
    return std::nullopt;
}

}  // namespace

std::optional<QString> storableFileRefusal(const QString &path) {
    QString refusal;
    const std::optional<files::CheckedPath> file = storableFile(path, refusal);
    if (!file)
        return refusal;
    QFile f(file->openable());
    if (!openForReading(f))
        return openFailureText(path);
    if (f.size() > kLargeObjectLimit)
        return fileTooLargeText(path, f.size());
    return std::nullopt;
}

std::optional<QString> attachmentFileRefusal(const QString &path) {
    if (const auto refusal = storableFileRefusal(path))
        return refusal;
    if (QFileInfo(path).size() == 0)
        return QStringLiteral("文件为空，不能上传：%1").arg(path);
    return std::nullopt;
}

bool SaveFieldToFile(const LargeObjectField &field, const QString &path) {
    try {
        const db::Db db = db::Db::shared();
        const db::LargeValueAt at = valueAt(field);
        if (!db::largeValueLength(db, at))
            return false;
        QString error;
        const std::optional<files::CheckedPath> to = files::admit(path, &error);
        if (!to)
            throw FileError{error};
        if (!files::writeOwnerOnly(
                *to, [&](QIODevice &file) { db::readLargeValue(db, at, [&](const QByteArray &piece) { file.write(piece); }); },
                &error))
            throw FileError{error};
        return true;
    } catch (const db::DbError &e) {
        showSaveError(core::errorDescription(e));
    } catch (const FileError &e) {
        showSaveError(e.description);
    }
    return false;
}

std::optional<QString> appendFileToField(const db::Db &db, const db::Held &row, const QString &columnName,
                                         const QString &path, const FileProgress &progress) {
    const LargeObjectField field = fieldOf(row, columnName);
    const auto column = findColumn(field.table, field.column);
    if (!column)
        return notLargeObjectText(field);
    requireInsertedRow(db, row, *column, QStringLiteral("core::appendFileToField"));
    const db::LargeValueAt at = valueAt(field);
    QString refusal;
    const std::optional<files::CheckedPath> file = storableFile(path, refusal);
    if (!file)
        return refusal;
    QFile f(file->openable());
    if (!openForReading(f))
        return openFailureText(path);
    const qint64 length = f.size();
    if (length > kLargeObjectLimit)
        return fileTooLargeText(path, length);
    if (length == 0)
        return std::nullopt;
    db::Transaction tx(db);
    if (!db::lockRow(db, at.table, at.keyColumn, at.key, db::Lock::Update))
        return noRowText(field);
    db::LargeValueWriter value(db, at, length);
    try {
        sendFile(f, length, value, progress);
    } catch (const FileError &e) {
        return e.description;
    }
    value.finish();
    tx.commit();
    return std::nullopt;
}

bool LoadFileToField(const db::Held &row, const QString &column, const QString &path) {
    const db::Db db = db::Db::shared();
    if (const auto c = findColumn(row.table(), column))
        requireInsertedRow(db, row, *c, QStringLiteral("core::LoadFileToField"));
    try {
        if (const auto fileError = appendFileToField(db, row, column, path)) {
            showLoadError(*fileError);
            return false;
        }
        return true;
    } catch (const db::DbError &e) {
        showLoadError(core::errorDescription(e));
    }
    return false;
}

QString cleanFileName(const QString &storedName) {
    const int cut = std::max(storedName.lastIndexOf(QLatin1Char('/')), storedName.lastIndexOf(QLatin1Char('\\')));
    QString clean;
    for (QChar c : storedName.mid(cut + 1)) {
        if (c.unicode() >= 32 && !QStringLiteral(":*?\"<>|").contains(c))
            clean += c;
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.isEmpty() ? QStringLiteral("附件") : clean;
}

QString outgoingFilePath(const QString &storedName) {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("tessaly-") + user);
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return {};
    // A folder of that name that another user made is never written into.
    if (QFileInfo(folder).ownerId() != ::getuid())
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.filePath(cleanFileName(storedName));
}

}  // namespace core
