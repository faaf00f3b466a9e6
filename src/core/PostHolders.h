#pragma once
#include "platform/db/Db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Who holds a post now. A post (a row of 岗位信息new) names its holder in
// 工号 and is held only while it is in force: its 终止日期 is empty or later
// than today (the server's date). The in-trays, the decisions and the
// submission checks of every area ask here, so that a post that has ended
// neither lists a step nor decides it, and no route is sent to it.
namespace core {

// The condition that the 岗位信息new row `post` (an alias, or the table's
// name) is in force today. Binds nothing.
QString postInForce(const db::Db &db, const QString &post);

// The condition that the user holds now the post that the columns
// `postColumn` and `deptColumn` of the caller's statement name: that post,
// in force, standing in that department, names him as its holder (with no
// `deptColumn`, the post wherever it stands). It binds the user's 工号,
// once. Written as an IN over the user's own posts, so that the database
// reads his few posts by 工号 and then the caller's rows through an index
// on the post column, instead of testing every row.
QString heldByUser(const db::Db &db, const QString &postColumn, const QString &deptColumn = {});

// A post in a department as a route step meets it now.
struct PostStanding {
    QString deptName, postName;
    QDate ended;       // the 终止日期 by which it is no longer in force; invalid while it is
    QString holderId;  // 工号 of its holder now; empty when vacant, ended, or its holder has left
};
// Nothing when the post is not there, or stands in another department.
std::optional<PostStanding> postStanding(const db::Db &db, const QString &dept, const QString &post);

// "department post" by their names, a code standing for a name that is not
// there, as a refusal names a step.
QString deptAndPostNames(const db::Db &db, const QString &dept, const QString &post);

// The codes of the posts the user holds now, by code.
QStringList postsHeldBy(const db::Db &db, const QString &userId);

}  // namespace core
