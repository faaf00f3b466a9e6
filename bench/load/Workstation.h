#pragma once
#include "load/LoadWorld.h"

#include <QString>
#include <QStringList>
#include <vector>

// One workstation of a load run: a process of its own with its own
// connection, logged in as its user, looping over the operations users do
// through the same data functions the windows call, with random pauses,
// until the run's forms have gone through. Every finished operation is
// appended to the workstation's journal as one line
//   <operation> TAB <outcome> TAB <detail>
// after a line "<operation> TAB begin" written before it starts, straight to the file after the operation returned, so that a
// process killed at any moment leaves a journal that lacks at most the
// operation it was in.
namespace load {

// The exit code of a workstation, and of the whole run, whose time was up.
inline constexpr int kTimeUpExit = 4;

// How the journal's detail of an operation begins when it was lost with the
// connection: the server closed it (a restart) in the middle. The
// workstation counts it as an error of the run, connects again after a
// pause and carries on.
inline const QString kLostConnection = QStringLiteral("lost connection: ");
// The journal's operation for a workstation's new connection after a lost
// one; its detail, the seconds it was without one.
inline const QString kConnectedAgain = QStringLiteral("connected-again");

struct WorkstationRun {
    Workstation who;
    db::ConnectionSettings database;
    QString journal;        // file the outcomes are appended to
    QString numberLocks;    // file the waits for and holds of numbers' locks are appended to (PostgreSQL)
    int pauseMs = 5;        // the longest random pause between operations
    int maxSeconds = 600;   // gives up (kTimeUpExit) when the run takes longer
    unsigned seed = 1;
    int formsToCreate = 0;  // this workstation's share of the run's new forms
    int forms = 0;          // the run's forms
    QString stopFlag;       // a file whose being there ends the workstation before its next operation
};

// Each number's lock a workstation took (PostgreSQL), as one line of its
// numberLocks file: the lock's key, milliseconds it waited for the lock,
// milliseconds it held it until its commit was sent.
struct NumberLockTimes {
    std::vector<double> waited, held;
};
// Those of the lock waited for longest in all.
NumberLockTimes readBusiestNumberLock(const QStringList &files, qint64 *key);

// Returns the process's exit code: 0 when the run finished.
int runWorkstation(const WorkstationRun &run);

// Whether the run's forms have been made and every one has gone through its
// life cycle: voided, rejected, paid or returned (read only).
bool runFinished(const db::Db &db, int forms);

}  // namespace load
