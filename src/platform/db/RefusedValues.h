#pragma once
#include "platform/db/SchemaModel.h"

#include <QString>
#include <QVariant>
#include <vector>

// The stored values the declared kinds of value (SchemaModel's ColumnKind)
// now refuse: rows an earlier build or another program wrote before a
// column declared its kind. The layer keeps such a value in its own row, so
// the windows still save them; this finds them for the administrator.
namespace db {

class Db;

// How a row is named to the user: by a column of its own (a code, a
// number), and a row under a record also by its record's column (read
// through the table's first "rows under" link). An empty column: none.
struct RowNaming {
    QString column;
    QString recordColumn;
};

// One stored value a kind refuses.
struct RefusedValue {
    QVariant id;      // the row's identity
    QString named;    // the row's own naming column's value
    QString record;   // its record's naming value, for a row under one
    QString column;   // as the schema declares it
    QString refusal;  // in the kind's own words, naming the column's box
};

// The stored values of `table` its declared kinds refuse, by the row's
// identity and then the column's place in the table. A column's candidates
// are filtered by the database (NULL or blank where a value is required, an
// amount beyond two decimals or the range, a date outside the years, a
// value outside a closed list; every stored code, since the code's rule is
// the door's own) and only those are read, one statement per column; each
// is judged by kindRefusal as a written value is. A column required where
// it is written ("written later") holds NULL until then.
std::vector<RefusedValue> storedValuesRefused(const Db &db, const TableModel &table, const RowNaming &naming = {});

}  // namespace db
