// tessaly-load: many workstations at once on one database.
//
//   tessaly-load [--workstations N] [--forms F] [--pause MS] [--kill K]
//                [--freeze MS] [--sqlite FILE | --pg HOST:PORT [--pg-user USER]]
//                [--seed S] [--keep] [--restart-server COMMAND]
//
// Makes a fresh database (a SQLite file, or a new database on the
// PostgreSQL server; by default the server named by TESSALY_TEST_PG, else
// SQLite in a temporary folder), starts N workstation processes of this
// program against it, each logged in as its own user, waits until F forms
// have gone through, then checks the invariants and prints them as a table
// with the throughput. With --kill K the run kills a workstation with
// SIGKILL K times, starting it again each time: in turn in the middle of a
// submission, a payment confirmation, a save and the other operations (at
// a random moment when no workstation is in the chosen one within two
// seconds). A workstation that is stopped (SIGSTOP, a machine suspended)
// is told as it stops and as it goes on again, and the others carry on
// meanwhile; one still stopped when the others are through is waited for up
// to the run's time, then ended and told. With --freeze MS the run stops
// one workstation itself for MS milliseconds (longer, up to ten times, until
// the others finish an operation), between two of its operations, and tells
// what the others finished meanwhile: the run fails when they finished
// nothing (one stopped workstation held them all). With
// --restart-server the run has COMMAND restart the
// PostgreSQL server once half the run's forms are made: every workstation
// loses its connection, counts the operation it was in as an error of the
// run, connects again after a pause and carries on; the run fails unless
// each one running at the restart connected again. Every write is checked
// against the rows it held, as the program checks it: one that would change
// another row is refused, which the run counts as an error reaching a user.
// On PostgreSQL a further
// process samples the server's lock waits ten times a second, and the run
// reports the most sessions that waited on one lock at once. The harness
// waits for the server (up to a minute) wherever it connects. The exit code
// is 0 when every invariant holds; 4 when the run's time (--max-seconds) was
// up before its forms were through and everything else holds, which it
// ends with "TIME UP"; 1 when the data or the run broke anything else,
// which it ends with "INVARIANTS BROKEN".
#include "load/Invariants.h"
#include "load/LoadWorld.h"
#include "load/Workstation.h"
#include "platform/db/HeldRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <signal.h>

namespace {

struct Options {
    int workstations = 4;
    int forms = 200;
    int pauseMs = 5;
    int kills = 0;
    int freezeMs = 0;
    int maxSeconds = 600;
    unsigned seed = 20261214;
    bool keep = false;
    db::ConnectionSettings server;  // empty: SQLite
    QString sqliteFile;
    QString restartCommand;
};

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

Options parse(const QStringList &args) {
    Options o;
    o.server.server = env("TESSALY_TEST_PG");
    o.server.user = env("TESSALY_TEST_PG_USER").isEmpty() ? QStringLiteral("postgres") : env("TESSALY_TEST_PG_USER");
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--workstations")) o.workstations = v.toInt(), ++i;
        else if (a == QLatin1String("--forms")) o.forms = v.toInt(), ++i;
        else if (a == QLatin1String("--pause")) o.pauseMs = v.toInt(), ++i;
        else if (a == QLatin1String("--kill")) o.kills = v.toInt(), ++i;
        else if (a == QLatin1String("--freeze")) o.freezeMs = v.toInt(), ++i;
        else if (a == QLatin1String("--max-seconds")) o.maxSeconds = v.toInt(), ++i;
        else if (a == QLatin1String("--seed")) o.seed = v.toUInt(), ++i;
        else if (a == QLatin1String("--sqlite")) o.sqliteFile = v, o.server.server.clear(), ++i;
        else if (a == QLatin1String("--pg")) o.server.server = v, ++i;
        else if (a == QLatin1String("--pg-user")) o.server.user = v, ++i;
        else if (a == QLatin1String("--restart-server")) o.restartCommand = v, ++i;
        else if (a == QLatin1String("--keep")) o.keep = true;
        else throw std::runtime_error("unknown option " + a.toStdString());
    }
    if (o.workstations < 1 || o.forms < 1)
        throw std::runtime_error("--workstations and --forms must be at least 1");
    return o;
}

