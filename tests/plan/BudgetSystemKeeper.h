// Who keeps the budget systems in the plan tests: an employee of a
// department of his own whose post the menu grants 预算计划体系设置, made
// once per database and logged in through the log-in's own functions.
#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "support/LogIn.h"

#include <QDate>

namespace test {

inline const QString kBudgetKeeper = QStringLiteral("BK01");
inline const QString kBudgetKeeperPost = QStringLiteral("BK01P");
inline const QString kBudgetKeeperDept = QStringLiteral("BKD");
inline const QString kBudgetKeeperPassword = QStringLiteral("keeper");

// Makes whichever of the keeper's rows are not there (a test may have
// cleared some tables): his department under the first department category
// (one is made when there is none), his post with him as its holder, his
// assignment, and a group granting the window.
inline void makeBudgetKeeper(const db::Db &db) {
    const auto missing = [&](const char *sql, const QVariantList &params) {
        return db.scalar(QString::fromUtf8(sql), params).toInt() == 0;
    };
    QVariant category = db.scalar(QStringLiteral("SELECT 部门类别代号 FROM 职能部门类别 ORDER BY ID LIMIT 1"));
    if (category.isNull()) {
        category = QStringLiteral("BKC");
        db.exec(QStringLiteral("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (90, 'BKC', '预算管理')"));
    }
    if (missing("SELECT COUNT(*) FROM 岗位类别 WHERE 岗位类别编号 = 'BKC'", {}))
        db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('BKC', '预算管理')"));
    if (missing("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?", {kBudgetKeeperDept}))
        db.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES (?, '预算科', ?)"),
                {kBudgetKeeperDept, category});
    if (missing("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ?", {kBudgetKeeperPost}))
        db.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期) "
                               "VALUES (?, '预算员', ?, 'BKC', ?, ?)"),
                {kBudgetKeeperPost, kBudgetKeeperDept, kBudgetKeeper, QDate(2015, 1, 1)});
    if (missing("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?", {kBudgetKeeper}))
        db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES (?, '预算员', ?)"),
                {kBudgetKeeper, quickPasswordHash(kBudgetKeeperPassword)});
    if (missing("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ?", {kBudgetKeeper, kBudgetKeeperPost}))
        db.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
                {kBudgetKeeper, kBudgetKeeperPost, QDate(2015, 1, 1)});
    if (missing("SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = 'GBK' AND 岗位代号 = ?", {kBudgetKeeperPost}))
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('GBK', ?, 1)"), {kBudgetKeeperPost});
    if (missing("SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = 'GBK' AND FormName = 'Frm预算计划体系设置'", {}))
        db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('GBK', 'Frm预算计划体系设置', 1)"));
}

// The keeper logged in (made first where he is not there yet).
inline core::ActingUser budgetKeeper(const db::Db &db) {
    makeBudgetKeeper(db);
    return logIn(db, kBudgetKeeper, kBudgetKeeperPassword, kBudgetKeeperDept, kBudgetKeeperPost);
}

// The same, with the session started, for the window tests.
inline core::ActingUser startBudgetKeeperSession(const db::Db &db) {
    makeBudgetKeeper(db);
    return startSessionAs(db, kBudgetKeeper, kBudgetKeeperPassword, kBudgetKeeperDept, kBudgetKeeperPost);
}

}  // namespace test
