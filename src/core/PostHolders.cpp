/*
 * Builds the SQL conditions for who holds a post today and answers questions with them. Small text
 * builders for post dates, department, assignment and departure are joined into holderStands,
 * which heldByUser, postsHeldBy, postStanding and departmentStandingRefusal embed in their
 * queries. standingRefusal and holdStanding test these conditions in their own way, the first to
 * name the one that fails, the second to lock the rows inside a transaction. A change to the
 * meaning of standing therefore has to reach those two as well as holderStands.
 */
#include "core/PostHolders.h"

#include "core/Connection.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

namespace core {

namespace {

// The post's own dates: started and not ended today.
QString postDatesInForce(const db::Db &db, const QString &post) {
    // A start counts from its own day, an end stops on its own day: a post from 2026-01-01 to
    // 2026-02-01 is in force on 1 January and on 31 January, but no longer on 1 February.
    const db::Dialect &d = db.dialect();
    return QStringLiteral("(%1.终止日期 IS NULL OR %2 > %4) AND (%1.起始日期 IS NULL OR %3 <= %4)")
        .arg(post, d.dateOf(post + QStringLiteral(".终止日期")), d.dateOf(post + QStringLiteral(".起始日期")), d.today());
}

}  // namespace

QString departmentInForce(const db::Db &db, const QString &dept) {
    const db::Dialect &d = db.dialect();
    return QStringLiteral("(%1.终止日期 IS NULL OR %2 > %3)")
        .arg(dept, d.dateOf(dept + QStringLiteral(".终止日期")), d.today());
}

// The subquery uses the alias pd, so `post` must be another name; otherwise the comparison would
// be captured by the department row itself. The same holds for lv and sa in the conditions below.
QString postInForce(const db::Db &db, const QString &post) {
    return postDatesInForce(db, post) +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM 职能部门new pd WHERE pd.职能部门编号 = %1.职能部门代号 AND %2)")
               .arg(post, departmentInForce(db, QStringLiteral("pd")));
}

// Any 离职日期 counts, even one still to come. A number with no archive row, or a null one, passes
// this condition; in holderStands a null holder fails at the assignment, since no 员工代号 equals
// null.
QString hasNotLeft(const QString &employeeColumn) {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM 员工档案 lv WHERE lv.工号 = %1 AND lv.离职日期 IS NOT NULL)")
        .arg(employeeColumn);
}

// Unlike a post's 终止日期, a 离岗日期 is not compared with today: once it is filled in, even with a later
// day, the assignment is over.
QString assignmentInForce(const db::Db &db, const QString &assignment) {
    const db::Dialect &d = db.dialect();
    return QStringLiteral("%1.离岗日期 IS NULL AND (%1.入岗日期 IS NULL OR %2 <= %3)")
        .arg(assignment, d.dateOf(assignment + QStringLiteral(".入岗日期")), d.today());
}

QString holderStands(const db::Db &db, const QString &post) {
    return postInForce(db, post) + QStringLiteral(" AND ") + hasNotLeft(post + QStringLiteral(".工号")) +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM 岗位员工new sa WHERE sa.员工代号 = %1.工号 "
                          "AND sa.岗位代号 = %1.岗位代号 AND %2)")
               .arg(post, assignmentInForce(db, QStringLiteral("sa")));
}

// The embedded standing condition binds nothing, so the caller adds one value, the user, at the
// place where this text sits among the question marks of its statement.
QString heldByUser(const db::Db &db, const QString &postColumn, const QString &deptColumn) {
    const QString stands = holderStands(db, QStringLiteral("h"));
    if (deptColumn.isEmpty())
        return QStringLiteral("%1 IN (SELECT h.岗位代号 FROM 岗位信息new h WHERE h.工号 = ? AND %2)").arg(postColumn, stands);
    return QStringLiteral("(%1, %2) IN (SELECT h.岗位代号, h.职能部门代号 FROM 岗位信息new h WHERE h.工号 = ? AND %3)")
        .arg(postColumn, deptColumn, stands);
}

