#pragma once
#include "platform/db/Db.h"

#include <QTextStream>

// The demonstration data of a small institution, loaded by `tessaly-admin demo`.
namespace admin::demo {

// The password of every demo employee.
inline const QString kDemoPassword = QStringLiteral("123456");

// Fills an empty database in one transaction and says what it added.
void fill(const db::Db &db, QTextStream &out);

// Each area adds its own rows; they run in this order.
void fillOrganisation(const db::Db &db, QTextStream &out);

}  // namespace admin::demo
