#pragma once
#include "platform/db/Db.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Work that a test runs in further processes of its own test program, to play
// several workstations writing at once. A task runs on the shared connection,
// opened on the test's database, and returns its exit code (0 for success);
// a DbError it lets through is printed and ends it with code 3.
namespace test {

using ChildTask = std::function<int(const db::Db &conn, const QStringList &args)>;

// Registers a task by name; call it at namespace scope of a test file:
//   const bool registered = test::registerChildTask("name", [](const db::Db &conn, const QStringList &args) {...});
bool registerChildTask(const QString &name, ChildTask task);

// Called by the tests' main: when this process was started as a child, runs
// its task and gives its exit code.
std::optional<int> runChildTaskIfAsked();

struct ChildOutcome {
    int exitCode = -1;
    QString output;  // what it wrote to standard error
};

// Starts one process running the task on the database at once and leaves it
// running; the caller waits for it, or stops and kills it.
std::unique_ptr<QProcess> startChildTask(const QString &task, const db::ConnectionSettings &database,
                                         const QStringList &args);

// Sleeps until the instant (milliseconds since the epoch) at which the
// workstations of a race all start one trial.
void waitUntil(qint64 msSinceEpoch);

// Starts one process per argument list, each running the task on the
// database, all released at the same moment, and waits for them all.
std::vector<ChildOutcome> runTogether(const QString &task, const db::ConnectionSettings &database,
                                      const std::vector<QStringList> &argsPerChild);

// A workstation stopped in the middle of a save, holding what it took
// there (a number's lock, SQLite's write lock): runs `task` with `args` and
// one more argument, a file the task creates once it holds it, waits for
// that file, then stops the process (SIGSTOP), as a suspended machine is.
// Killed when it goes, which lets go of what it held.
class StoppedWorkstation {
public:
    StoppedWorkstation(const QString &task, const db::ConnectionSettings &database, QStringList args);
    ~StoppedWorkstation() { end(); }
    StoppedWorkstation(const StoppedWorkstation &) = delete;
    StoppedWorkstation &operator=(const StoppedWorkstation &) = delete;

    // Whether the task got there and was stopped; else what it wrote.
    bool stopped() const { return stopped_; }
    QString output() const { return output_; }
    void end();

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    bool stopped_ = false;
    QString output_;
};

}  // namespace test
