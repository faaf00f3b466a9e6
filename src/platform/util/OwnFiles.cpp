#include "platform/util/OwnFiles.h"

#include <QDir>
#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

namespace files {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Hands every write on to the file at once (the file is unbuffered), and
// keeps the count of bytes the file took and the system's error of the
// first write it refused: whatever the caller does with write()'s result.
class CountedWrites : public QIODevice {
public:
    explicit CountedWrites(QFileDevice &file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    qint64 taken = 0;
    bool failed = false;
    int failure = 0;  // errno of the refused write

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override {
        if (failed)
            return -1;
        errno = 0;
        const qint64 n = file_.write(data, length);
        if (n != length) {
            failed = true;
            failure = errno;
            return -1;
        }
        taken += n;
        return n;
    }

private:
    QFileDevice &file_;
};

}  // namespace

QString systemErrorText(int code) {
    switch (code) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case EROFS: return QStringLiteral("磁盘只能读取");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("文件或文件夹不存在");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EFBIG: return QStringLiteral("文件太大");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正被其他程序使用");
    default: return QString();
    }
}

QString writeFailureText(const QString &path, int code) {
    QString why = systemErrorText(code);
    if (why.isEmpty())
        why = code ? QStringLiteral("操作系统报告错误%1").arg(code) : QStringLiteral("文件没有完整写入");
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

bool writeOwnerOnly(const CheckedPath &path, const QByteArray &bytes, QString *error) {
    return writeOwnerOnly(path, [&](QIODevice &f) { f.write(bytes); }, error);
}

bool writeOwnerOnly(const CheckedPath &path, const std::function<void(QIODevice &file)> &write, QString *error) {
    // Not committed, the save file removes its temporary file and leaves the
    // file at `path` as it was.
    QSaveFile f(path.openable());
    const auto fail = [&](int code) {
        if (error)
            *error = writeFailureText(path.openable(), code);
        return false;
    };
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !f.setPermissions(kOwnerOnly))
        return fail(errno);
    CountedWrites counted(f);
    write(counted);
    if (counted.failed)
        return fail(counted.failure);
    // A disk may take the bytes and refuse them only when they reach it (a
    // file system that cannot be synced says EINVAL: nothing to wait for).
    errno = 0;
    if (::fsync(f.handle()) != 0 && errno != EINVAL)
        return fail(errno);
    if (f.size() != counted.taken)
        return fail(0);
    errno = 0;
    if (!f.commit())
        return fail(errno);
    return true;
}

}  // namespace files