std::optional<PostStanding> postStanding(const db::Db &db, const QString &dept, const QString &post) {
    // The left join keeps a post whose holder is null or not in the archive, so it comes back
    // without a holder instead of as missing. Column 2 says whether post and department are both
    // in force, 4 gives the holder if he stands, and 5 judges the department alone, to tell which
    // of the two ended.
    const auto r = db.rows(QStringLiteral("SELECT d.职能部门名称, p.岗位名称, CASE WHEN %1 THEN 1 ELSE 0 END, p.终止日期, "
                                          "CASE WHEN %2 THEN y.工号 END, CASE WHEN %3 THEN 1 ELSE 0 END, d.终止日期 "
                                          "FROM 岗位信息new p JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                          "LEFT JOIN 员工档案 y ON y.工号 = p.工号 "
                                          "WHERE p.岗位代号 = ? AND p.职能部门代号 = ?")
                               .arg(postDatesInForce(db, QStringLiteral("p")) + QStringLiteral(" AND ") +
                                        departmentInForce(db, QStringLiteral("d")),
                                    holderStands(db, QStringLiteral("p")),
                                    departmentInForce(db, QStringLiteral("d"))),
                           {post, dept});
    if (r.empty())
        return std::nullopt;
    PostStanding s{r[0].value(0).toString(), r[0].value(1).toString(), {}, {}, {}};
    // A null holder becomes an empty holderId here. If the dates fail, the department's end is
    // looked at before the post's own, so with both ended just deptEnded is set.
    if (r[0].value(2).toInt() == 1)
        s.holderId = r[0].value(4).toString().trimmed();
    else if (r[0].value(5).toInt() != 1)
        s.deptEnded = dates::dateFromDb(r[0].value(6));
    else if (const QDate ended = dates::dateFromDb(r[0].value(3)); ended.isValid() && ended <= serverDate(db))
        s.ended = ended;
    // A post that has not started yet has nobody answering it today.
    return s;
}

QString deptAndPostNames(const db::Db &db, const QString &dept, const QString &post) {
    const QVariant deptName = db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {dept});
    const QVariant postName = db.scalar(QStringLiteral("SELECT 岗位名称 FROM 岗位信息new WHERE 岗位代号 = ?"), {post});
    return (deptName.isNull() ? dept : deptName.toString()) + QLatin1Char(' ') +
           (postName.isNull() ? post : postName.toString());
}

QStringList postsHeldBy(const db::Db &db, const QString &userId) {
    QStringList out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new h WHERE 工号 = ? AND %1 "
                                                      "ORDER BY 岗位代号")
                                           .arg(holderStands(db, QStringLiteral("h"))),
                                       {userId}))
        out << r.value(0).toString();
    return out;
}

namespace {

// The refusal of a user the archive does not have, or who has left.
std::optional<QString> employeeRefusal(const db::Db &db, const QString &userId) {
    const std::optional<ArchivedEmployee> employee = archivedEmployee(db, userId);
    if (!employee)
        return QStringLiteral("员工“%1”不存在，不能办理。请以您本人的工号登录，或请系统管理员核对员工档案").arg(userId);
    if (employee->left)
        return QStringLiteral("员工“%1”（%2）已离职，不能办理。如有误，请系统管理员核对员工档案")
            .arg(employee->name, userId);
    return std::nullopt;
}

}  // namespace

QString whatToDoAtAPost() { return QStringLiteral("请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"); }

bool standsAt(const db::Db &db, const QString &userId, const QString &post, const QString &dept) {
    return !standingRefusal(db, userId, post, dept);
}

