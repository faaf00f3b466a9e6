#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <QVariant>

namespace db {

// An amount column summed as whole ten-thousandths, so that the database adds
// integers: exact on both databases (SQLite keeps NUMERIC values as floating
// point, whose sums drift). Wrap it in SUM() and read the result back with
// moneyFromUnits. `column` is a column name of the caller's own, never input.
QString unitsOf(const QString &column);

// A sum of ten-thousandths read back: an integer, or the decimal text that
// PostgreSQL gives for a sum of BIGINT; NULL (no rows) is zero. A sum beyond
// Money's range throws MoneyRangeError (SQLite's own sum fails with its
// "integer overflow" before it comes back).
Money moneyFromUnits(const QVariant &v);

}  // namespace db
