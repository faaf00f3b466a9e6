#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <QStringList>
#include <optional>

// Who acts. The log-in makes the one acting user of a session, after the
// password (or, for a hand-over, the administrator's switch) said who
// it is; nothing else makes one, so a data function that takes it knows it
// was logged in. Every write that acts, or stores who acted, takes it and
// checks inside its own transaction that the user may act now (actAs): the
// employee has not left, the post is in force and started in a department
// that has not ended, his assignment to it started, the post grants the
// right the write's window needs, and the record's department is within its
// reach (reachRefusal). The names stored for the act come from the archive
// through that check (the Actor it alone makes), never from a caller.
namespace core {

namespace login {
class Account;
}

class ActingUser {
public:
    const QString &employeeId() const { return fields_.at(0); }
    // The name the log-in read (shown); a write stores the archive's name of
    // the moment it acts (Actor below).
    const QString &name() const { return fields_.at(1); }
    const QString &dept() const { return fields_.at(2); }
    const QString &deptName() const { return fields_.at(3); }
    const QString &post() const { return fields_.at(4); }
    const QString &postName() const { return fields_.at(5); }
    bool isSuperuser() const { return superuser_; }
    // The ten values of the logon context, in their order.
    const QStringList &fields() const { return fields_; }

private:
    ActingUser(QStringList fields, bool superuser);
    friend std::optional<ActingUser> logInAt(const db::Db &db, const login::Account &account, const QString &dept,
                                             const QString &post);
    friend std::optional<ActingUser> logInSuperuser(const db::Db &db, const QString &typedPassword);
    friend std::optional<ActingUser> handOver(const db::Db &db, const QStringList &fields);

