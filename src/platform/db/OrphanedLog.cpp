#include "platform/db/OrphanedLog.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/Db.h"
#include "platform/db/DriverHandles.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// The path of a file with every link resolved, as the kernel names the
// files a process holds open; the path itself when it cannot be resolved.
QByteArray resolved(const QByteArray &path) {
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : path;
}

// The first file the process holds open under one of `names` that has been
// unlinked (its link count is 0); empty when there is none. Read from the
// process's own list of descriptors, which names an unlinked file by the
// path it had with " (deleted)" after it.
QByteArray unlinkedFileHeld(const QByteArrayList &names) {
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return {};
    QByteArray found;
    static const QByteArray deleted(" (deleted)");
    while (const dirent *entry = ::readdir(fds)) {
        char target[PATH_MAX + 16];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray held(target, length);
        if (!held.endsWith(deleted) || !names.contains(held.chopped(deleted.size())))
            continue;
        struct stat st{};
        if (::fstat(std::atoi(entry->d_name), &st) == 0 && st.st_nlink == 0) {
            found = held.chopped(deleted.size());
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// Closes every connection of the process on the file, then opens each
// again: SQLite keeps the log's index once per file and process, and lets
// go of the unlinked one only when no connection uses it.
void reconnectEveryConnectionOn(const QByteArray &file) {
    QStringList names, databases;
    for (const SqliteConnection &c : openSqliteConnections()) {
        if (resolved(c.file) != file)
            continue;
        names << c.name;
        databases << QSqlDatabase::database(c.name, false).databaseName();
    }
    for (const QString &name : names)
        Db::close(name);
    for (qsizetype i = 0; i < names.size(); ++i)
        Db::open({QString(), QString(), QString(), databases[i]}, names[i]);
}

}  // namespace

void refuseWritesIntoOrphanedLog(const Db &db) {
    sqlite3 *h = sqliteHandle(db.database());
    const char *main = h ? sqlite3_db_filename(h, "main") : nullptr;
    if (!main || !*main)
        return;
    const QByteArray file = resolved(QByteArray(main));
    const QByteArray log = unlinkedFileHeld({file + "-wal", file + "-shm"});
    if (log.isEmpty())
        return;
    reconnectEveryConnectionOn(file);
    throw DbError(-1, kOrphanedLogMessage.arg(QDir::toNativeSeparators(QFile::decodeName(log))));
}

}  // namespace db