// A connection to a server that may be restarting: tried every half second
// for up to a minute.
db::Db openWhenUp(const db::ConnectionSettings &settings, const QString &name = db::Db::sharedName()) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            return db::Db::open(settings, name);
        } catch (const db::DbError &) {
            if (waited.elapsed() > 60000)
                throw;
        }
        QThread::msleep(500);
    }
}

// ---- the workstation processes

const QString kWorkerMode = QStringLiteral("--as-workstation");
const QString kSamplerMode = QStringLiteral("--as-lock-sampler");

int workstationMain(const QStringList &args) {
    // Arguments as the parent passes them: index, server, user, database,
    // journal, pause, max seconds, seed, forms to create, the run's forms,
    // the file of its numbers' locks, the run's stop flag.
    load::WorkstationRun run;
    run.who = load::workstation(args.value(0).toInt());
    run.database = {args.value(1), args.value(2), QString(), args.value(3)};
    run.journal = args.value(4);
    run.pauseMs = args.value(5).toInt();
    run.maxSeconds = args.value(6).toInt();
    run.seed = args.value(7).toUInt();
    run.formsToCreate = args.value(8).toInt();
    run.forms = args.value(9).toInt();
    run.numberLocks = args.value(10);
    run.stopFlag = args.value(11);
    try {
        return load::runWorkstation(run);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s: %d %s\n", qPrintable(run.who.userId), e.number(), qPrintable(e.description()));
        return 3;
    }
}

// ---- the lock-wait sampler (PostgreSQL)

// One line per sample: the most sessions of the run's database waiting on
// one lock, all its sessions waiting on a lock, and what that lock is.
const QString kWaitsOnOneLock = QStringLiteral(
    "SELECT COUNT(*), MIN(l.pid), MIN(l.locktype), MIN(COALESCE(CAST(CAST(l.relation AS regclass) AS text), "
    "CAST(l.objid AS text), '')) FROM pg_locks l INNER JOIN pg_stat_activity a ON a.pid = l.pid "
    "WHERE NOT l.granted AND a.datname = current_database() GROUP BY l.locktype, l.database, l.relation, l.page, "
    "l.tuple, l.virtualxid, l.transactionid, l.classid, l.objid, l.objsubid ORDER BY 1 DESC LIMIT 1");
const QString kWaitingSessions = QStringLiteral(
    "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'");
// What a waiting session runs, and what the first session it waits for ran last.
const QString kWaiterAndHolder = QStringLiteral(
    "SELECT w.query, COALESCE((SELECT h.query FROM pg_stat_activity h WHERE h.pid = (pg_blocking_pids(w.pid))[1]), '') "
    "FROM pg_stat_activity w WHERE w.pid = ?");

QString oneLine(const QVariant &v, int length) {
    return v.toString().simplified().replace(QLatin1Char('\t'), QLatin1Char(' ')).left(length);
}

int samplerMain(const QStringList &args) {
    const db::ConnectionSettings database{args.value(0), args.value(1), QString(), args.value(2)};
    QFile out(args.value(3));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return 2;
    qint64 peak = 0;
    for (;;) {  // until the harness stops it
        try {
            const db::Db db = openWhenUp(database);
            for (;;) {
                const auto one = db.rows(kWaitsOnOneLock);
                const qint64 onOne = one.empty() ? 0 : one[0].value(0).toLongLong();
                const qint64 waiting = db.scalar(kWaitingSessions).toLongLong();
                QString what;
                if (onOne > peak) {  // the lock is described where a new peak is met
                    peak = onOne;
                    what = one[0].value(2).toString() + QLatin1Char(' ') + one[0].value(3).toString();
                    const auto q = db.rows(kWaiterAndHolder, {one[0].value(1)});
                    if (!q.empty())
                        what += QStringLiteral("; waiting: ") + oneLine(q[0].value(0), 90) + QStringLiteral("; holder ran: ") +
                                oneLine(q[0].value(1), 90);
                }
                out.write(QStringLiteral("%1\t%2\t%3\n").arg(onOne).arg(waiting).arg(what).toUtf8());
                out.flush();
                QThread::msleep(100);
            }
        } catch (const db::DbError &) {
            QThread::msleep(300);  // the server restarting: connect again
        }
    }
}

