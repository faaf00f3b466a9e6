#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The tables of the schema as this build declares them (db/schema, compiled
// in): each table's columns in their order, the most characters each text
// column holds and the kind of value a column takes. An upgraded database
// equals a new one, so the program knows its tables without asking the
// database's catalogue: a record's image compares every column its table
// has, and a value is checked against its column's length and kind, from
// this, whichever areas a program links.
namespace db {

// The kind of value a column takes, declared beside the column in the
// schema by a comment at the end of its line:
//     合同名称 VARCHAR(200), -- kind: required
//     开始时间 {DATETIME}, -- kind: required date, box 立项日期
//     预算类型 VARCHAR(20), -- kind: one of 主表|附表, box 预算类别
// The words, separated by commas:
//   required        never NULL, never empty or blank text, where written;
//                   and an INSERT of the program names it
//   written later   (with required) an INSERT may leave it out: the row's
//                   record gets it later (a check recorded on a milestone)
//   code            a code as door::newCode takes it (no blanks, quotes or
//                   symbols, none around it); "code or empty" takes "" too
//   one of a|b|c    exactly one of the values; empty stands for none
//   amount          what an amount box takes (two decimals, within range);
//                   "amount not zero" refuses 0 as well
//   date            a date or date-time of the years 1000 to 9999
//   box <caption>   the box the column is typed into, which a refusal names
// "required" may also lead another word ("required date"). NULL passes
// every kind but "required".
struct ColumnKind {
    enum class Shape { Any, Code, OneOf, Amount, Date };
    Shape shape = Shape::Any;
    bool required = false;
    bool writtenLater = false;  // required where written, but not when the row is made
    bool mayBeEmpty = false;  // a code that may be empty
    bool notZero = false;     // an amount that may not be zero
    QStringList allowed;      // the values of a closed list
    QString box;              // the caption of the column's box; empty: the column's name
};

// How a table's rows stand under a record, as its "-- rows under:" line
// says, one entry for each way (a table may stand under a record by two
// columns, and under several records):
//     -- rows under: 合同信息 by 合同ID = ID, 合同信息 by 合同编号
//     -- rows under: 预算体系明细表 by 体系明细ID = ID, 预算体系索引 via 预算体系明细表
// "by c = p": the row's column c holds the parent's column p ("by c": the
// parent's column of the same name); "via t": under the parent through the
// rows of t it stands under.
struct RowsUnderLink {
    QString parent;
    QString column;        // of the row; empty for an entry "via" another table
    QString parentColumn;  // of the parent
    QString via;
};

struct TableModel {
    QString name;
    QStringList columns;         // in their order, as declared
    QHash<QString, int> lengths;  // lower-case column to its VARCHAR/CHAR length (0: unbounded)
    // Why the table holds no record that a window reads and writes back (a
    // counter, a log, a total kept from other rows), as its definition says
    // in a comment line "-- not a record: <reason>" above it; empty for a
    // table of records. A write may change its rows without holding them.
    QString notARecord;
    // The tables of the records its rows stand under, as its "-- rows
    // under:" line above it names them (each once): rows a write adds,
    // changes or deletes only under a record it held.
    QStringList rowsUnder;
    // The same line's entries, each with how the row names its record (see
    // RowsUnderLink); a record's delete holds the rows they put under it.
    QList<RowsUnderLink> links;
    // Of `links`, those that name the record by a column of the row (not
    // "via" another table), with the columns as declared: a row a write
    // adds names a record the write held, or one it added itself.
    struct Under {
        QString parent, column, parentColumn;
    };
    std::vector<Under> under;
    // The columns the rows of other tables name this table's records by
    // (their "rows under" lines): what a hold of a row of it, and the
    // database's report of a row added to it, read besides its identity.
    QStringList namedBy;
    // What the database reports of a row added to the table besides its
    // identity: the columns its rows name their records by (of `under`),
    // then those of `namedBy`, each once, in the table's letter case.
    QStringList addedRowColumns;
    // The column that tells one row from every other: the identity column
    // ({ID}), else the single-column primary key; empty when the table has
    // neither. A database that reports the rows a statement changed by
    // their values (PostgreSQL) reports them by this column.
    QString identity;
    // The declared kinds of value, by lower-case column; only the columns
    // that declare one.
    QHash<QString, ColumnKind> kinds;
    bool hasColumn(const QString &column) const { return lengths.contains(column.toLower()); }
    // The column's declared kind, or null.
    const ColumnKind *kindOf(const QString &column) const;
    // The column's name as declared, in its own letter case (the name given
    // when the table has no such column).
    QString columnNamed(const QString &column) const;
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
    // "table.column" of every column that declares a kind, sorted.
    QStringList columnsWithKinds() const;
    // Declarations of kinds that could not be read ("table.column: text"),
    // which a test of the schema requires to be none.
    QStringList kindProblems() const { return kindProblems_; }
    // "rows under" lines that name no column, or a table or column the
    // schema lacks ("table: text"), which a test of the schema requires to
    // be none.
    QStringList underProblems() const { return unreadUnder_ + linkProblems_; }

private:
    // Fills namedBy and addedRowColumns from every table's `under`.
    void linkRecords();

    QHash<QString, TableModel> tables_;  // by lower-case name
    QStringList kindProblems_;
    QStringList unreadUnder_;
    QStringList linkProblems_;
};

// Reads the text after "kind:" of a column's line; nothing when a word is
// none of the declaration's words.
std::optional<ColumnKind> parseColumnKind(const QString &declaration);

// The length VARCHAR(n), CHAR(n), CHARACTER VARYING(n) declares; 0 for any
// other type.
int declaredTextLength(const QString &type);

}  // namespace db
