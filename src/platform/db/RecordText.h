#pragma once
#include <QSqlRecord>
#include <QString>

namespace db {

// A column of a read row as text, named as the statement names it; a NULL
// or missing column reads as empty text.
inline QString textOf(const QSqlRecord &r, const char *column) { return r.value(QString::fromUtf8(column)).toString(); }

}  // namespace db
