#include "platform/util/OwnFiles.h"

#include <QSaveFile>

namespace files {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) && f.setPermissions(kOwnerOnly) &&
                         f.write(bytes) == bytes.size() && f.commit();
    if (!written && error)
        *error = f.errorString();
    return written;
}

}  // namespace files
