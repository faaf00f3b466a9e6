#pragma once
#include "platform/db/Db.h"

#include <functional>
#include <utility>

// Another workstation's save that lands just after a window's own: the one
// moment where a window that reads its record again after its COMMIT takes
// the other's change for its own image while its boxes still show the user's
// text.
namespace test {

// While alive, runs `write` once, right after the next COMMIT on the
// connection `connection` (the shared one by default) succeeds, before the
// code that committed goes on. How many times it ran: ran().
class AfterNextCommit {
public:
    explicit AfterNextCommit(std::function<void()> write, QString connection = db::Db::sharedName())
        : write_(std::move(write)), connection_(std::move(connection)) {
        db::setCommitObserver([this](const QString &committed) {
            if (committed != connection_ || ran_ > 0)
                return;
            ++ran_;
            write_();
        });
    }
    ~AfterNextCommit() { db::setCommitObserver({}); }
    AfterNextCommit(const AfterNextCommit &) = delete;
    AfterNextCommit &operator=(const AfterNextCommit &) = delete;

    int ran() const { return ran_; }

private:
    std::function<void()> write_;
    QString connection_;
    int ran_ = 0;
};

}  // namespace test
