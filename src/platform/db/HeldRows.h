#pragma once
#include "platform/db/GuardedWrite.h"
#include "platform/db/RecordCheck.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <source_location>
#include <vector>

struct sqlite3;

// A write changes only rows it held. A row is held when the write compared
// it with the image its window read (its kind's hold of an image, of a list
// handle or of a list image), when the write inserted it, when it goes with
// a record the write deletes (the kind's delete), or when the write locked
// it for update by its key (RowLock.h: changed by key, uncompared, for the
// deletes, in-use checks and rows kept beside a record). Every row an
// UPDATE or DELETE changes, as the database itself reports it (SQLite's
// update hook: table and rowid; PostgreSQL: the rows the statement returns),
// must be one of them; nothing is taken from the statement's text. A row a
// write adds under a record (a table whose definition says "-- rows under:
// …", or a kind's rows under its parent) is added under a record of that
// table the write held; a table that holds no record says so in its
// definition ("-- not a record: <reason>", SchemaModel.h) and its rows are
// written without a hold. The database layer checks each write statement as
// the guard of writes says (WriteGuard: the tests refuse, the program does
// what setHeldRowsGuard says).
//
// What the check is: the program's own guard, which keeps its code to the
// rows it compared or locked. It is no boundary against a program of its
// own built on these libraries, which can hold what it likes through the
// public ways: a lock for update of any table's row by its key (RowLock.h),
// a kind it declares itself for any table and the images it makes of it, an
// opener of its own by the name of a befriended one (which breaks the
// one-definition rule), a test scope opened from a file it places under the
// project's tests folder. Against a client with the workstations'
// credentials the database role is the boundary (README).
namespace db {

struct ListHoldOutcome;

using ShapeOf = const RecordShape &(*)();

// Registers a kind by its shape's function, with its parent's for a row
// under a record (nullptr otherwise). Nothing of the shape is read here: the
// schema is read once the program runs.
bool registerKind(ShapeOf shape, ShapeOf parent);

template <class K>
constexpr ShapeOf parentShapeOf() {
    if constexpr (requires { typename K::Parent; })
        return &K::Parent::shape;
    else
        return nullptr;
}

// Made once per kind when any image or handle of it is made in the program.
template <RecordKind K>
struct KindRegistration {
    static inline const bool done = registerKind(&K::shape, parentShapeOf<K>());
};

// The kinds registered so far, with their parents (for the check that the
// schema declares every kind's parent).
struct RegisteredKind {
    QString table;
    QString parentTable;  // empty for a record of its own
};
std::vector<RegisteredKind> registeredKinds();

// What a hold selects besides the record's columns, under the name
// kHeldRowColumn: what the database reports a changed row of `table` by
// (SQLite's rowid; on PostgreSQL the table's identity column, or its whole
// row where it has none).
inline const QString kHeldRowColumn = QStringLiteral("tessaly_row");
QString heldRowSelect(const Db &db, const QString &table);
// Whether `row` (read selecting heldRowSelect) is one the open guarded write
// inserted, as the database reported it: with the check off and in
// maintenance too, which track the rows a write inserts all the same.
bool isInsertedRow(const QString &table, const QSqlRecord &row);

// What makes a row held: only the layer's own holds reach it, each with the
// rows it has just locked (read selecting heldRowSelect). No other code names
// a table and a row and has it held.
class RowHolds {
    // A row the hold compared with its image, or a row under a record its
    // delete holds: the open guarded write may now change it, and add rows
    // under it.
    static void noteHeldRow(const Db &db, const QString &table, const QSqlRecord &row);
    // A row locked by its key (RowLock.h): held with Lock::Update (changed by
    // key, not compared); with Lock::Share only rows under it may be added.
    static void noteLockedRow(const Db &db, const QString &table, const QSqlRecord &row, Lock lock);