// "median / 95th percentile / most" of a list of milliseconds.
QString percentiles(std::vector<double> ms) {
    if (ms.empty())
        return QStringLiteral("-");
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return QStringLiteral("%1 / %2 / %3").arg(at(0.5), 0, 'f', 1).arg(at(0.95), 0, 'f', 1).arg(ms.back(), 0, 'f', 1);
}

struct LockWaits {
    qint64 mostOnOneLock = 0;
    QString lock;
    qint64 mostWaiting = 0;
    double meanWaiting = 0;
    int samples = 0;
};

LockWaits readLockWaits(const QString &file) {
    LockWaits w;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    qint64 sum = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (parts.size() < 3)
            continue;
        ++w.samples;
        const qint64 onOne = parts[0].toLongLong(), waiting = parts[1].toLongLong();
        if (onOne > w.mostOnOneLock) {
            w.mostOnOneLock = onOne;
            w.lock = parts[2];
        }
        w.mostWaiting = std::max(w.mostWaiting, waiting);
        sum += waiting;
    }
    w.meanWaiting = w.samples ? double(sum) / w.samples : 0;
    return w;
}

// Whether the process is stopped (SIGSTOP, a suspended terminal, a
// debugger): its state as the kernel tells it, after its name.
bool isStopped(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

// What the run's own freeze (--freeze) stopped and what the others did
// meanwhile.
struct Freeze {
    int index = 0;
    double seconds = 0;
    int othersFinished = 0;  // operations the others finished while it was stopped
    int othersErrors = 0;
};

class Workstations {
public:
    Workstations(const Options &o, const db::ConnectionSettings &database, const QString &folder)
        : o_(o), database_(database), folder_(folder) {
        clock_.start();
    }

    QString journalOf(int index) const { return folder_ + QStringLiteral("/journal-%1.txt").arg(index); }
    QString numberLocksOf(int index) const { return folder_ + QStringLiteral("/number-locks-%1.txt").arg(index); }
    // Made when the run ends early: each workstation ends before its next
    // operation.
    QString stopFlag() const { return folder_ + QStringLiteral("/stop"); }

    void start(int index, unsigned seed) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {kWorkerMode, QString::number(index), database_.server, database_.user, database_.database,
                  journalOf(index), QString::number(o_.pauseMs), QString::number(o_.maxSeconds), QString::number(seed),
                  QString::number((o_.forms + o_.workstations - 1) / o_.workstations), QString::number(o_.forms),
                  numberLocksOf(index), stopFlag()});
        if (!p->waitForStarted())
            throw std::runtime_error("cannot start a workstation");
        procs_[index] = std::move(p);
    }

    void startAll() {
        for (int i = 1; i <= o_.workstations; ++i)
            start(i, o_.seed + unsigned(i));
    }

    // The operation a workstation is in: the last line of its journal when
    // that line opens an operation, else empty.
    QString operationOf(int index) const {
        QFile f(journalOf(index));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(std::max<qint64>(0, f.size() - 200));
        const QList<QByteArray> lines = f.readAll().split('\n');
        const QList<QByteArray> parts = lines.size() >= 2 ? lines[lines.size() - 2].split('\t') : QList<QByteArray>{};
        return parts.size() >= 2 && parts[1] == "begin" ? QString::fromUtf8(parts[0]) : QString();
    }

    // Kills a running workstation in the middle of `operation` (any
    // operation when none is met within two seconds) and starts it again.
    // Returns the operation it was killed in, empty when between two.
    QString killDuring(const QString &operation, std::mt19937 &rng, QMap<QString, int> &kills) {
        QElapsedTimer waited;
        waited.start();
        std::vector<int> running;
        int victim = 0;
        do {
            running.clear();
            for (const auto &[i, p] : procs_)
                if (p->state() == QProcess::Running)
                    running.push_back(i);
            for (int i : running)
                if (operationOf(i) == operation)
                    victim = i;
            if (!victim)
                QThread::usleep(300);
        } while (!victim && !running.empty() && waited.elapsed() < 2000);
        if (running.empty())
            return {};
        if (!victim)
            victim = running[std::uniform_int_distribution<size_t>(0, running.size() - 1)(rng)];
        procs_[victim]->kill();  // SIGKILL
        procs_[victim]->waitForFinished(-1);
        const QString during = operationOf(victim);
        ++kills[load::workstation(victim).userId];
        start(victim, unsigned(rng()));
        return during;
    }

    bool anyRunning() const { return !runningUsers().isEmpty(); }

    // The users of the workstations whose processes run now.
    QStringList runningUsers() const {
        QStringList users;
        for (const auto &[i, p] : procs_)
            if (p->state() != QProcess::NotRunning)
                users << load::workstation(i).userId;
        return users;
    }

    // Stops a running workstation between two of its operations for `ms`,
    // then lets it go on; what the others finished meanwhile, read from
    // their journals.
    Freeze freezeOne(std::mt19937 &rng, int ms) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::vector<int> running;
            for (const auto &[i, p] : procs_)
                if (p->state() == QProcess::Running)
                    running.push_back(i);
            if (running.empty())
                break;
            const int i = running[std::uniform_int_distribution<size_t>(0, running.size() - 1)(rng)];
            const qint64 pid = procs_[i]->processId();
            if (!operationOf(i).isEmpty() || ::kill(pid_t(pid), SIGSTOP) != 0) {
                QThread::usleep(500);
                continue;
            }
            for (int k = 0; k < 200 && !isStopped(pid); ++k)
                QThread::usleep(500);
            if (!operationOf(i).isEmpty()) {  // it began one before the signal came
                ::kill(pid_t(pid), SIGCONT);
                QThread::usleep(500);
                continue;
            }
            const auto before = othersFinished(i);
            QElapsedTimer stopped;
            stopped.start();
            QThread::msleep(unsigned(ms));
            // On a machine whose every core is busy the others may need
            // longer for their next operation: it stays stopped until they
            // finish one, for ten times as long at the most, so that only a
            // stopped workstation that holds them all finds nothing done.
            while (othersFinished(i).first == before.first && stopped.elapsed() < 10 * qint64(ms))
                QThread::msleep(100);
            const auto after = othersFinished(i);
            const double seconds = stopped.elapsed() / 1000.0;
            ::kill(pid_t(pid), SIGCONT);
            return {i, seconds, after.first - before.first, after.second - before.second};
        }
        return {};
    }

    // Waits for the workstations to end by themselves; when one fails (a
    // crash, an error it could not go on after, the run's time up) the
    // others are ended, since its forms would wait for it forever: each
    // between two operations (the stop flag), so that what it committed is
    // in its journal; one that does not end within a minute (stopped, say)
    // is killed, and the kill counted in `kills` as the run's others are.
    // One that is stopped is no failure: it is told as it stops and as it
    // goes on, and the others carry on; once they are through it is waited
    // for up to the run's time, then ended. The failures, and what was told
    // of the stopped ones, in `stops`; those of the run's time, in `timeUp`.
    QStringList waitForAll(QStringList *stops, QMap<QString, int> &kills, QStringList *timeUp) {
        QStringList out;
        for (;;) {
            bool running = false, othersRunning = false;
            for (auto &[i, p] : procs_) {
                p->waitForFinished(stoppedSince_.count(i) ? 0 : 20);
                if (p->state() != QProcess::NotRunning) {
                    running = true;
                    othersRunning = othersRunning || !stoppedSince_.count(i);
                } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                    failedWith(i, *p, &out, timeUp);
                }
            }
            watchStops(stops);
            if (!running || !out.isEmpty() || !timeUp->isEmpty())
                break;
            if (!othersRunning) {
                if (clock_.elapsed() > qint64(o_.maxSeconds) * 1000) {
                    for (const auto &[i, since] : stoppedSince_)
                        *timeUp << QStringLiteral("workstation %1 (%2) still stopped when the run's time was up, %3 s "
                                                  "after it stopped: ended")
                                       .arg(i)
                                       .arg(load::workstation(i).userId)
                                       .arg((clock_.elapsed() - since) / 1000.0, 0, 'f', 1);
                    break;
                }
                QThread::msleep(50);
            }
        }
        if (QFile flag(stopFlag()); !flag.open(QIODevice::WriteOnly))
            std::fprintf(stderr, "cannot make %s: the workstations still running are killed\n", qPrintable(stopFlag()));
        QElapsedTimer ending;
        ending.start();
        for (auto &[i, p] : procs_)
            if (!stoppedSince_.count(i))
                p->waitForFinished(int(std::max<qint64>(0, 60000 - ending.elapsed())));
        for (auto &[i, p] : procs_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();  // SIGKILL ends a stopped process too
                p->waitForFinished(-1);
                ++kills[load::workstation(i).userId];
            } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                failedWith(i, *p, &out, timeUp);
            }
        }
        return out;
    }

