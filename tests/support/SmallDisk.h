#pragma once
#include <QString>
#include <QTemporaryDir>

namespace test {

// A folder that is a small disk of its own while alive (a tmpfs mounted on
// a temporary folder), for the writers of files a user names: it can be
// filled to the last byte, so that every write into it fails as on a full
// disk, or made read-only. Mounting needs the right to mount (the suite
// runs as root in its container); mounted() says whether it came, and a
// test without it is skipped with that reason.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 1024 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

    // Takes every byte left with a file of its own (kFiller).
    void fill();
    // Mounts the disk again read-only.
    void makeReadOnly();
    // The names in the folder, the filler left out.
    QStringList files() const;

    static inline const QString kFiller = QStringLiteral(".filler");

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace test

// Skips the test when the disk could not be mounted.
#define TESSALY_NEED_SMALL_DISK(disk)                                                         \
    do {                                                                                      \
        if (!(disk).mounted())                                                                \
            GTEST_SKIP() << "a small disk of its own cannot be mounted here (needs root)";    \
    } while (0)
