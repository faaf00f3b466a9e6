/*
 * Answers which funds a usage report may list and whether one project may be opened. Project
 * queries first ask seesAllProjects and then take either the unrestricted statement or the one
 * joined to the project's members. Both share the condition in kOpenProject, so the list and the
 * single check keep the same idea of an open project. Special and managed funds have no viewer
 * rule, only a start and an end condition.
 */
#include "funds/FundUsageData.h"

#include <QSqlQuery>

namespace funds {

namespace {

const QString kOpenProject = QStringLiteral("k.锁定 = 1 AND k.终止日期 IS NULL");
// Ends in AND, so a condition must follow it, and its placeholder comes first: the user's number
// has to lead the parameters.
const QString kFirstReviewer = QStringLiteral(
    " INNER JOIN KT课题小组成员 m ON m.课题编号 = k.课题编号"
    " WHERE m.工号 = ? AND m.报销 = 1 AND m.退出日期 IS NULL AND ");

// Columns are read by position as code, name and leader, so a select must return three in that
// order. The NULL chosen for funds without a leader becomes an empty string.
std::vector<UsageFund> fundsOf(const db::Db &db, const QString &sql, const QVariantList &params) {
    QSqlQuery q = db.exec(sql, params);
    std::vector<UsageFund> funds;
    while (q.next())
        funds.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return funds;
}

// A right with a blank post holds for the whole department. The inner brackets keep the OR from
// letting in other departments' rows.
bool seesAllProjects(const db::Db &db, const Viewer &v) {
    return !db.scalar(QStringLiteral("SELECT ID FROM 专项审核权限表 WHERE 类型 = '课题管理' AND 部门代号 = ?"
                                     " AND (岗位代号 IS NULL OR 岗位代号 = '' OR 岗位代号 = ?) LIMIT 1"),
                      {v.deptCode, v.postCode})
                .isNull();
}

// Keeps a fund listed through the month it ends in: on 17 May the limit is 1 May, so an end on 3
// May stays and one on 30 April drops out.
QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }

}  // namespace

std::vector<UsageFund> visibleProjects(const db::Db &db, const Viewer &v) {
    if (seesAllProjects(db, v))
        return fundsOf(db,
                       QStringLiteral("SELECT k.课题编号, k.课题名称, k.负责人 FROM KT课题信息 k WHERE ") + kOpenProject +
                           QStringLiteral(" ORDER BY k.课题编号"),
                       {});
    // DISTINCT keeps a project to one entry when the join finds several matching member rows for
    // the user.
    return fundsOf(db,
                   QStringLiteral("SELECT DISTINCT k.课题编号, k.课题名称, k.负责人 FROM KT课题信息 k") + kFirstReviewer +
                       kOpenProject + QStringLiteral(" ORDER BY k.课题编号"),
                   {v.userId});
}

bool mayViewProject(const db::Db &db, const Viewer &v, const QString &projectCode) {
    if (seesAllProjects(db, v))
        return !db.scalar(QStringLiteral("SELECT k.ID FROM KT课题信息 k WHERE k.课题编号 = ? AND ") + kOpenProject,
                          {projectCode})
                    .isNull();
    return !db.scalar(QStringLiteral("SELECT k.ID FROM KT课题信息 k") + kFirstReviewer + kOpenProject +
                          QStringLiteral(" AND k.课题编号 = ? LIMIT 1"),
                      {v.userId, projectCode})
                .isNull();
}

std::vector<UsageFund> startedSpecialFunds(const db::Db &db, const QDate &today) {
    return fundsOf(db,
                   QStringLiteral("SELECT 专项编号, 专项名称, NULL FROM ZX专项信息 WHERE 执行日期 IS NOT NULL"
                                  " AND (终止日期 IS NULL OR 终止日期 >= ?) ORDER BY 专项编号"),
                   {monthStart(today)});
}

std::vector<UsageFund> startedManagedFunds(const db::Db &db, const QDate &today) {
    return fundsOf(db,
                   QStringLiteral("SELECT 代管编号, 代管名称, NULL FROM DG代管经费信息 WHERE 执行 = 1"
                                  " AND (终止日期 IS NULL OR 终止日期 >= ?) ORDER BY 代管编号"),
                   {monthStart(today)});
}

}  // namespace funds