private:
    // A workstation that ended with a failure, told once: the run's time up
    // (its exit code 4) in `timeUp`, anything else in `out`.
    static void failedWith(int i, const QProcess &p, QStringList *out, QStringList *timeUp) {
        const bool ranOutOfTime = p.exitStatus() == QProcess::NormalExit && p.exitCode() == load::kTimeUpExit;
        QStringList *list = ranOutOfTime ? timeUp : out;
        const QString failed = QStringLiteral("workstation %1 ended with %2").arg(i).arg(p.exitCode());
        if (!list->contains(failed))
            *list << failed;
    }

    // Tells the workstations that stopped or went on again since the last
    // look, at once on the run's output and in `stops`.
    void watchStops(QStringList *stops) {
        for (const auto &[i, p] : procs_) {
            const bool stopped = p->state() == QProcess::Running && isStopped(p->processId());
            const auto seen = stoppedSince_.find(i);
            QString told;
            if (stopped && seen == stoppedSince_.end()) {
                stoppedSince_[i] = clock_.elapsed();
                told = QStringLiteral("workstation %1 (%2) stopped at %3 s; the others carry on")
                           .arg(i)
                           .arg(load::workstation(i).userId)
                           .arg(clock_.elapsed() / 1000.0, 0, 'f', 1);
            } else if (!stopped && seen != stoppedSince_.end()) {
                told = QStringLiteral("workstation %1 (%2) went on at %3 s after %4 s stopped")
                           .arg(i)
                           .arg(load::workstation(i).userId)
                           .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
                           .arg((clock_.elapsed() - seen->second) / 1000.0, 0, 'f', 1);
                stoppedSince_.erase(seen);
            }
            if (!told.isEmpty()) {
                std::printf("%s\n", qPrintable(told));
                std::fflush(stdout);
                *stops << told;
            }
        }
    }

    // The operations the workstations other than `index` finished so far
    // (their journals' outcome lines), and how many of them were errors.
    std::pair<int, int> othersFinished(int index) const {
        int finished = 0, errors = 0;
        for (const auto &[i, p] : procs_) {
            if (i == index)
                continue;
            QFile f(journalOf(i));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : f.readAll().split('\n')) {
                const QList<QByteArray> parts = line.split('\t');
                if (parts.size() < 2 || parts[1] == "begin")
                    continue;
                ++finished;
                errors += parts[1] == "error";
            }
        }
        return {finished, errors};
    }

    const Options &o_;
    db::ConnectionSettings database_;
    QString folder_;
    std::map<int, std::unique_ptr<QProcess>> procs_;
    QElapsedTimer clock_;
    std::map<int, qint64> stoppedSince_;  // stopped workstation → when it was seen stopped (ms on clock_)
};

