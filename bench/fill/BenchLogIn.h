#pragma once
// A benchmark acts as a user of the windows does: logged in at a post with
// his password, the post granted the windows whose acts it times.
#include "core/ActingUser.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

namespace bench::institution {

// The employee logged in at his post. What the log-in reads that the fill
// leaves out is added the first time: categories of the departments and
// posts, the employee's password, his assignment to the post, and a grant
// of `controls` (menu items, as the privilege tables name them) to it.
core::ActingUser logInAt(const db::Db &db, const QString &employee, const QString &post, const QStringList &controls);

}  // namespace bench::institution
