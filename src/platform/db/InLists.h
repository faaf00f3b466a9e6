#pragma once
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

// Statements over many rows named by their keys: the keys go into IN (…)
// lists of bound values, a few hundred to a statement.
namespace db {

// Values in one IN (…) list: far below what either database takes as bound
// values in one statement.
inline constexpr qsizetype kValuesPerList = 500;

// "?, ?, …" for `n` values.
QString marks(qsizetype n);

// Calls `run` for the values a few hundred at a time, in their order, with
// "?, ?, …" for them and that part of the values.
void inLists(const QVariantList &values, const std::function<void(const QString &marks, const QVariantList &part)> &run);

QVariantList valuesOf(const std::vector<qint64> &ids);

}  // namespace db