load::Journals readJournals(const Workstations &w, int n) {
    load::Journals j;
    for (int i = 1; i <= n; ++i) {
        const QString user = load::workstation(i).userId;
        QFile f(w.journalOf(i));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (parts.size() < 3 || parts[1] == QLatin1String("begin"))
                continue;  // an operation's opening line, or a line cut short by a kill
            if (parts[0] == load::kConnectedAgain) {
                j.connectedAgain[user] << parts[2];
                continue;
            }
            ++j.counts[user][parts[0]][parts[1]];
            if (parts[1] != QLatin1String("error"))
                continue;
            if (parts[2].startsWith(load::kLostConnection))
                ++j.lost[user];
            else
                j.errors << user + QLatin1Char(' ') + parts[0] + QStringLiteral(": ") + parts[2];
        }
    }
    return j;
}

QString operationTable(const load::Journals &j) {
    QMap<QString, QMap<QString, int>> perOp;
    for (const auto &perUser : j.counts)
        for (auto op = perUser.begin(); op != perUser.end(); ++op)
            for (auto o = op->begin(); o != op->end(); ++o)
                perOp[op.key()][o.key()] += o.value();
    QString t = QStringLiteral("| operation | done | changed meanwhile | gone | refused | error |\n|---|---|---|---|---|---|\n");
    for (auto op = perOp.begin(); op != perOp.end(); ++op)
        t += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                 .arg(op.key())
                 .arg(op->value(QStringLiteral("done")))
                 .arg(op->value(QStringLiteral("changed")))
                 .arg(op->value(QStringLiteral("gone")))
                 .arg(op->value(QStringLiteral("refused")))
                 .arg(op->value(QStringLiteral("error")));
    return t;
}

