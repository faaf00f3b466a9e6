#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// What a statement writes to which column, read from its text once: the
// database layer checks each value a write gives a column against the
// column's length and kind (TextLengths.h).
namespace db {

// One value a column may receive from a row of a write.
struct Outcome {
    enum class Kind {
        Bound,    // the statement's value at `param`
        Literal,  // `literal`, as written (a NULL is an invalid QVariant)
        // The row's own stored value (`SET a = a`, `COALESCE(?, a)`), or,
        // in an upsert's DO UPDATE, the value its INSERT gives this very
        // column (`a = excluded.a`), which is checked there.
        Kept,
    };
    Kind kind = Kind::Literal;
    int param = -1;
    QVariant literal;
};

// What one row of a write gives one column.
struct WrittenValue {
    QString column;
    // The bound values that may reach the column: a text among them counts
    // against the column's length.
    std::vector<int> params;
    // Whether the expression shows what the column receives: a bound value,
    // a literal (a quoted text, a number), NULL, the row's own value, or a
    // choice among them (each THEN and ELSE of a CASE; a COALESCE). Any other
    // expression, a sub-query or a copy of another column is not judged: what
    // it gives is known only once it ran.
    bool judged = false;
    std::vector<Outcome> outcomes;  // what a judged expression may give
    bool firstNotNull = false;      // COALESCE: the first outcome that is not NULL is the one given
};

struct WrittenColumns {
    QString table;  // empty: the statement writes no rows, or none this reader sees
    // A write whose values this reader does not see: a MERGE, or a WITH
    // clause that itself inserts, updates or deletes.
    bool unread = false;
    std::vector<WrittenValue> values;
    // An INSERT (or REPLACE): whether it names its columns, and which (each
    // of its rows gives each; none for DEFAULT VALUES). One that does not
    // name them is read as writing the table's columns as the schema
    // declares them.
    bool inserts = false;
    bool namesColumns = true;
    QStringList insertedColumns;
    // A plain UPDATE (no WITH, no FROM): "<table> [alias] [WHERE …]" as it
    // names the rows it rewrites, for "SELECT … FROM " + it, binding the
    // statement's values at `rewrittenParams`, in order. Empty for every
    // other statement.
    QString rewritten;
    std::vector<int> rewrittenParams;
};

// The values of an INSERT (OR …) or REPLACE, of every tuple of its VALUES
// list or its SELECT list (each branch of a UNION), and of its ON CONFLICT …
// DO UPDATE SET, or of an UPDATE … SET; each statement may begin with
// comments and a WITH clause. A value bound inside a sub-query only chooses
// a row, and one in the WITH clause reaches no column by name: neither is
// an outcome, and an expression holding them is not judged.
WrittenColumns writtenColumns(const QString &sql);

}  // namespace db
