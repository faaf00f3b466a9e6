#include "core/PostHolders.h"

#include "platform/util/Dates.h"

namespace core {

QString postInForce(const db::Db &db, const QString &post) {
    const db::Dialect &d = db.dialect();
    return QStringLiteral("(%1.终止日期 IS NULL OR %2 > %3)")
        .arg(post, d.dateOf(post + QStringLiteral(".终止日期")), d.today());
}

QString heldByUser(const db::Db &db, const QString &postColumn, const QString &deptColumn) {
    const QString inForce = postInForce(db, QStringLiteral("h"));
    if (deptColumn.isEmpty())
        return QStringLiteral("%1 IN (SELECT h.岗位代号 FROM 岗位信息new h WHERE h.工号 = ? AND %2)").arg(postColumn, inForce);
    return QStringLiteral("(%1, %2) IN (SELECT h.岗位代号, h.职能部门代号 FROM 岗位信息new h WHERE h.工号 = ? AND %3)")
        .arg(postColumn, deptColumn, inForce);
}

std::optional<PostStanding> postStanding(const db::Db &db, const QString &dept, const QString &post) {
    const auto r = db.rows(QStringLiteral("SELECT d.职能部门名称, p.岗位名称, CASE WHEN %1 THEN 1 ELSE 0 END, p.终止日期, y.工号 "
                                          "FROM 岗位信息new p LEFT JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                          "LEFT JOIN 员工档案 y ON y.工号 = p.工号 AND y.离职日期 IS NULL "
                                          "WHERE p.岗位代号 = ? AND p.职能部门代号 = ?")
                               .arg(postInForce(db, QStringLiteral("p"))),
                           {post, dept});
    if (r.empty())
        return std::nullopt;
    PostStanding s{r[0].value(0).toString(), r[0].value(1).toString(), {}, {}};
    if (r[0].value(2).toInt() == 1)
        s.holderId = r[0].value(4).toString().trimmed();
    else
        s.ended = dates::dateFromDb(r[0].value(3));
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
                                           .arg(postInForce(db, QStringLiteral("h"))),
                                       {userId}))
        out << r.value(0).toString();
    return out;
}

}  // namespace core
