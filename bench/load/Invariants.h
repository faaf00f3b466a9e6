#pragma once
#include "platform/db/Db.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// What a load run must leave behind, read from the database after the
// workstations have stopped. The checks only read; numbers they compare are
// read with plain SQL, independent of the data functions that wrote them.
namespace load {

// What the workstations' journals say they did: per user, per operation,
// per outcome, the number of operations.
struct Journals {
    QMap<QString, QMap<QString, QMap<QString, int>>> counts;  // user → op → outcome → n
    QMap<QString, int> kills;                                  // user → times its process was killed
    QMap<QString, int> lost;                                   // user → operations lost with the connection
    QMap<QString, QStringList> connectedAgain;                 // user → seconds without a connection, each time
    QStringList errors;                                        // "user op: message", lost ones left out
    int done(const QString &user, const QString &op) const { return counts.value(user).value(op).value(QStringLiteral("done")); }
    int total(const QString &op, const QString &outcome) const;
};

struct Invariant {
    QString name;
    QString found;  // what was counted, for the table
    bool holds = false;
    // Holds only when the run had time enough: broken by a run whose time was
    // up, with nothing wrong in the data.
    bool needsTime = false;
};

// `forms`: the run's number of forms, each of which must have ended.
std::vector<Invariant> checkInvariants(const db::Db &db, const Journals &journals, const QStringList &users,
                                       int planRowBase, int forms);

// After a restart of the server: every workstation that was running then
// (`running`, their users) connected again.
Invariant everyWorkstationConnectedAgain(const Journals &journals, const QStringList &running);

// How the run's forms ended.
struct Ends {
    qint64 paid = 0, returned = 0, rejected = 0, voided = 0;
    qint64 total() const { return paid + returned + rejected + voided; }
};
Ends formEnds(const db::Db &db);

// The table as printed at the end of a run.
QString invariantTable(const std::vector<Invariant> &rows);

}  // namespace load
