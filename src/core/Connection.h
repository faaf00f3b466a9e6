#pragma once
#include <QDate>
#include <QString>

namespace db { class Db; }

namespace core {

// Opens the shared connection from the settings. On failure it has shown its
// two messages ("错误信息：…" titled "信息文本", then "数据库连接失败!" titled
// "连接提示") and returns false.
bool ConnectDatabase();
// Opens the shared connection with these values; on failure shows
// "错误信息：" + the reason (with what to do, where there is advice:
// DatabaseAdvice.h) and returns false.
bool OpenConnection(const QString &uid, const QString &pwd, const QString &dbName, const QString &server);

// The database server's current date. When it cannot be read the numbered
// error message is shown and a null QDate comes back: callers stop there.
QDate GetServerDate();
// The same date read on `db` without a message: a DbError when it cannot be
// read, so that data code never stamps a made-up date.
QDate serverDate(const db::Db &db);

// Read with the connection settings at every ConnectDatabase.
QString DbEdition();
QString OrganisationName();

}  // namespace core
