#pragma once
#include "platform/db/Db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Who may act, and in which post: the one standing of the system. A post (a
// row of 岗位信息new) names its holder in 工号 and is held only while it is
// in force (its 终止日期 empty or later than today, the server's date) in a
// department that stands (its 职能部门new row there and not ended), its
// holder has not left (员工档案.离职日期 empty) and his assignment to it
// (岗位员工new) is in force: started and not ended. The log-in list, the
// hand-over, the menu grants, every right check, the in-trays, the decisions
// and every path or step a submission or a definition stores ask here, so
// that a post that has ended, or an employee who has left, neither lists a
// step, decides it, nor is sent one.
namespace core {

// The condition that the 职能部门new row `dept` (an alias) stands today:
// its 终止日期 empty or later than today. Binds nothing.
QString departmentInForce(const db::Db &db, const QString &dept);

// The condition that the 岗位信息new row `post` (an alias, or the table's
// name) is in force today: started (its 起始日期 empty or not after today)
// and not ended, in a department that stands (departmentInForce). Binds
// nothing.
QString postInForce(const db::Db &db, const QString &post);

// The condition that the 岗位员工new row `assignment` (an alias) is in
// force today: not ended (no 离岗日期) and started (its 入岗日期 empty or
// not after today). Binds nothing.
QString assignmentInForce(const db::Db &db, const QString &assignment);

// The one standing, as a condition on the 岗位信息new row `post` (an alias):
// the post is in force, the holder it names has not left, and an assignment
// of his to it is in force (assignmentInForce). Every reader (log-in list,
// menus, in-trays, handler lists, the posts he holds) asks this, and the
// acting check (actAs) asks the same of the rows it holds. Binds nothing.
QString holderStands(const db::Db &db, const QString &post);

// The condition that the employee whose 工号 the column `employeeColumn`
// of the caller's statement names has not left: no archive row of his has a
// 离职日期. Binds nothing.
QString hasNotLeft(const QString &employeeColumn);

// The condition that the user holds now the post that the columns
// `postColumn` and `deptColumn` of the caller's statement name: that post,
// standing in that department, names him as its holder and he stands at it
// (holderStands; with no `deptColumn`, the post wherever it stands). It binds the user's 工号,
// once. Written as an IN over the user's own posts, so that the database
// reads his few posts by 工号 and then the caller's rows through an index
// on the post column, instead of testing every row.
QString heldByUser(const db::Db &db, const QString &postColumn, const QString &deptColumn = {});

// A post in a department as a route step meets it now.
struct PostStanding {
    QString deptName, postName;
    QDate ended;       // the 终止日期 by which it is no longer in force; invalid while it is
    QDate deptEnded;   // the department's 终止日期, when the department has ended
    QString holderId;  // 工号 of its holder now; empty when vacant, ended, or its holder has left
};
// Nothing when the post is not there, or stands in another department.
std::optional<PostStanding> postStanding(const db::Db &db, const QString &dept, const QString &post);

// "department post" by their names, a code standing for a name that is not
// there, as a refusal names a step.
QString deptAndPostNames(const db::Db &db, const QString &dept, const QString &post);

// The codes of the posts the user stands at now (holderStands), by code:
// none once he has left.
QStringList postsHeldBy(const db::Db &db, const QString &userId);

// Whether the user may act now in the post (in `dept`, when given): he has
// not left, the post is in force and names him as its holder, and his
// assignment to it is in force.
bool standsAt(const db::Db &db, const QString &userId, const QString &post, const QString &dept = {});

// The one standing, read and held inside a write's transaction: the rows
// that say the employee stands now at a post (with `post`, that post; with
// `dept`, one in that department) — his archive row, the post, an
// assignment of his to it in force and the post's department — and, with
// `control`, a grant of the post whose group enables that menu control, in
// one statement that holds every row it reads until the transaction ends
// (on PostgreSQL; SQLite lets one writer in at a time). An end, a
// reassignment, a withdrawal or a departure committed meanwhile then waits
// for the write, or this read waits for it and sees it. The acting check
// (actAs), a decision at another post he holds (holdStandingAt) and a
// handler named on a record (namedEmployee) all hold it here. Throws
// db::DbError outside a transaction; nothing when he does not stand.
struct StandingKey {
    QString employeeId;
    QString post;     // empty: any post of his in `dept`
    QString dept;     // empty: the post wherever it stands
    QString control;  // empty: no grant asked
};
struct HeldStanding {
    QString name;  // the archive's name of the employee
    QString dept, post;
};
std::optional<HeldStanding> holdStanding(const db::Db &db, const StandingKey &key);

// The refusal of a user who may not act in the post now, naming why and
// what to do (he is not in the archive or has left; the post is gone, its
// department has ended, it has not started or has ended, it is another's,
// or he has no assignment to it in force: it ended or starts later);
// nothing when he may. The
// superuser stands nowhere: his rights are given where they are checked.
std::optional<QString> standingRefusal(const db::Db &db, const QString &userId, const QString &post,
                                       const QString &dept = {});

// What a user refused at his post does, the close of every standing
// refusal: log in again at a post he holds now, or have the administrator
// set his posts right.
QString whatToDoAtAPost();

// The refusal of a user who, now, stands at no post of the department
// (holderStands) or has left: what he books in the department's name (a form) is his act
// there. Nothing when he holds one.
std::optional<QString> departmentStandingRefusal(const db::Db &db, const QString &userId, const QString &dept);

// The employee's name as the archive keeps it; empty when he is not there.
// Names stored beside a 工号 come from here, never from a caller.
QString employeeName(const db::Db &db, const QString &userId);

// An employee as the archive keeps him: his name, and whether he has left.
// Nothing when the archive has nobody of that number.
struct ArchivedEmployee {
    QString name;
    bool left = false;
};
std::optional<ArchivedEmployee> archivedEmployee(const db::Db &db, const QString &employeeId);

// Why nobody could answer a step stored at the post in `dept` (a route, a
// countersign path, a plan's approval step): the post is not there or stands
// in another department, its department has ended, it has ended, or nobody
// who has not left holds it.
struct UnansweredPost {
    enum class Why { Missing, DepartmentEnded, Ended, Vacant } why;
    QString dept, post;          // the codes
    QString deptName, postName;  // the names, or the codes when gone
    QDate ended;                 // the department's end, or the post's
    // "（部门 D 岗位 P）的岗位已不存在或不在该部门", "（计算机系）的部门已于
    // 2026-01-01 终止", "（计算机系 教师）的岗位已于 2026-01-01 终止" or
    // "（计算机系 教师）现在没有在岗人员".
    QString text() const;
};
std::optional<UnansweredPost> unansweredPost(const db::Db &db, const QString &dept, const QString &post);

}  // namespace core
