#pragma once
#include <QString>
#include <optional>

// The one door between a path and whatever opens it. A file of the open
// SQLite database is SQLite's alone (platform/db/DatabaseFiles.h): a close()
// of any other descriptor of it drops every lock SQLite holds, and another
// workstation then deletes this one's log. So every path, however it came
// (typed into a box, chosen in a dialog, built from a folder the settings
// name, the program's own temporary folder), passes `admit` before anything
// opens it, and everything that opens a file by name takes a CheckedPath,
// which only the door makes. (scripts/check-file-browsing.py finds a file
// opened from a path that did not come through here.)
namespace files {

class CheckedPath;

// The door: `named` as a path that may be opened, unless it is a file of
// the open database (db::databaseFileRefusal: by device and inode through
// links, its -wal, -shm and -journal too, there or not): then nothing, and
// `refusal` (when given) holds what the user is told, the message the file
// dialogs give. Nothing is opened to tell.
std::optional<CheckedPath> admit(const QString &named, QString *refusal = nullptr);

class CheckedPath {
public:
    // Names no file: opening it fails as an empty name does.
    CheckedPath() = default;

    // The path as it passed the door, for the call that opens it (and for
    // telling the user which file it was).
    const QString &openable() const { return path_; }
    bool isEmpty() const { return path_.isEmpty(); }

private:
    friend std::optional<CheckedPath> admit(const QString &named, QString *refusal);
    explicit CheckedPath(QString path) : path_(std::move(path)) {}

    QString path_;
};

}  // namespace files
