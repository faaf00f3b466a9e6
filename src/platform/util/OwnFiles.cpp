#include "platform/util/OwnFiles.h"

#include <QFile>
#include <QSaveFile>

namespace files {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

bool writeOwnerOnly(const CheckedPath &path, const QByteArray &bytes, QString *error) {
    return writeOwnerOnly(path, [&](QIODevice &f) { f.write(bytes); }, error);
}

bool writeOwnerOnly(const CheckedPath &path, const std::function<void(QIODevice &file)> &write, QString *error) {
    QSaveFile f(path.openable());
    bool written = f.open(QIODevice::WriteOnly) && f.setPermissions(kOwnerOnly);
    if (written) {
        write(f);  // a failed write() of a piece makes commit() fail
        written = f.commit();
    }
    if (!written && error)
        *error = f.errorString();
    return written;
}

bool emptyOwnerOnly(const CheckedPath &path) {
    QFile f(path.openable());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly) && f.setPermissions(kOwnerOnly);
}

}  // namespace files