    friend HoldOutcome holdAsRead(const Db &db, const RecordImage &asRead, Lock lock, const QString &which,
                                  const QStringList &alsoRead);
    friend ListHoldOutcome holdRowsAsRead(const Db &db, const RecordShape &shape, const QString &parentColumn,
                                          const QVariant &parentValue, const std::vector<const RecordImage *> &asRead,
                                          Lock lock, const QString &which);
    friend bool lockRow(const Db &db, const QString &table, const QString &keyColumn, const QVariant &key, Lock lock);
    friend std::vector<qint64> lockRowsInKeyOrder(const Db &db, const QString &table, const QString &keyColumn,
                                                  std::vector<qint64> keys, Lock lock);
    friend class HoldByKey;
    friend class RowsGoingWith;
};

// The changes of one statement, as the database reports them: armed by the
// database layer around each write statement of the program's code inside a
// guarded write. On PostgreSQL the statement runs with a RETURNING clause of
// the rows it changed (sqlToRun); on SQLite the connection's update hook
// tells them (watchChangedRows).
class StatementRows {
public:
    StatementRows(const Db &db, const QString &sql, const std::source_location &where);
    ~StatementRows();
    StatementRows(const StatementRows &) = delete;
    StatementRows &operator=(const StatementRows &) = delete;

    // Whether the statement's changes are checked.
    bool armed() const { return armed_; }
    // The text to run: on PostgreSQL with the rows it changes returned
    // after what the statement itself returns.
    const QString &sqlToRun() const { return sql_; }
    // The values to bind to sqlToRun(): the statement's own, then what the
    // returned rows are compared with (the target table's name).
    QVariantList paramsToRun(const QVariantList &own) const;
    // PostgreSQL: one row the statement returned, by the value of each of
    // its result's columns (name and text; null for NULL).
    void returned(const std::vector<QString> &names, const std::vector<const char *> &values);
    // Refuses (throws DbError, the transaction then commits nothing) or notes
    // a change of a row that was not held, or a row added under no record
    // the write held; notes the rows added as held.
    void check(const Db &db);

    struct Change {
        enum class Op { Insert, Update, Delete } op;
        QString table;     // lower case, as the database names it
        QString identity;  // as heldRowSelect reads it
    };

private:
    std::vector<Change> changes() const;
    QString refusalOf(const Change &change) const;

    bool armed_ = false;
    bool insertsOnly_ = false;  // the check off, or maintenance: inserts are told, nothing is refused
    bool widenedByTest_ = false;  // changed by setWriteRewriterForTests
    bool postgres_ = false;
    Change::Op verb_ = Change::Op::Update;
    QString target_;  // PostgreSQL: the table whose rows the statement returns
    QString targetAsWritten_;  // the same, as the statement names it
    QString sql_;
    std::source_location where_;
    size_t sqliteFrom_ = 0;
    sqlite3 *sqlite_ = nullptr;
    qint64 changesBefore_ = 0;
    std::vector<Change> returned_;
};

// SQLite: makes the connection report every row its statements change to
// the check above (the hook SQLite calls before each change of a row, rows
// a REPLACE deletes included), deleting rows one by one so that even a
// DELETE of a whole table reports each (an authorizer).
void watchChangedRows(sqlite3 *connection);

// For the probe of the check itself: rewrites each write statement the
// check is armed for before it runs (a statement made to change more rows
// than its write compared, say); none by default.
void setWriteRewriterForTests(std::function<QString(const QString &)> rewrite);

// What the check does, apart from the guard of writes (a run that lists the
// writes of unheld rows while it still refuses unguarded writes). It
// refuses unless the program or test turns it off or to noting itself.
void setHeldRowsGuard(WriteGuard guard);
WriteGuard heldRowsGuard();

// What this run met: "where: table (why)" for each write the check refused
// or noted, each once; and the same, forgotten after.
QStringList unheldWrites();
QStringList takeUnheldWrites();

}  // namespace db