struct Restart {
    double seconds = -1;  // the restart command's time; -1 when none ran
    QStringList running;  // the users of the workstations running then
};

// Waits until half the run's forms are made (or no workstation runs any
// more), then has the command restart the server.
Restart restartServerHalfway(const Options &o, const db::ConnectionSettings &database, const Workstations &w) {
    const QString watch = QStringLiteral("load-watch");
    for (;;) {
        const qint64 made = openWhenUp(database, watch)
                                .scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE ") + load::kRunForms)
                                .toLongLong();
        if (made * 2 >= o.forms || !w.anyRunning())
            break;
        QThread::msleep(200);
    }
    db::Db::close(watch);
    Restart r;
    r.running = w.runningUsers();
    QElapsedTimer took;
    took.start();
    const int rc = QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), o.restartCommand});
    if (rc != 0)
        throw std::runtime_error("the server's restart command failed");
    r.seconds = took.elapsed() / 1000.0;
    return r;
}

// The run's last line and exit code. Forms still open after a run whose
// time was up are the time's doing, not the data's; open forms without it
// (every workstation ended as if through) are a fault like any other.
int verdict(bool broken, bool formsOpen, bool timeUp, int maxSeconds) {
    if (broken || (formsOpen && !timeUp)) {
        if (timeUp)
            std::printf("(the run's time of %d s was up as well)\n", maxSeconds);
        std::printf("INVARIANTS BROKEN\n");
        return 1;
    }
    if (timeUp) {
        std::printf("TIME UP after %d s: the forms were not all through; every other invariant holds\n", maxSeconds);
        return load::kTimeUpExit;
    }
    std::printf("ALL INVARIANTS HOLD\n");
    return 0;
}

