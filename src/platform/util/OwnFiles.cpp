#include "platform/util/OwnFiles.h"
#include "platform/db/DatabaseFiles.h"

#include <QFile>
#include <QSaveFile>

namespace files {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error) {
    return writeOwnerOnly(path, [&](QIODevice &f) { f.write(bytes); }, error);
}

bool writeOwnerOnly(const QString &path, const std::function<void(QIODevice &file)> &write, QString *error) {
    if (const auto refusal = db::databaseFileRefusal(path)) {
        if (error)
            *error = *refusal;
        return false;
    }
    QSaveFile f(path);
    bool written = f.open(QIODevice::WriteOnly) && f.setPermissions(kOwnerOnly);
    if (written) {
        write(f);  // a failed write() of a piece makes commit() fail
        written = f.commit();
    }
    if (!written && error)
        *error = f.errorString();
    return written;
}

bool emptyOwnerOnly(const QString &path) {
    if (db::isOpenDatabaseFile(path))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly) && f.setPermissions(kOwnerOnly);
}

}  // namespace files
