/*
 * Reads the posts of departments, their holders and the stored rows that refer to them. The SQL is
 * put together from fixed fragments and the caller's table and column names, while department,
 * post and owner codes are passed as bound values. postRowShape() and postRowRecords() belong
 * together: one names the columns to compare, the other selects them along with the present state
 * of the department and post.
 */
#include "funds/DepartmentPosts.h"

#include "core/PostHolders.h"

#include <QDate>
#include <QSqlQuery>

namespace funds {

// DISTINCT is needed because a person holding two posts of the department would otherwise be
// listed twice. Vacant posts drop out through the inner join; posts no longer in force are not
// filtered out.
std::vector<Employee> departmentEmployees(const db::Db &db, const QString &departmentCode) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT e.工号, e.姓名 FROM 岗位信息new p "
                                         "INNER JOIN 员工档案 e ON p.工号 = e.工号 "
                                         "WHERE p.职能部门代号 = ? ORDER BY e.姓名, e.工号"),
                          {departmentCode});
    std::vector<Employee> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::vector<DepartmentPost> loadDepartmentPosts(const db::Db &db, const QString &departmentCode,
                                                PostsOffered which, PostOrder order, PostHolders holders) {
    // With the default arguments this becomes a LEFT JOIN limited to posts in force and ordered by
    // code alone. Null holder columns from the LEFT JOIN turn into empty strings.
    QSqlQuery q = db.exec(QStringLiteral("SELECT p.岗位代号, p.岗位名称, e.工号, e.姓名 FROM 岗位信息new p "
                                         "%1 JOIN 员工档案 e ON e.工号 = p.工号 WHERE p.职能部门代号 = ?%2 "
                                         "ORDER BY %3p.岗位代号")
                              .arg(holders == PostHolders::All ? QStringLiteral("LEFT") : QStringLiteral("INNER"),
                                   which == PostsOffered::Live
                                       ? QStringLiteral(" AND ") + core::postInForce(db, QStringLiteral("p"))
                                       : QString(),
                                   order == PostOrder::LengthThenCode ? QStringLiteral("length(p.岗位代号), ")
                                                                      : QString()),
                          {departmentCode});
    std::vector<DepartmentPost> out;
    while (q.next())
        out.push_back({{q.value(0).toString(), q.value(1).toString()}, q.value(2).toString(), q.value(3).toString()});
    return out;
}

// Does not ask whether the post is in force, so an ended post still belongs to its department.
bool postBelongsToDepartment(const db::Db &db, const QString &postCode, const QString &departmentCode) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ? AND 职能部门代号 = ?"),
                     {postCode, departmentCode})
               .toInt() > 0;
}

QString postNotOfDepartmentText(const QString &postCode, const QString &departmentCode) {
    return QStringLiteral("岗位 %1 不属于部门 %2，请重新选择").arg(postCode, departmentCode);
}

db::RecordShape postRowShape(const PostTable &t) {
    db::RecordShape shape{t.table, QStringLiteral("ID"), {t.keyColumn, QStringLiteral("部门"), QStringLiteral("岗位")}};
    // This condition must stay the same as readEnd in postRowRecords(), so that the end date is in
    // the shape exactly when it is selected.
    if (t.hasEnd && !t.liveOnly)
        shape.columns << QStringLiteral("终止日期");
    shape.columns << t.alsoCompared;
    return shape;
}

std::vector<std::pair<PostPlace, QSqlRecord>> postRowRecords(const db::Db &db, const PostTable &t, const QString &key,
                                                             const QString &order) {
    const bool readEnd = t.hasEnd && !t.liveOnly;
    // 终止日期 has to be the first of the added columns, because it is read below by its position, 10.
    QString more = readEnd ? QStringLiteral(", t.终止日期") : QString();
    for (const QString &column : t.alsoCompared)
        more += QStringLiteral(", t.") + column;
    // The LEFT JOINs keep a row whose department, post or holder is missing; inner joins would
    // drop it from the list.
    QSqlQuery q = db.exec(QStringLiteral("SELECT t.ID, t.%3, t.部门, d.职能部门名称, d.职能部门编号, t.岗位, p.岗位名称, "
                                         "p.岗位代号, e.姓名, p.职能部门代号%1 FROM %2 t "
                                         "LEFT JOIN 职能部门new d ON t.部门 = d.职能部门编号 "
                                         "LEFT JOIN 岗位信息new p ON t.岗位 = p.岗位代号 "
                                         "LEFT JOIN 员工档案 e ON p.工号 = e.工号 "
                                         "WHERE t.%3 = ?%4 ORDER BY %5")
                              .arg(more, t.table, t.keyColumn,
                                   t.liveOnly ? QStringLiteral(" AND t.终止日期 IS NULL") : QString(), order),
                          {key});
    std::vector<std::pair<PostPlace, QSqlRecord>> out;
    while (q.next()) {
        PostPlace r;
        r.departmentCode = q.value(2).toString();
        r.departmentName = q.value(3).toString();
        // The code shown comes from the stored row, while this column comes from the joined table:
        // null means that no department matched.
        r.departmentGone = q.value(4).isNull();
        r.postCode = q.value(5).toString();
        r.postName = q.value(6).toString();
        // A post moved to another department no longer serves this row.
        r.postGone = q.value(7).isNull() || q.value(9).toString() != r.departmentCode;
        r.holderName = q.value(8).toString();
        // Position 10 holds the end date only when readEnd is set; otherwise it is another column
        // or none, so readEnd is tested first.
        r.ended = readEnd && !q.value(10).isNull();
        out.push_back({r, q.record()});
    }
    return out;
}

}  // namespace funds