// The checks run from the general to the personal: employee, post and its department, department
// dates, post dates, holder, assignment. The first that fails gives the text, so a new check must
// be placed where its reason should win over those after it.
std::optional<QString> standingRefusal(const db::Db &db, const QString &userId, const QString &post,
                                       const QString &dept) {
    if (const auto refusal = employeeRefusal(db, userId))
        return refusal;
    const db::Dialect &d = db.dialect();
    // One row brings what the later checks need. Column 5 counts the user's assignments in force,
    // column 6 is the earliest start among his unended ones that begin after today. Both
    // subqueries come before the WHERE, so the user is bound twice and the post last.
    const auto p = db.rows(QStringLiteral("SELECT p.职能部门代号, p.工号, CASE WHEN %1 THEN 1 ELSE 0 END, p.终止日期, p.起始日期, "
                                          "(SELECT COUNT(*) FROM 岗位员工new a WHERE a.员工代号 = ? "
                                          "AND a.岗位代号 = p.岗位代号 AND %2), "
                                          "(SELECT MIN(a.入岗日期) FROM 岗位员工new a WHERE a.员工代号 = ? "
                                          "AND a.岗位代号 = p.岗位代号 AND a.离岗日期 IS NULL AND %3 > %4), "
                                          "CASE WHEN %5 THEN 1 ELSE 0 END, d.职能部门名称, d.终止日期 "
                                          "FROM 岗位信息new p JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                          "WHERE p.岗位代号 = ?")
                               .arg(postDatesInForce(db, QStringLiteral("p")), assignmentInForce(db, QStringLiteral("a")),
                                    d.dateOf(QStringLiteral("a.入岗日期")), d.today(),
                                    departmentInForce(db, QStringLiteral("d"))),
                           {userId, userId, post});
    // Without a department the post's own is named; with one, the department asked for, even if
    // the post stands elsewhere.
    const QString names = deptAndPostNames(db, dept.isEmpty() && !p.empty() ? p[0].value(0).toString() : dept, post);
    if (p.empty() || (!dept.isEmpty() && p[0].value(0).toString() != dept))
        return QStringLiteral("岗位“%1”已不存在或不在该部门，不能以该岗位办理。%2").arg(names, whatToDoAtAPost());
    const auto day = [](const QVariant &v) { return dates::dateFromDb(v).toString(QStringLiteral("yyyy-MM-dd")); };
    if (p[0].value(7).toInt() != 1)
        return QStringLiteral("部门“%1”已于 %2 终止，不能以岗位“%3”办理。%4")
            .arg(p[0].value(8).toString(), day(p[0].value(9)), names, whatToDoAtAPost());
    if (p[0].value(2).toInt() != 1) {
        // The dates have failed, so it is either too early or too late; a start after today
        // settles it, and otherwise the end date is what failed.
        const QDate starts = dates::dateFromDb(p[0].value(4));
        if (starts.isValid() && starts > serverDate(db))
            return QStringLiteral("岗位“%1”自 %2 起才设立，不能以该岗位办理。%3").arg(names, day(p[0].value(4)), whatToDoAtAPost());
        return QStringLiteral("岗位“%1”已于 %2 终止，不能以该岗位办理。%3").arg(names, day(p[0].value(3)), whatToDoAtAPost());
    }
    // Both sides are trimmed, so padding blanks in a stored number do not make the holder look
    // like someone else.
    if (p[0].value(1).toString().trimmed() != userId.trimmed())
        return QStringLiteral("您现在已不担任岗位“%1”，不能以该岗位办理。%2").arg(names, whatToDoAtAPost());
    // A later start is told apart from no assignment: with none in force today and one starting on
    // 2026-03-01, the user reads that day.
    if (p[0].value(5).toInt() == 0) {
        if (!p[0].value(6).isNull())
            return QStringLiteral("您自 %2 起才到岗位“%1”任职，不能以该岗位办理。%3").arg(names, day(p[0].value(6)), whatToDoAtAPost());
        return QStringLiteral("您现在不在岗位“%1”任职，不能以该岗位办理。%2").arg(names, whatToDoAtAPost());
    }
    return std::nullopt;
}

std::optional<HeldStanding> holdStanding(const db::Db &db, const StandingKey &key) {
    // Row locks last until the transaction ends, so outside one they would be gone before the
    // caller's write.
    if (db.transactionDepth() == 0)
        throw db::DbError(-1, QStringLiteral("核对任职须在事务中进行"));
    // Every condition stands on a row the statement reads and holds, none in
    // a subquery: a row that another transaction changed meanwhile is then
    // checked again as it was committed.
    QString sql = QStringLiteral("SELECT y.姓名, p.职能部门代号, p.岗位代号 FROM 岗位信息new p "
                                 "JOIN 员工档案 y ON y.工号 = p.工号 AND y.离职日期 IS NULL "
                                 "JOIN 岗位员工new a ON a.员工代号 = p.工号 AND a.岗位代号 = p.岗位代号 AND %1 "
                                 "JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 AND %2 ")
                      .arg(assignmentInForce(db, QStringLiteral("a")), departmentInForce(db, QStringLiteral("d")));
    QVariantList values;
    // This join's mark precedes those in the WHERE, so the control has to be the first value; the
    // further values follow in the order in which their conditions are appended.
    if (!key.control.isEmpty()) {
        sql += QStringLiteral("JOIN 岗位权限设置 g ON g.岗位代号 = p.岗位代号 AND g.授权 = 1 "
                              "JOIN GroupPrivilege r ON r.GroupID = g.组代号 AND r.Popedom <> 0 AND r.FormName = ? ");
        values << key.control;
    }
    sql += QStringLiteral("WHERE p.工号 = ? AND ") + postDatesInForce(db, QStringLiteral("p"));
    values << key.employeeId;
    if (!key.post.isEmpty()) {
        sql += QStringLiteral(" AND p.岗位代号 = ?");
        values << key.post;
    }
    if (!key.dept.isEmpty()) {
        sql += QStringLiteral(" AND p.职能部门代号 = ?");
        values << key.dept;
    }
    // Several posts, or several groups enabling the control, can match; the lowest post code is
    // taken and one row is enough.
    const auto rows =
        db.rows(sql + QStringLiteral(" ORDER BY p.岗位代号 LIMIT 1") + db::lockClause(db, db::Lock::Share), values);
    if (rows.empty())
        return std::nullopt;
    return HeldStanding{rows.front().value(0).toString(), rows.front().value(1).toString(),
                        rows.front().value(2).toString()};
}

std::optional<QString> departmentStandingRefusal(const db::Db &db, const QString &userId, const QString &dept) {
    if (const auto refusal = employeeRefusal(db, userId))
        return refusal;
    const QVariant held = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new h WHERE h.工号 = ? "
                                                   "AND h.职能部门代号 = ? AND %1")
                                        .arg(holderStands(db, QStringLiteral("h"))),
                                    {userId, dept});
    if (held.toInt() == 0) {
        const QString name =
            db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {dept}).toString();
        return QStringLiteral("您现在在部门“%1”没有在任的岗位，不能以该部门办理。%2").arg(name.isEmpty() ? dept : name, whatToDoAtAPost());
    }
    return std::nullopt;
}

