#pragma once
#include "platform/db/DbError.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <source_location>

namespace db {

class Db;

// A text longer than the column it is written to holds. SQLite would store
// it whole and PostgreSQL refuse it in words of its own; both refuse it
// with this message, which names the box the column is typed into (or the
// column, when no window named its box).
class TextTooLongError : public DbError {
public:
    TextTooLongError(const QString &column, const QString &caption, int maxChars, int chars);
    QString column() const { return column_; }
    int maxChars() const { return maxChars_; }

private:
    QString column_;
    int maxChars_;
};

// A value its column does not take (its declared kind of value): refused
// before it reaches the database, in the words of the door that checks it
// where it is typed.
class ColumnValueRefused : public DbError {
public:
    ColumnValueRefused(const QString &column, const QString &why);
    QString column() const { return column_; }

private:
    QString column_;
};

// Runs a write and answers a text too long for its column, or a value its
// column does not take, as the write's refusal, in the same words, rather
// than as a database error: a data function says a refusal as a refusal.
// What the write began is rolled back by its own transaction guard.
template <class Write>
WriteResult refuseTooLongText(Write write) {
    try {
        return write();
    } catch (const TextTooLongError &e) {
        return WriteResult::refused(e.description());
    } catch (const ColumnValueRefused &e) {
        return WriteResult::refused(e.description());
    }
}

// The most characters a text column holds as the database declares it
// (VARCHAR(n), CHAR(n)); 0 for a column without a limit, one that does not
// exist, or a connection that is not open. The database's catalogue is read
// once per connection: on SQLite once per table, on PostgreSQL every table's
// at once, in one round trip.
int columnLength(const Db &db, const QString &table, const QString &column);

// Run before every statement: a statement that writes rows and binds a text
// longer than its column holds is refused with TextTooLongError before it
// reaches the database, and one that writes a value its column's kind (as
// the schema declares it, SchemaModel's ColumnKind) does not take, or a text
// that is not valid Unicode, with ColumnValueRefused. Every shape of a write
// is read: INSERT (OR …) and REPLACE with every tuple of a VALUES list or a
// SELECT's list (each branch of a UNION), its ON CONFLICT … DO UPDATE SET,
// UPDATE … SET, each after comments and a WITH clause (WrittenColumns.h).
// What is checked is what the column receives: a bound value, a literal,
// NULL, or each a CASE or COALESCE may give of these (a CASE's conditions
// only choose). The program's own writes (`where` is the program's code, or
// a guarded write is open; maintenance aside) are held to more: a column
// with a kind receives nothing else (no other expression, sub-query or copy
// of another column), an INSERT names its columns and leaves out none that
// requires a value, and a write whose values no reader sees (a MERGE, a WITH
// clause that itself writes) does not run. A value a kind refuses is kept
// where an UPDATE writes it back to the very rows that hold it, and nowhere
// else; no column that requires a value is given none.
void checkWrittenValues(const Db &db, const QString &sql, const QVariantList &params, const std::source_location &where);

// The caption of the box a column is typed into, for the refusal to name
// the box the user sees ("卡号" for 报销单表.银行卡号); without one the
// column's own name stands in the message.
void nameColumnBox(const QString &table, const QString &column, const QString &caption);

// The box a refusal of a value of the column names: the one its kind
// declares, else the one a window named, else the column itself.
QString columnBox(const QString &table, const QString &column);

// Forgets what was read of a connection's catalogue (it is opened anew or
// closed, or runs a definition of the schema).
void forgetColumnLengths(const QString &connectionName);

}  // namespace db
