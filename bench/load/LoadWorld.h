#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QString>
#include <QStringList>
#include <random>
#include <vector>

// The database a load run works on: the demonstration institution, plus one
// employee with a post of his own for every workstation, so that each
// workstation logs in as a different user and approves the steps of its own
// post.
namespace load {

// Who a workstation is logged in as.
struct Workstation {
    int index = 0;       // 1 … N
    QString userId;      // 工号
    QString userName;    // 姓名
    QString deptCode;    // 部门代号
    QString postCode;    // 岗位代号, held by this user alone
    QString planItem;    // the finance subject of the user's own annual plan row
};

inline const QString kLoadDepartment = QStringLiteral("090");
inline const QString kPlanCategory = QStringLiteral("01");

Workstation workstation(int index);

// The forms of the run, as a condition on 报销单表: those the workstations'
// users made (the demonstration's own forms wait for demo users).
inline const QString kRunForms = QStringLiteral("报销单表.报销人 LIKE 'L%'");

// A fresh, empty database: a file in `folder` for SQLite, a new database on
// the server for PostgreSQL (named with hex digits only). Its settings.
db::ConnectionSettings createDatabase(const db::ConnectionSettings &server, const QString &folder);
void dropDatabase(const db::ConnectionSettings &settings);

// Applies the schema and fills the demonstration data and the workstations'
// users, posts and plan subjects, in one transaction.
void prepareWorld(const db::Db &db, int workstations);

// Puts `count` forms under review the way submission leaves them: header and
// lines, a frozen route of one to three steps over the workstations' posts
// and the first step pending. For runs where forms are not yet created and
// submitted by the workstations themselves.
inline const QString kSeededSummary = QStringLiteral("负载预置");
void seedFormsUnderReview(const db::Db &db, int workstations, int count, std::mt19937 &rng);

}  // namespace load
