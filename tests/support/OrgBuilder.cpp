/*
 * Writes the rows of departments, posts, employees, assignments and rights that the log-in and the
 * menus are tested on. The constructor makes the two categories that later inserts name as 'DC'
 * and 'PC', so department() and post() can rely on them. Methods insert straight away and in the
 * order called; a test therefore makes a department before its posts and an employee before his
 * assignment. Only assign() clears an earlier row first, and post() uses it for its holder.
 */
#include "support/OrgBuilder.h"

namespace test {

OrgBuilder::OrgBuilder(const db::Db &db) : db_(db) {
    // Counted first, so that a second builder on the same database does not insert the category
    // again.
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别 WHERE 部门类别代号 = 'DC'")).toInt() == 0)
        db_.exec(QStringLiteral("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (1, 'DC', '职能部门')"));
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位类别 WHERE 岗位类别编号 = 'PC'")).toInt() == 0)
        db_.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('PC', '岗位类别')"));
}

void OrgBuilder::department(const QString &code, const QString &name, const QString &parent, const QDate &ended) {
    db_.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 终止日期, 显示协调位置, "
                            "发票领用) VALUES (?, ?, 'DC', ?, 1, 1)"),
             {code, name, db::orNull(ended)});
    // Without a parent no link row is written, which leaves the department at the top.
    if (!parent.isEmpty())
        db_.exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
                 {code, parent, QDate(2015, 1, 1)});
}

void OrgBuilder::post(const QString &code, const QString &name, const QString &dept, const QString &holder) {
    db_.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期) "
                            "VALUES (?, ?, ?, 'PC', ?, ?)"),
             {code, name, dept, db::orNull(holder), QDate(2015, 1, 1)});
    // A holder stands at his post only by an assignment in force: he is
    // given one, which assign() below replaces.
    if (!holder.isEmpty())
        assign(holder, code, false);
}

void OrgBuilder::employee(const QString &no, const QString &name, const QString &password, const QDate &left) {
    db_.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码, 离职日期) VALUES (?, ?, ?, ?)"),
             {no, name, password, db::orNull(left)});
}

// Deletes the pair's row before inserting, so one employee and post keep a single assignment:
// post() with holder E1 writes 主要岗位 0, and a later assign(E1, post, true) leaves one row with 1.
// His assignments to other posts stay as they are, even when this one is made the main one.
void OrgBuilder::assign(const QString &employee, const QString &post, bool main, const QDate &ended) {
    db_.exec(QStringLiteral("DELETE FROM 岗位员工new WHERE 员工代号 = ? AND 岗位代号 = ?"), {employee, post});
    db_.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期, 离岗日期) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {employee, post, main ? 1 : 0, QDate(2015, 1, 1), db::orNull(ended)});
}

// A plain insert: calling it again for the same group and post does not change the earlier row, so
// a test that reuses them deletes that row first, as makeKeeper does.
void OrgBuilder::grant(const QString &group, const QString &post, bool granted) {
    db_.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, ?)"),
             {group, post, granted ? 1 : 0});
}

void OrgBuilder::privilege(const QString &group, const QString &formName, bool enabled) {
    db_.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, ?)"),
             {group, formName, enabled ? 1 : 0});
}

}  // namespace test
