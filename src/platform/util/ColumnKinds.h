#pragma once
#include "platform/db/TextLengths.h"

#include <QStringList>

// The kinds of value the doors check, as kinds of columns (db::ColumnKind):
// an area declares its columns with them once, and the database layer checks
// every statement that writes those columns in the door's own words.
namespace door {

// A code stored as a key: what newCode takes, as newCode stores it (no
// blanks around it either: the door has taken them off by then).
db::ColumnKind codeColumn(const QString &caption, bool mayBeEmpty = false);

// One of `allowed` exactly; empty stands for none where `emptyIsNone`.
db::ColumnKind closedListColumn(const QStringList &allowed, const QString &caption, bool emptyIsNone = true);

}  // namespace door
