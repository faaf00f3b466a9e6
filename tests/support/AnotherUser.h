// Files opened as a user who may not write what root may: root may write
// any file, so a test run as root meets a file it may not write only so.
#pragma once
#include <sys/fsuid.h>
#include <unistd.h>

namespace test {

// While alive, files are opened as the user nobody (when the test runs as
// root; as anyone else, as that user).
class AsAnotherUser {
public:
    AsAnotherUser() : root_(geteuid() == 0) {
        if (root_) {
            static_cast<void>(setfsgid(65534));
            static_cast<void>(setfsuid(65534));
        }
    }
    ~AsAnotherUser() {
        if (root_) {
            static_cast<void>(setfsuid(0));
            static_cast<void>(setfsgid(0));
        }
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

private:
    bool root_;
};

}  // namespace test
