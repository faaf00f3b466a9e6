// The world the write battery runs in: one database filled with the demo
// institution, a second workstation on it, and the fresh actors and codes
// each case makes for itself, so that cases never share a record and one
// database serves them all.
#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "support/TestDb.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

namespace writes {

enum class Probe;

// A user acting at a post of a department, made for one case: an employee
// who has not left, holding a post in force, with the log-in's post row,
// logged in there with his password (the acting user the writes take).
struct Actor {
    QString userId, name;
    QString dept, post;
    std::shared_ptr<const core::ActingUser> user;
    // The acting user a write takes; throws when the case made none.
    const core::ActingUser &acting() const;
};

class World {
public:
    static World &get();  // made on first use, for the whole program

    db::Db db;     // the workstation that calls the write
    db::Db other;  // another workstation, which changes things meanwhile
    QDate today;   // the server's date

    // A code nobody has used: the prefix and a running number.
    QString unique(const QString &prefix);
    // A new employee at a new post of `dept` (a demo department by default),
    // whose post is granted the menu controls named (through a group of its
    // own), so that rights the menu gives are his too.
    Actor actor(const QString &dept = QStringLiteral("002"), const QStringList &controls = {});
    // A second post of the same actor in another department.
    Actor secondPost(const Actor &a, const QString &dept, const QStringList &controls = {});
    // Takes away the actor's standing as the probe says (the post ended,
    // vacant, given to another, not started yet, the assignment starting
    // tomorrow, the employee left or gone from the archive, the post's
    // grants withdrawn), through the other workstation, after he logged in.
    void unseat(const Actor &a, Probe how);
    // The superuser, logged in with his password.
    Actor superuser();
    // Grants the actor's post the controls, as the privilege tables would.
    void grant(const Actor &a, const QStringList &controls);
    // Gives the post to `holder`, in the post table.
    void seat(const Actor &a, const QString &holder);

    // A digest of every row of every table: equal digests, nothing written.
    QByteArray digest();
    // The tables whose rows differ between two digests' readings, for the
    // failure message.
    QStringList changedTables();

private:
    World();
    std::unique_ptr<test::TestDatabase> database_;
    int next_ = 0;
    QString digestSql_;
    std::vector<std::pair<QString, QByteArray>> lastTables_, beforeTables_;
};

}  // namespace writes
