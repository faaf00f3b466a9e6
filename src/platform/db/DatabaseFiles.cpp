/*
 * Tells whether a path leads to a file of an open SQLite connection, and words the refusal for a
 * user who picked one. A path that can be stat'ed is matched by device and inode against the files
 * of each connection; otherwise the folder's identity and the file name are compared. The
 * connections are listed afresh for each check, so no state is kept here.
 */
#include "platform/db/DatabaseFiles.h"

#include "platform/db/DriverHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <sqlite3.h>
#include <sys/stat.h>

namespace db {

namespace {

// The device and inode of the file at `path`, through links; nothing when
// there is none. A stat, never an open.
std::optional<std::pair<dev_t, ino_t>> identityOf(const QByteArray &path) {
    struct stat st{};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// Where a file of the path would be: its folder's identity and its name,
// links at its end followed even to a file that is not there.
struct Place {
    std::pair<dev_t, ino_t> folder;
    QString name;
    bool operator==(const Place &) const = default;
};

std::optional<Place> placeOf(QString path) {
    // The hop limit ends a cycle of links, which would otherwise loop forever.
    for (int hop = 0; hop < 40; ++hop) {
        const QString target = QFile::symLinkTarget(path);
        if (target.isEmpty())
            break;
        path = target;
    }
    const QFileInfo info(path);
    const auto folder = identityOf(QFile::encodeName(info.path()));
    // The folder itself must exist, and a path ending in a slash has no file name to compare.
    if (!folder || info.fileName().isEmpty())
        return std::nullopt;
    return Place{*folder, info.fileName()};
}

constexpr const char *kBeside[] = {"", "-wal", "-shm", "-journal"};

bool isNamedBesideOpenDatabase(const QString &path) {
    const auto named = placeOf(path);
    if (!named)
        return false;
    // With data/a.db open, a missing data/a.db-journal matches: same folder identity, and its name
    // is a.db plus -journal.
    for (const SqliteConnection &c : openSqliteConnections())
        if (const auto database = placeOf(QFile::decodeName(c.file)); database && database->folder == named->folder)
            for (const char *beside : kBeside)
                if (named->name == database->name + QLatin1String(beside))
                    return true;
    return false;
}

}  // namespace

std::vector<SqliteConnection> openSqliteConnections() {
    std::vector<SqliteConnection> out;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // Passing false keeps the lookup from opening a closed connection.
        const QSqlDatabase qdb = QSqlDatabase::database(name, false);
        sqlite3 *h = qdb.isOpen() ? sqliteHandle(qdb) : nullptr;
        // SQLite gives null or an empty name for an in-memory or temporary database, which is left
        // out.
        const char *file = h ? sqlite3_db_filename(h, "main") : nullptr;
        if (file && *file)
            out.push_back({name, QByteArray(file)});
    }
    return out;
}

bool isOpenDatabaseFile(const QString &path) {
    const auto chosen = identityOf(QFile::encodeName(path));
    if (!chosen)
        return isNamedBesideOpenDatabase(path);
    // A missing sidecar yields nothing, which cannot equal chosen, since that holds a value here.
    for (const SqliteConnection &c : openSqliteConnections())
        for (const char *beside : kBeside)
            if (identityOf(c.file + beside) == chosen)
                return true;
    return false;
}

std::optional<QString> databaseFileRefusal(const QString &path) {
    if (!isOpenDatabaseFile(path))
        return std::nullopt;
    return QStringLiteral("“%1”是本工作站正在使用的数据库文件（或它的日志文件），不能作为附件、图片或输出文件使用。请选择其他文件。")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace db
