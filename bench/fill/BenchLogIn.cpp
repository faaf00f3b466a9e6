/*
 * Logs an employee in at a post through the program's own account check and log-in, after adding
 * the rows these need. Each row is looked for first, so repeated calls with the same arguments add
 * nothing more.
 */
#include "fill/BenchLogIn.h"

#include "core/LoginData.h"
#include "platform/db/DbError.h"
#include "platform/security/Password.h"

namespace bench::institution {

namespace {

const QString kPassword = QStringLiteral("bench");
const QString kGroup = QStringLiteral("BENCH");

// The SQL must be a COUNT: zero means the row has to be added.
bool missing(const db::Db &db, const char *sql, const QVariantList &values) {
    return db.scalar(QString::fromUtf8(sql), values).toInt() == 0;
}

// What the log-in joins and checks, added where the fill left it out.
void prepare(const db::Db &db, const QString &employee, const QString &post, const QStringList &controls) {
    // One transaction, so a failure part way leaves none of the additions behind.
    db::Transaction tx(db);
    if (missing(db, "SELECT COUNT(*) FROM 职能部门类别 WHERE 部门类别代号 = 'BD'", {}))
        db.exec(QStringLiteral("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (9901, 'BD', '部门')"));
    if (missing(db, "SELECT COUNT(*) FROM 岗位类别 WHERE 岗位类别编号 = 'BP'", {}))
        db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('BP', '岗位')"));
    // These two updates reach every department and post without a category, not just the one
    // logging in; later calls find none left to change.
    db.exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = 'BD' WHERE 职能部门类别代号 IS NULL"));
    db.exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = 'BP' WHERE 岗位类别代号 IS NULL"));
    // A password already set is kept, so an employee who has a different one fails the account
    // check later.
    if (missing(db, "SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ? AND 帐号密码 IS NOT NULL", {employee}))
        db.exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = ?"), {security::hashPassword(kPassword), employee});
    // Only a posting without an end date counts; someone who has left the post gets a new row.
    if (missing(db, "SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ? AND 离岗日期 IS NULL", {employee, post}))
        db.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
                {employee, post, QDate(2010, 1, 1)});
    // All callers share one group, so its controls add up: after one call with control A and
    // another with B, the group lists both for either post.
    for (const QString &control : controls)
        if (missing(db, "SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = ? AND FormName = ?", {kGroup, control}))
            db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"), {kGroup, control});
    if (missing(db, "SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = ? AND 岗位代号 = ?", {kGroup, post}))
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {kGroup, post});
    tx.commit();
}

}  // namespace

core::ActingUser logInAt(const db::Db &db, const QString &employee, const QString &post, const QStringList &controls) {
    prepare(db, employee, post, controls);
    const QString dept =
        db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    const auto account = core::login::checkAccount(db, employee, kPassword);
    // The department comes from the post's own row. Without an account the second step is skipped,
    // and both failures end in the same error below.
    const auto user = account ? core::logInAt(db, *account, dept, post) : std::nullopt;
    if (!user)
        throw db::DbError(-1, QStringLiteral("bench: %1 cannot log in at %2").arg(employee, post));
    return *user;
}

}  // namespace bench::institution
