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
    bool cashier = false;  // also confirms payments and returns forms
};

inline const QString kLoadDepartment = QStringLiteral("090");
inline const QString kPlanCategory = QStringLiteral("01");

Workstation workstation(int index);

// The forms of the run, as a condition on 报销单表: those the workstations'
// users made (the demonstration's own forms wait for demo users).
inline const QString kRunForms = QStringLiteral("报销单表.报销人 LIKE 'L%'");

// The user id of the administrator who sets the routes up.
inline const QString kRouteAdmin = QStringLiteral("1002");

// A fresh, empty database: a file in `folder` for SQLite, a new database on
// the server for PostgreSQL (named with hex digits only). Its settings.
db::ConnectionSettings createDatabase(const db::ConnectionSettings &server, const QString &folder);
void dropDatabase(const db::ConnectionSettings &settings);

// Applies the schema and fills the demonstration data and the workstations'
// users, posts and plan subjects, in one transaction.
void prepareWorld(const db::Db &db, int workstations);

// Routes every approval of the funds the workstations use through the
// workstations' posts, as an administrator sets them up: the first review of
// each fund category (category window), the school-funds route templates
// (route settings window: the demonstration's templates ended, two amount
// bands per category with one to three steps each), and the first review
// and steps of the started special funds, the locked research projects and
// the started quota plans. Throws when a data function refuses.
void routeToWorkstations(const db::Db &db, int workstations, std::mt19937 &rng);

}  // namespace load
