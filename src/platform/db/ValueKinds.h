#pragma once
#include "platform/db/SchemaModel.h"

#include <QString>
#include <QVariant>
#include <optional>

// What a column's declared kind of value (SchemaModel's ColumnKind) takes:
// the database layer asks it for every value a statement writes to the
// column, in the words of the door that checks the value where it is typed.
namespace db {

// Why `value` may not be stored in a column of that kind, naming the box
// `caption`; nothing when it may.
std::optional<QString> kindRefusal(const ColumnKind &kind, const QVariant &value, const QString &caption);

// Whether the value is one of the column's type at all (a date for a date,
// an amount for an amount; any value for another kind), so that the
// database can look it up among the column's values.
bool isOfColumnsType(const ColumnKind &kind, const QVariant &value);

// A value the database stores as NULL, whatever its type: an invalid
// variant, a null text or byte array, an invalid date or date-time.
bool isNullValue(const QVariant &value);

// A value that stands for none: NULL, empty or blank text.
bool isEmptyValue(const QVariant &value);

}  // namespace db
