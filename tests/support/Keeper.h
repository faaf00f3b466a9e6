// Who keeps the master data (subjects, categories, mappings) in a test: an
// employee at a post whose group grants the windows' menu controls, logged
// in through the log-in's own functions, as the program's windows find him
// in their session.
#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

namespace test {

struct Keeper {
    QString employee, dept, post;
    QString postName = QStringLiteral("管理岗位");
    QString deptName = {};  // the name of a department made for him
};

// Makes employee `employee` (password "123456") holding post `post` of
// department `dept` (made when there is none), his post's group granting
// `controls`, and logs him in there. Rows of an earlier keeper of that
// number, post or group are taken away first.
core::ActingUser makeKeeper(const db::Db &db, const Keeper &k, const QStringList &controls);
// The same, and starts the session with him.
core::ActingUser startKeeperSession(const db::Db &db, const Keeper &k, const QStringList &controls);

// The menu controls of the master data windows.
inline const QString kSubjectsControl = QStringLiteral("经费科目设置");
inline const QString kCategoriesControl = QStringLiteral("经费类别设置");
inline const QString kMappingControl = QStringLiteral("frm会计科目转换");
// A keeper of every master data window, made at a post of his own.
core::ActingUser masterdataKeeper(const db::Db &db);

}  // namespace test
