#include "core/LargeObjects.h"

#include "platform/db/Db.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <optional>
#include <unistd.h>

namespace core {

namespace {

// A file that cannot be opened, read or written.
struct FileError {
    QString description;
};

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

LargeObjectColumn requireColumn(const LargeObjectField &field) {
    const auto c = findColumn(field.table, field.column);
    if (!c)
        throw db::DbError(-1, QStringLiteral("%1.%2 不是大对象字段").arg(field.table, field.column));
    return *c;
}

QString selectSql(const LargeObjectColumn &c) {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(QString::fromUtf8(c.column), QString::fromUtf8(c.table), QString::fromUtf8(c.key));
}

// The stored value, or nothing when it is NULL. A missing row is an error.
std::optional<QByteArray> readValue(const db::Db &db, const LargeObjectField &field) {
    const LargeObjectColumn c = requireColumn(field);
    QSqlQuery q = db.exec(selectSql(c), {field.id});
    if (!q.next())
        throw db::DbError(-1, QStringLiteral("记录不存在（%1 ID=%2）").arg(field.table).arg(field.id));
    const QVariant v = q.value(0);
    if (v.isNull())
        return std::nullopt;
    return v.toByteArray();
}

void writeValue(const db::Db &db, const LargeObjectField &field, const QByteArray &value) {
    const LargeObjectColumn c = requireColumn(field);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                            .arg(QString::fromUtf8(c.table), QString::fromUtf8(c.column), QString::fromUtf8(c.key));
    if (db.execAffected(sql, {value, field.id}) != 1)
        throw db::DbError(-1, QStringLiteral("记录不存在（%1 ID=%2）").arg(field.table).arg(field.id));
}

// The whole file, read as the odd remainder and then whole chunks, so that a
// file that changes size while it is read is noticed; each piece is told to
// `progress` (the remainder as piece 1, whole chunk k as piece k + 1).
QByteArray readFile(const QString &path, const FileProgress &progress) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError{f.errorString() + QStringLiteral("：") + path};
    const qint64 length = f.size();
    QByteArray bytes;
    bytes.reserve(length);
    if (length == 0)
        return bytes;
    const qint64 head = length % kLargeObjectChunk, blocks = length / kLargeObjectChunk;
    if (progress.start)
        progress.start(int(blocks) + 1);
    const auto read = [&](qint64 n, int value) {
        const QByteArray chunk = f.read(n);
        if (chunk.size() != n)
            throw FileError{QStringLiteral("读取文件失败：") + path};
        bytes += chunk;
        if (progress.step)
            progress.step(value);
    };
    if (head > 0)
        read(head, 1);
    for (qint64 k = 1; k <= blocks; ++k)
        read(kLargeObjectChunk, int(k) + 1);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QString error;
    if (!files::writeOwnerOnly(path, bytes, &error))
        throw FileError{error + QStringLiteral("：") + path};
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

bool SaveFieldToFile(const LargeObjectField &field, const QString &path) {
    try {
        const std::optional<QByteArray> value = readValue(db::Db::shared(), field);
        if (!value)
            return false;
        writeFile(path, *value);
        return true;
    } catch (const db::DbError &e) {
        showSaveError(e.description());
    } catch (const FileError &e) {
        showSaveError(e.description);
    }
    return false;
}

std::optional<QString> appendFileToField(const db::Db &db, const LargeObjectField &field, const QString &path,
                                         const FileProgress &progress) {
    requireColumn(field);
    QByteArray bytes;
    try {
        bytes = readFile(path, progress);
    } catch (const FileError &e) {
        return e.description;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    db::Transaction tx(db);
    QByteArray value = readValue(db, field).value_or(QByteArray());
    value += bytes;
    writeValue(db, field, value);
    tx.commit();
    return std::nullopt;
}

bool LoadFileToField(const LargeObjectField &field, const QString &path) {
    try {
        if (const auto fileError = appendFileToField(db::Db::shared(), field, path)) {
            showLoadError(*fileError);
            return false;
        }
        return true;
    } catch (const db::DbError &e) {
        showLoadError(e.description());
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
