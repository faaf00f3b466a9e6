#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The files of a SQLite database this process has open (the database file
// and the -wal, -shm and -journal beside it) are SQLite's alone. The locks
// SQLite holds on a file belong to the process, and a close() of any other
// descriptor of that file drops them all: another workstation then finds
// the file unused, writes its log into it and deletes the log under this
// one, which goes on saving into a file no one will read again. So nothing
// else in the process opens those files: every path is asked about here,
// without opening anything to tell, by the one door that everything opening
// a file takes its path from (files::admit, platform/util/CheckedPath.h).
namespace db {

// The connections of this process that are open on a SQLite file, each with
// the file's full path as SQLite opened it.
struct SqliteConnection {
    QString name;
    QByteArray file;
};
std::vector<SqliteConnection> openSqliteConnections();

// Whether `path` (followed through links, compared by device and inode) is
// the file of an open SQLite connection or its -wal, -shm or -journal; or
// names one of those beside it that is not there now (a -journal, a log
// between two connections), which SQLite would take for its own.
bool isOpenDatabaseFile(const QString &path);

// What a user who chose such a file is told; nothing for any other file.
std::optional<QString> databaseFileRefusal(const QString &path);

}  // namespace db
