#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

// The generic look-ups of the plan area's data access classes (the budget
// system's and the department plans'): a value by another of its row, the
// values of a column for a combo box, and the neighbour of a row by ID. The
// tables and columns they may name are one fixed list (organisation, finance
// subjects, budget systems with their rows, formula copies and approval
// steps, the edit lists); a table or column outside it is refused as a
// DbError before any statement runs, so neither a caller nor a typed text
// ever reaches another table or a column such as a password.
namespace plan {

// Throws DbError unless every column is listed for the table.
void requireLookUp(const QString &table, const QStringList &columns);

// `returnField` of the row of `table` whose `field` equals `value`, as text
// (the smallest where several rows match); "" when none does.
QString lookUpValue(const db::Db &db, const QString &table, const QString &field, const QString &value,
                    const QString &returnField);

// The values of `field` of every row of `table` (or of the rows whose
// Index_Text is `indexText`) ordered by `orderBy` (its own column, or the
// field itself when empty), for filling a combo box.
QStringList listValues(const db::Db &db, const QString &table, const QString &field, const QString &orderBy,
                       const QString &indexText = {});

}  // namespace plan
