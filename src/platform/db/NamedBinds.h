#pragma once
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace db {

// Values bound by name: `:month_start` in the statement text takes the value
// given for "month_start". A name may appear several times; each place gets
// the same value. Order of the pairs does not matter.
using NamedValues = std::vector<std::pair<QString, QVariant>>;

// A statement with its named placeholders turned into `?` and the values in
// the order the placeholders stand. Names are ASCII letters, digits and '_'
// after a ':'; quoted texts, quoted names and PostgreSQL's `::` casts are
// left alone, comments are dropped. Throws DbError when the text names a
// value that is not given, or a value is given that the text never names (a
// typo either way would otherwise bind the wrong thing or nothing).
struct PositionalStatement {
    QString sql;
    QVariantList values;
};
PositionalStatement toPositional(const QString &sql, const NamedValues &values);

}  // namespace db
