#pragma once
#include <QtGlobal>

namespace test {

// While alive, SQLite files opened from then on stand on a disk with only
// `freeBytes` left: a write that would take a file past the space left fails
// as SQLite fails when the operating system says the disk is full
// (SQLITE_FULL), having written nothing, and space comes back when a file
// is cut short or deleted. It stands between SQLite and the operating system
// as SQLite's own layer for them (its "VFS"), made the one used by default;
// everything else goes to the operating system as before. SQLite alone:
// PostgreSQL's disk is the server's.
class FullDisk {
public:
    explicit FullDisk(qint64 freeBytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // How many writes the disk refused so far.
    int refusals() const;
};

}  // namespace test
