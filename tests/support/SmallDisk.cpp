/*
 * Mounts a tmpfs of a given size over a temporary folder, so that a test can run real file writes
 * into a full or read-only disk. The constructor records whether the mount came, and the
 * destructor and makeReadOnly act only if it did.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <sys/mount.h>

namespace test {

SmallDisk::SmallDisk(qint64 bytes) {
    const QByteArray where = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    mounted_ = dir_.isValid() && ::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // Runs before dir_ is destroyed, so the folder is no longer a mount point when it is removed;
    // MNT_DETACH lets this succeed even while a file there is open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    QFile filler(dir_.filePath(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray chunk(4096, 'f');
    // Whole chunks go in until one no longer fits, then single bytes take the remainder. The file
    // is unbuffered, so each result tells what the disk itself accepted.
    while (filler.write(chunk) == chunk.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
}

void SmallDisk::makeReadOnly() {
    if (mounted_)
        ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr);
}

QStringList SmallDisk::files() const {
    QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(kFiller);
    return names;
}

}  // namespace test
