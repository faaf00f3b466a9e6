#include "support/FullDisk.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace test {

namespace {

// The disk the files stand on: what is left of it, and what it refused.
struct Disk {
    sqlite3_vfs *system = nullptr;  // the operating system's layer, underneath
    qint64 free = std::numeric_limits<qint64>::max();
    int refusals = 0;
};
Disk g_disk;
sqlite3_vfs g_vfs;

// A file opened through the full disk: the operating system layer's file
// follows it in the same piece of memory.
struct File {
    sqlite3_file base;
    sqlite3_file *system;
    const char *name;  // SQLite keeps it for as long as the file is open
};

sqlite3_file *sys(sqlite3_file *f) { return reinterpret_cast<File *>(f)->system; }

// Takes `growth` bytes of the space left, or refuses as a full disk does.
bool take(qint64 growth) {
    if (growth <= 0)
        return true;
    if (growth > g_disk.free) {
        ++g_disk.refusals;
        return false;
    }
    g_disk.free -= growth;
    return true;
}

void giveBack(qint64 bytes) {
    if (bytes > 0 && g_disk.free < std::numeric_limits<qint64>::max() - bytes)
        g_disk.free += bytes;
}

sqlite3_int64 sizeOf(sqlite3_file *s) {
    sqlite3_int64 size = 0;
    return s->pMethods->xFileSize(s, &size) == SQLITE_OK ? size : 0;
}

int xClose(sqlite3_file *f) { return sys(f)->pMethods->xClose(sys(f)); }
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at) { return sys(f)->pMethods->xRead(sys(f), p, n, at); }

int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
    if (!take(at + n - sizeOf(sys(f))))
        return SQLITE_FULL;
    return sys(f)->pMethods->xWrite(sys(f), p, n, at);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
    const sqlite3_int64 before = sizeOf(sys(f));
    if (!take(size - before))
        return SQLITE_FULL;
    const int rc = sys(f)->pMethods->xTruncate(sys(f), size);
    if (rc == SQLITE_OK)
        giveBack(before - size);
    return rc;
}

int xSync(sqlite3_file *f, int flags) { return sys(f)->pMethods->xSync(sys(f), flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return sys(f)->pMethods->xFileSize(sys(f), size); }
int xLock(sqlite3_file *f, int level) { return sys(f)->pMethods->xLock(sys(f), level); }
int xUnlock(sqlite3_file *f, int level) { return sys(f)->pMethods->xUnlock(sys(f), level); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return sys(f)->pMethods->xCheckReservedLock(sys(f), out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return sys(f)->pMethods->xFileControl(sys(f), op, arg); }
int xSectorSize(sqlite3_file *f) { return sys(f)->pMethods->xSectorSize(sys(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return sys(f)->pMethods->xDeviceCharacteristics(sys(f)); }
// The -shm file beside a database in write-ahead logging grows as the
// operating system's layer maps its regions; on a full disk it cannot, which
// SQLite says as SQLITE_IOERR_SHMSIZE ("disk I/O error").
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out) {
    const char *name = reinterpret_cast<File *>(f)->name;
    if (extend && name) {
        const qint64 shm = QFileInfo(QString::fromUtf8(name) + QStringLiteral("-shm")).size();
        if (!take(qint64(region + 1) * size - shm))
            return SQLITE_IOERR_SHMSIZE;
    }
    return sys(f)->pMethods->xShmMap(sys(f), region, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags) { return sys(f)->pMethods->xShmLock(sys(f), offset, n, flags); }
void xShmBarrier(sqlite3_file *f) { sys(f)->pMethods->xShmBarrier(sys(f)); }
int xShmUnmap(sqlite3_file *f, int deleteFlag) { return sys(f)->pMethods->xShmUnmap(sys(f), deleteFlag); }
int xFetch(sqlite3_file *f, sqlite3_int64 at, int n, void **out) { return sys(f)->pMethods->xFetch(sys(f), at, n, out); }
int xUnfetch(sqlite3_file *f, sqlite3_int64 at, void *p) { return sys(f)->pMethods->xUnfetch(sys(f), at, p); }

const sqlite3_io_methods kMethods = {3,        xClose,     xRead,       xWrite,         xTruncate,
                                     xSync,    xFileSize,  xLock,       xUnlock,        xCheckReservedLock,
                                     xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                     xShmBarrier, xShmUnmap, xFetch,    xUnfetch};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
    File *file = reinterpret_cast<File *>(f);
    file->base.pMethods = nullptr;
    file->system = reinterpret_cast<sqlite3_file *>(file + 1);
    file->name = name;
    const int rc = g_disk.system->xOpen(g_disk.system, name, file->system, flags, outFlags);
    if (rc == SQLITE_OK)
        file->base.pMethods = &kMethods;
    return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir) {
    const qint64 size = QFileInfo(QString::fromUtf8(name)).size();
    const int rc = g_disk.system->xDelete(g_disk.system, name, syncDir);
    if (rc == SQLITE_OK)
        giveBack(size);
    return rc;
}

}  // namespace

FullDisk::FullDisk(qint64 freeBytes) {
    g_disk = {sqlite3_vfs_find(nullptr), freeBytes, 0};
    g_vfs = *g_disk.system;
    g_vfs.zName = "tessaly-full-disk";
    g_vfs.szOsFile = int(sizeof(File)) + g_disk.system->szOsFile;
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDisk::~FullDisk() {
    sqlite3_vfs_unregister(&g_vfs);
    g_disk.free = std::numeric_limits<qint64>::max();  // for a connection still open
}

int FullDisk::refusals() const { return g_disk.refusals; }

}  // namespace test
