#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// The tables of the schema as this build declares them (db/schema, compiled
// in): each table's columns in their order and the most characters each
// text column holds. An upgraded database equals a new one, so the program
// knows its tables without asking the database's catalogue: a record's image
// compares every column its table has, and a text's length is checked
// against its column, from this.
namespace db {

struct TableModel {
    QString name;
    QStringList columns;         // in their order, as declared
    QHash<QString, int> lengths;  // lower-case column to its VARCHAR/CHAR length (0: unbounded)
    // Why the table holds no record that a window reads and writes back (a
    // counter, a log, a total kept from other rows), as its definition says
    // in a comment line "-- not a record: <reason>" above it; empty for a
    // table of records. A write may change its rows without holding them.
    QString notARecord;
    // The tables of the records its rows stand under, where no kind of the
    // program's code says so ("-- rows under: 合同信息, 报销单表" above it):
    // rows a write adds, changes or deletes only under a record it held.
    QStringList rowsUnder;
    // The column that tells one row from every other: the identity column
    // ({ID}), else the single-column primary key; empty when the table has
    // neither. A database that reports the rows a statement changed by
    // their values (PostgreSQL) reports them by this column.
    QString identity;
    bool hasColumn(const QString &column) const { return lengths.contains(column.toLower()); }
};

class SchemaModel {
public:
    // The schema compiled into the program (the ":/schema" resource folder);
    // empty where a program was built without it.
    static const SchemaModel &compiled();
    // The tables the CREATE TABLE statements of the "*.sql" files of a
    // folder declare (a table declared by files of both databases is one).
    static SchemaModel fromFolder(const QString &folder);
    // Of DDL text.
    void addDefinitions(const QString &ddl);

    // The table by its name in any letter case; null when not declared.
    const TableModel *table(const QString &name) const;
    bool isEmpty() const { return tables_.isEmpty(); }
    QStringList tableNames() const;

private:
    QHash<QString, TableModel> tables_;  // by lower-case name
};

// The length VARCHAR(n), CHAR(n), CHARACTER VARYING(n) declares; 0 for any
// other type.
int declaredTextLength(const QString &type);

}  // namespace db