QString employeeName(const db::Db &db, const QString &userId) {
    return db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {userId}).toString();
}

std::optional<ArchivedEmployee> archivedEmployee(const db::Db &db, const QString &employeeId) {
    const auto rows = db.rows(QStringLiteral("SELECT 姓名, 离职日期 FROM 员工档案 WHERE 工号 = ?"), {employeeId});
    if (rows.empty())
        return std::nullopt;
    return ArchivedEmployee{rows.front().value(0).toString(), !rows.front().value(1).isNull()};
}

QString UnansweredPost::text() const {
    switch (why) {
    case Why::Missing: return QStringLiteral("（部门 %1 岗位 %2）的岗位已不存在或不在该部门").arg(dept, post);
    case Why::DepartmentEnded:
        return QStringLiteral("（%1）的部门已于 %2 终止").arg(deptName, ended.toString(QStringLiteral("yyyy-MM-dd")));
    case Why::Ended:
        return QStringLiteral("（%1 %2）的岗位已于 %3 终止").arg(deptName, postName, ended.toString(QStringLiteral("yyyy-MM-dd")));
    case Why::Vacant: return QStringLiteral("（%1 %2）现在没有在岗人员").arg(deptName, postName);
    }
    return {};
}

std::optional<UnansweredPost> unansweredPost(const db::Db &db, const QString &dept, const QString &post) {
    // An empty department means the one the post stands in now. If the post does not exist, this
    // stays empty, postStanding finds nothing and the answer is Missing.
    QString inDept = dept;
    if (inDept.isEmpty())
        inDept = db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    const std::optional<PostStanding> p = postStanding(db, inDept, post);
    if (!p)
        return UnansweredPost{UnansweredPost::Why::Missing, dept, post, dept, post, {}};
    if (p->deptEnded.isValid())
        return UnansweredPost{UnansweredPost::Why::DepartmentEnded, inDept, post, p->deptName, p->postName, p->deptEnded};
    if (p->ended.isValid())
        return UnansweredPost{UnansweredPost::Why::Ended, inDept, post, p->deptName, p->postName, p->ended};
    // A post that has not started also arrives here with an empty holder and no end, so it is
    // reported as Vacant.
    if (p->holderId.isEmpty())
        return UnansweredPost{UnansweredPost::Why::Vacant, inDept, post, p->deptName, p->postName, {}};
    return std::nullopt;
}

}  // namespace core