int runLoad(const Options &o) {
    QTemporaryDir dir;
    dir.setAutoRemove(!o.keep);
    db::ConnectionSettings where = o.server;
    db::ConnectionSettings database;
    if (!o.sqliteFile.isEmpty()) {
        QFile f(o.sqliteFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot create " + o.sqliteFile.toStdString());
        database = {QString(), QString(), QString(), o.sqliteFile};
    } else {
        if (!where.isSqlite()) {  // the server may be starting
            openWhenUp({where.server, where.user, where.password, QStringLiteral("postgres")}, QStringLiteral("load-wait"));
            db::Db::close(QStringLiteral("load-wait"));
        }
        database = load::createDatabase(where, dir.path());
    }
    std::printf("database: %s %s\n", database.isSqlite() ? "SQLite" : "PostgreSQL", qPrintable(database.database));
    std::mt19937 rng(o.seed);
    {
        const db::Db db = openWhenUp(database);
        load::prepareWorld(db, o.workstations);
        load::routeToWorkstations(db, o.workstations, rng);
        db::Db::close();
    }
    std::printf("%d workstations, %d forms%s; held rows checked: a write that would change a row it did not hold is "
                "refused, as in the program\n",
                o.workstations, o.forms, o.kills ? qPrintable(QStringLiteral(", %1 kills").arg(o.kills)) : "");
    std::fflush(stdout);

    Workstations w(o, database, dir.path());
    QMap<QString, int> kills;
    QMap<QString, int> killedDuring;  // operation → kills in its middle
    const QStringList targets = {QStringLiteral("submit"), QStringLiteral("pay"), QStringLiteral("create"),
                                 QStringLiteral("decide"), QStringLiteral("attach"), QStringLiteral("return"),
                                 QStringLiteral("modify"), QStringLiteral("void")};
    const QString lockWaitFile = dir.path() + QStringLiteral("/lock-waits.txt");
    QProcess sampler;
    if (!database.isSqlite()) {
        sampler.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sampler.start(QCoreApplication::applicationFilePath(),
                      {kSamplerMode, database.server, database.user, database.database, lockWaitFile});
    }
    QElapsedTimer clock;
    clock.start();
    w.startAll();
    for (int k = 0; k < o.kills && w.anyRunning(); ++k) {
        QThread::msleep(unsigned(std::uniform_int_distribution<int>(50, 400)(rng)));
        const QString during = w.killDuring(targets[k % targets.size()], rng, kills);
        ++killedDuring[during.isEmpty() ? QStringLiteral("between operations") : during];
    }
    std::optional<Freeze> freeze;
    if (o.freezeMs > 0) {
        QThread::msleep(unsigned(std::uniform_int_distribution<int>(300, 800)(rng)));
        freeze = w.freezeOne(rng, o.freezeMs);
    }
    Restart restart;
    if (!o.restartCommand.isEmpty())
        restart = restartServerHalfway(o, database, w);
    QStringList stops, timeUp;
    QStringList failures = w.waitForAll(&stops, kills, &timeUp);
    if (freeze && !freeze->index)
        failures << QStringLiteral("no workstation could be stopped between two operations");
    else if (freeze && freeze->othersFinished == 0)
        failures << QStringLiteral("while workstation %1 was stopped, the others finished nothing").arg(freeze->index);
    const double seconds = clock.elapsed() / 1000.0;
    if (sampler.state() != QProcess::NotRunning) {
        sampler.kill();
        sampler.waitForFinished();
    }

    load::Journals journals = readJournals(w, o.workstations);
    journals.kills = kills;
    QStringList users;
    for (int i = 1; i <= o.workstations; ++i)
        users << load::workstation(i).userId;
    // Broken data, or a run that broke down, apart from a run whose time
    // was up before its forms were through: the data may be sound then.
    bool broken = !failures.isEmpty();
    bool formsOpen = false;
    {
        const db::Db db = openWhenUp(database);
        auto invariants = load::checkInvariants(db, journals, users, 1000, o.forms);
        if (restart.seconds >= 0)
            invariants.push_back(load::everyWorkstationConnectedAgain(journals, restart.running));
        std::printf("\n%s\n%s\n", qPrintable(operationTable(journals)), qPrintable(load::invariantTable(invariants)));
        const load::Ends ends = load::formEnds(db);
        std::printf("forms through: %lld (%lld paid, %lld returned, %lld rejected, %lld voided) in %.1f s: %.1f forms/s\n",
                    ends.total(), ends.paid, ends.returned, ends.rejected, ends.voided, seconds,
                    seconds > 0 ? ends.total() / seconds : 0.0);
        for (const auto &i : invariants) {
            if (i.holds)
                continue;
            if (i.needsTime)
                formsOpen = true;
            else
                broken = true;
        }
        db::Db::close();
    }
    if (!database.isSqlite()) {
        const LockWaits waits = readLockWaits(lockWaitFile);
        std::printf("lock waits (%d samples): at most %lld sessions waiting on one lock (%s), at most %lld waiting at "
                    "once, %.1f on average\n",
                    waits.samples, waits.mostOnOneLock, qPrintable(waits.lock.isEmpty() ? QStringLiteral("none") : waits.lock),
                    waits.mostWaiting, waits.meanWaiting);
    }
    if (!database.isSqlite()) {
        QStringList files;
        for (int i = 1; i <= o.workstations; ++i)
            files << w.numberLocksOf(i);
        qint64 key = 0;
        const load::NumberLockTimes t = load::readBusiestNumberLock(files, &key);
        std::printf("the number's lock waited for most (advisory %lld, taken %zu times): waited %s ms, held %s ms "
                    "(median / 95th percentile / most)\n",
                    key, t.held.size(), qPrintable(percentiles(t.waited)), qPrintable(percentiles(t.held)));
    }
    if (restart.seconds >= 0) {
        int lost = 0;
        for (int n : journals.lost)
            lost += n;
        std::printf("server restarted halfway (%.1f s): %d operations lost with the connection\n", restart.seconds, lost);
    }
    if (freeze && freeze->index)
        std::printf("workstation %d (%s) stopped for %.1f s between two operations: the others finished %d operations "
                    "meanwhile (%d errors)\n",
                    freeze->index, qPrintable(load::workstation(freeze->index).userId), freeze->seconds,
                    freeze->othersFinished, freeze->othersErrors);
    for (const QString &s : stops)
        std::printf("%s\n", qPrintable(s));
    if (o.kills) {
        QStringList during;
        for (auto k = killedDuring.begin(); k != killedDuring.end(); ++k)
            during << QStringLiteral("%1 %2").arg(k.key()).arg(k.value());
        std::printf("workstations killed: %d (during: %s)\n", int(std::accumulate(kills.begin(), kills.end(), 0)),
                    qPrintable(during.join(QStringLiteral(", "))));
    }
    for (const QString &f : timeUp + failures)
        std::printf("%s\n", qPrintable(f));
    if (!o.keep)
        load::dropDatabase(database);
    else
        std::printf("kept: %s\n", qPrintable(database.database));
    return verdict(broken, formsOpen, !timeUp.isEmpty(), o.maxSeconds);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Every write the workstations make is checked as the program checks
    // it: one that would change a row it did not hold is refused and rolled
    // back (and reaches the run's errors), whatever the library's default.
    db::setHeldRowsGuard(db::WriteGuard::Refuse);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == kWorkerMode)
        return workstationMain(args.mid(1));
    if (args.value(0) == kSamplerMode)
        return samplerMain(args.mid(1));
    try {
        return runLoad(parse(args));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "database: %d %s\n", e.number(), qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}
