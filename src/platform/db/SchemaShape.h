#pragma once
#include "platform/db/Db.h"

#include <QStringList>
#include <map>
#include <vector>

namespace db {

// The kinds of object a schema is made of, as an upgrade reports them.
enum class SchemaObject { Table, Column, Index, Constraint, Trigger, Function };

// The structure of a database as its own catalog tells it: tables, their
// columns (type, nullability, default), indexes, unique and other
// constraints, triggers and functions, each with a definition that compares
// between two databases of one kind. An upgraded database is compared with a
// new one through it, and an upgrade tells from two of them what it changed.
class SchemaShape {
public:
    static SchemaShape read(const Db &db);
    // The tables with their columns, and the names of the indexes, in one
    // catalog read: what tells whether the columns and indexes that the
    // numbered changes make are there.
    static SchemaShape readOutline(const Db &db);

    // One line per object, "kind name: definition", in a fixed order.
    QStringList lines() const;
    // The column's type as the catalog names it, empty when the table has
    // no such column.
    QString columnType(const QString &table, const QString &column) const;
    bool hasTable(const QString &table) const;
    bool hasObject(SchemaObject kind, const QString &name) const;
    // The column that stands last in the table's rows; empty without the table.
    QString lastColumn(const QString &table) const;

    struct Entry {
        QString name;        // as the catalog spells it; "table.column" for a column
        QString definition;  // what two databases of one kind compare
        QString type;        // of a column, as the catalog names it
        QString table;       // of a column, index, constraint or trigger
        int position = 0;    // of a column: its place in its table's row, from 1
    };
    // Keyed by kind and lower-case name: both databases compare unquoted
    // names without regard to case.
    std::map<std::pair<SchemaObject, QString>, Entry> objects;
};

// One object that two shapes hold apart.
struct ShapeChange {
    enum class What { Added, Removed, Changed };
    What what;
    SchemaObject kind;
    QString name, table, before, after;
};
std::vector<ShapeChange> changesBetween(const SchemaShape &before, const SchemaShape &after);

// "表", "列", "索引" … for messages.
QString kindName(SchemaObject kind);

}  // namespace db
