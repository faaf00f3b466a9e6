/*
 * Runs registered tasks in fresh copies of the running test program and collects how they ended.
 * The parent passes the task's name, the database and, for a race, a common start instant through
 * environment variables, and the task's own arguments on the command line. The child looks the
 * name up, opens the database, waits for the instant and hands the task's result back as its exit
 * code, with errors on standard error.
 */
#include "support/ChildProcesses.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>

namespace test {

namespace {

const char *kTaskVar = "TESSALY_TEST_CHILD";
const char *kServerVar = "TESSALY_TEST_CHILD_SERVER";
const char *kUserVar = "TESSALY_TEST_CHILD_USER";
const char *kDatabaseVar = "TESSALY_TEST_CHILD_DB";
const char *kStartVar = "TESSALY_TEST_CHILD_START";

// Built on first use, so a registration made during another source file's static initialisation
// finds the map ready, whatever order the files are initialised in.
QMap<QString, ChildTask> &tasks() {
    static QMap<QString, ChildTask> t;
    return t;
}

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

QProcessEnvironment childEnvironment(const QString &task, const db::ConnectionSettings &database) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kTaskVar), task);
    e.insert(QString::fromLatin1(kServerVar), database.server);
    e.insert(QString::fromLatin1(kUserVar), database.user);
    e.insert(QString::fromLatin1(kDatabaseVar), database.database);
    return e;
}

}  // namespace

// The result lets a call initialise a namespace-scope constant; a name registered twice keeps the
// later task.
bool registerChildTask(const QString &name, ChildTask task) {
    tasks().insert(name, std::move(task));
    return true;
}

std::optional<int> runChildTaskIfAsked() {
    const QString name = env(kTaskVar);
    if (name.isEmpty())
        return std::nullopt;
    if (!tasks().contains(name)) {
        std::fprintf(stderr, "no child task %s\n", qPrintable(name));
        return 2;
    }
    // The connection is closed before the process ends, as a workstation's
    // is when it quits: the driver and libpq give back what they hold, so a
    // leak checker finds nothing left over.
    struct CloseConnection {
        ~CloseConnection() { db::Db::close(); }
    } closeConnection;
    try {
        const db::Db conn = db::Db::open({env(kServerVar), env(kUserVar), QString(), env(kDatabaseVar)});
        // With no start instant set, the empty text converts to 0, an instant long past, so the
        // task begins at once.
        waitUntil(env(kStartVar).toLongLong());
        return tasks().value(name)(conn, QCoreApplication::arguments().mid(1));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
        return 3;
    }
}

std::unique_ptr<QProcess> startChildTask(const QString &task, const db::ConnectionSettings &database,
                                         const QStringList &args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(childEnvironment(task, database));
    p->start(QCoreApplication::applicationFilePath(), args);
    return p;
}

std::vector<ChildOutcome> runTogether(const QString &task, const db::ConnectionSettings &database,
                                      const std::vector<QStringList> &argsPerChild) {
    QProcessEnvironment e = childEnvironment(task, database);
    // Time for every process to start and connect before they all begin.
    e.insert(QString::fromLatin1(kStartVar), QString::number(QDateTime::currentMSecsSinceEpoch() + 1500));
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QStringList &args : argsPerChild) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(), args);
        procs.push_back(std::move(p));
    }
    std::vector<ChildOutcome> out;
    for (auto &p : procs) {
        ChildOutcome o;
        // The two minutes count afresh as each child's turn comes; one that crashes or runs out of
        // time keeps exitCode at -1.
        if (p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit)
            o.exitCode = p->exitCode();
        else
            p->kill();
        o.output = QString::fromLocal8Bit(p->readAllStandardError());
        out.push_back(o);
    }
    return out;
}

StoppedWorkstation::StoppedWorkstation(const QString &task, const db::ConnectionSettings &database, QStringList args) {
    const QString holding = dir_.path() + QStringLiteral("/holding");
    args << holding;
    process_ = startChildTask(task, database, args);
    QElapsedTimer started;
    started.start();
    while (!QFile::exists(holding) && started.elapsed() < 30000 && process_->state() != QProcess::NotRunning)
        QThread::msleep(20);
    // The task has to go on holding after it creates the file, since the poll may see the file
    // some 20 ms later and only then is the signal sent.
    if (QFile::exists(holding))
        stopped_ = ::kill(pid_t(process_->processId()), SIGSTOP) == 0;
    else
        output_ = QString::fromLocal8Bit(process_->readAllStandardError());
}

void StoppedWorkstation::end() {
    if (!process_)
        return;
    // SIGKILL ends even a process stopped by SIGSTOP; the reset makes a second call, such as the
    // destructor's after an explicit end(), do nothing.
    process_->kill();
    process_->waitForFinished();
    process_.reset();
}

void waitUntil(qint64 msSinceEpoch) {
    // The clock is read again after each sleep of at most 5 ms, so 12 ms left are slept as about
    // 5, 5 and 2.
    for (qint64 left = msSinceEpoch - QDateTime::currentMSecsSinceEpoch(); left > 0;
         left = msSinceEpoch - QDateTime::currentMSecsSinceEpoch())
        QThread::msleep(quint64(std::min<qint64>(left, 5)));
}

}  // namespace test
