#pragma once
#include <QString>
#include <vector>

// What a statement writes to which column, read from its text once: the
// database layer checks each value a write gives a column against the
// column's length and kind (TextLengths.h).
namespace db {

// A value that may end up in a column: bound (the place of its `?` among
// the statement's values), or a NULL or an empty text written as it stands.
struct WrittenValue {
    int param = -1;  // -1: written as it stands
    QString column;
};

struct WrittenColumns {
    QString table;  // empty: the statement writes no rows
    std::vector<WrittenValue> values;
};

// The values of an INSERT (OR …) or REPLACE, of every tuple of its VALUES
// list or its SELECT list (each branch of a UNION), and of its ON CONFLICT …
// DO UPDATE SET, or of an UPDATE … SET; each statement may begin with
// comments and a WITH clause. A value counts when it stands alone or inside
// the expression written to the column (`COALESCE(?, a)`, `CASE … THEN ?`,
// `a || ?`); one inside a sub-query only chooses a row, and one in the WITH
// clause reaches no column by name, so neither does. An INSERT without its
// list of columns writes the table's columns as the schema declares them.
WrittenColumns writtenColumns(const QString &sql);

}  // namespace db