    QStringList fields_;
    bool superuser_ = false;
};

// The log-in, the only maker of acting users (LoginData.cpp): an employee
// whose password was checked (login::checkAccount), at a post he holds now in
// the department; the superuser with his password; a hand-over from the
// command line where the administrator enabled it in the database
// (settings::shared::handOverAllowed, which handOver checks itself), for an
// employee who holds the named post now (never the superuser). Nothing when
// it does not stand.
std::optional<ActingUser> logInAt(const db::Db &db, const login::Account &account, const QString &dept,
                                  const QString &post);
std::optional<ActingUser> logInSuperuser(const db::Db &db, const QString &typedPassword);
std::optional<ActingUser> handOver(const db::Db &db, const QStringList &fields);

// The session's acting user, once the log-in made one: the program's windows
// pass it to the data functions. startSession also fills the logon context
// the windows show.
void startSession(const ActingUser &user);
void endSession();
bool inSession();
// Throws db::DbError when nobody is logged in.
const ActingUser &actingUser();
// Whether the session's acting user is the superuser, as his own log-in
// made him (ActingUser::isSuperuser): the windows then open every menu item
// and every department's list to him. Never an employee's number, which
// an employee's 工号 could equal.
bool sessionIsSuperuser();

// What a write needs of whoever acts.
struct Right {
    // The menu control of the window whose act it is (a FormName of the
    // privilege groups). Every acting write names one: actAs takes an empty
    // one for a fault of its caller.
    QString control;
    // The menu item's text, naming the right in a refusal.
    QString caption;
    // Whether the superuser, logged in as such, may do it too.
    bool superuser = false;
};

struct Acting;
Acting actAs(const db::Db &db, const ActingUser &user, const Right &right);

// The one who acts, as the archive keeps him at the moment of the act. Only
// the acting check (actAs) makes one, so a helper that takes an actor takes
// one that check let act: nobody fills one in with a number and a name.
class Actor {
public:
    const QString employeeId, name, dept, post;
    const bool superuser = false;

private:
    Actor() = default;
    Actor(QString employeeId, QString name, QString dept, QString post, bool superuser)
        : employeeId(std::move(employeeId)), name(std::move(name)), dept(std::move(dept)), post(std::move(post)),
          superuser(superuser) {}
    friend Acting actAs(const db::Db &db, const ActingUser &user, const Right &right);
};

struct Acting {
    std::optional<db::WriteResult> refusal;
    Actor actor;
    explicit operator bool() const { return !refusal; }
};

// Inside the write's transaction (throws db::DbError outside one, or for a
// right that names no control): refused, naming why and what to do, when
// the user may not act now (not in the archive or left; the post gone, not
// started or ended, its department ended, another's; his assignment to it
// ended or starting later; no group of the post enabling the right's
// control; the superuser where the right is not his; an employee whose
// 工号 is the superuser's mark), otherwise the actor
// with his archived name. Every row the answer reads (employee, post,
// assignment, department, grant and its group's item) is held until the
// transaction ends (holdStanding), so that none can be ended, withdrawn or
// given away between the check and the write's commit.
Acting actAs(const db::Db &db, const ActingUser &user, const Right &right);

// A decision at a step whose post is not the one he logged in at (a post he
// also holds): inside the write's transaction, after actAs, whether the
// actor stands at the post `post` of department `dept` now, that post, his
// assignment to it, his archive row and its department held as actAs holds
// his own (holdStanding), until the transaction ends. At his own post, what
// actAs held answers. The superuser stands at no post.
bool holdStandingAt(const db::Db &db, const Actor &actor, const QString &dept, const QString &post);

// The frame of a write that acts: runs `write(actor)` in one transaction
// once the user may act with `right` (actAs, inside it), committing only
// what comes back done.
template <class Write>
db::WriteResult writeActing(const db::Db &db, const ActingUser &user, const Right &right, Write write) {
    db::Transaction tx(db);
    const Acting acting = actAs(db, user, right);
    if (!acting)
        return *acting.refusal;
    const db::WriteResult r = write(acting.actor);
    if (r.isDone())
        tx.commit();
    return r;
}

// Whether a record's stored maker (CZYDH or the like: the 工号 a write
// stored of whoever acted, kSuperuserId for the superuser) is the one who
// acts. The superuser is told by the flag his own log-in set, never by a
// number: the organisation's tables, written by other programs, may give
// an employee the superuser's mark as his 工号, and that mark still names
// the superuser alone.
bool isOwnMark(const QString &storedMaker, const Actor &actor);
// The same for a reader, of the session's user.
bool isOwnMark(const QString &storedMaker, const ActingUser &user);

// Whether the actor reaches a record of department `dept`: his post's own
// department, or any department when his post holds `wideRight` (a 类型 of
// 专项审核权限表 granted to his department and post, or to every post of his
// department). The superuser, where a right is his, reaches every
// department. Nothing when he does; the refusal naming the department and
// what to do otherwise. Inside the write's transaction the grant that
// answers is held until it ends.
std::optional<db::WriteResult> reachRefusal(const db::Db &db, const Actor &actor, const QString &dept,
                                            const QString &wideRight = {});
// The same for a reader (a list that shows only what its writes would
// reach), on the post the user logged in at.
std::optional<db::WriteResult> reachRefusal(const db::Db &db, const ActingUser &user, const QString &dept,
                                            const QString &wideRight = {});

// Whether someone chosen from a list to be named on a record (a handler, a
// member) may be named now: in the archive, not left, and (with `dept`)
// standing at a post in that department. Inside the write's transaction
// (throws db::DbError outside one), the rows that say so (his archive row,
// and with `dept` the post, his assignment to it and the department:
// holdStanding) are held until it ends, so that his departure or the end of
// his post waits for the write that names him, or refuses it. His archived
// name, or the refusal: why, then what to do.
struct Named {
    std::optional<db::WriteResult> refusal;
    QString name;
    QString why;  // the refusal's reason alone, for a caller that says in its own words what to do
    explicit operator bool() const { return !refusal; }
};
Named namedEmployee(const db::Db &db, const QString &employeeId, const QString &dept = {});

}  // namespace core
