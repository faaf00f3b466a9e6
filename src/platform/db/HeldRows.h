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
struct pg_conn;
struct pg_result;

// A write changes only rows it held. A row is held when the write compared
// it with the image its window read (its kind's hold of an image, of a list
// handle or of a list image), when the write inserted it, when it goes with
// a record the write deletes (the kind's delete), or when the write locked
// it for update by its key (RowLock.h: changed by key, uncompared, for the
// deletes, in-use checks and rows kept beside a record). Every row a
// statement changes, as the database itself reports it, must be one of them;
// nothing is taken from the statement's text. SQLite's hook before each
// changed row reports every one (its triggers' included). PostgreSQL reports
// the rows the statement itself changed through the rows it returns (a
// RETURNING clause on a line of its own, which no comment of the statement
// can reach), and every row changed beside them (by a trigger, a foreign
// key's action, a function that writes) through the schema's watch
// (db/schema/008_row_watch.pg.sql and the triggers RowWatch.h makes), which
// tells this program's sessions of each such row as it is changed. A row a
// write adds under a record (a table whose definition says "-- rows under:
// …") names a record the write held, or one it added itself; a table that
// holds no record says so in its definition ("-- not a record: <reason>",
// SchemaModel.h) and its rows are written without a hold. The statements of
// a guarded write run inside its own transaction, on its connection: a
// write statement outside it is refused before it runs, and a refusal
// after a statement makes that transaction commit nothing. The database
// layer checks each statement as the guard of writes says (WriteGuard: the
// tests refuse, the program does what setHeldRowsGuard says).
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
using NameOf = QString (*)();

// Registers a kind by its shape's function, with, for a row under a record,
// its parent's, the column of the row that names the parent and the
// parent's column it names (nullptr otherwise). Nothing of the shape is read
// here: the schema is read once the program runs.
bool registerKind(ShapeOf shape, ShapeOf parent, NameOf column, NameOf parentColumn);

template <class K>
QString parentColumnOf() {
    return K::parentColumn();
}
template <class K>
QString parentValueColumnOf() {
    if constexpr (requires { K::parentValueColumn(); })
        return K::parentValueColumn();
    else
        return K::Parent::shape().keyColumn;
}

template <class K>
bool registerKindOf() {
    if constexpr (requires { typename K::Parent; })
        return registerKind(&K::shape, &K::Parent::shape, &parentColumnOf<K>, &parentValueColumnOf<K>);
    else
        return registerKind(&K::shape, nullptr, nullptr, nullptr);
}

// Made once per kind when any image or handle of it is made in the program.
template <RecordKind K>
struct KindRegistration {
    static inline const bool done = registerKindOf<K>();
};

// The kinds registered so far, with their parents (for the check that the
// schema declares every kind's parent, by the columns the kind names).
struct RegisteredKind {
    QString table;
    QString parentTable;   // empty for a record of its own
    QString column;        // of the row, naming its parent
    QString parentColumn;  // of the parent, named by the row
};
std::vector<RegisteredKind> registeredKinds();

// What a hold selects besides the record's columns: under the name
// kHeldRowColumn what the database reports a changed row of `table` by
// (SQLite's rowid; on PostgreSQL the table's identity column, or its whole
// row where it has none), and the columns the rows of other tables name it
// by (TableModel::namedBy).
inline const QString kHeldRowColumn = QStringLiteral("tessaly_row");
QString heldRowSelect(const Db &db, const QString &table);
// Whether `row` (read selecting heldRowSelect) is one the guarded write
// open on `db`'s transaction inserted, as the database reported it: with the
// check off and in maintenance too, which track the rows a write inserts all
// the same.
bool isInsertedRow(const Db &db, const QString &table, const QSqlRecord &row);
// Called by the database layer when an outermost transaction begins on
// `db`: the first begun inside a guarded write (or the one it holds rows
// in, begun before it) is the write's own until it ends.
void beganTransaction(const Db &db);

// What makes a row held: only the layer's own holds reach it, each with the
// rows it has just locked (read selecting heldRowSelect) inside the write's
// transaction. No other code names a table and a row and has it held.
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
// database layer around each statement of the program's code inside a
// guarded write (on SQLite its write statements, the only ones that write;
// on PostgreSQL every statement, since a read may call a function that
// writes). A write statement with no transaction of its write open on its
// connection is refused before it runs. On PostgreSQL an INSERT, UPDATE or
// DELETE returns the rows it changed (sqlToRun); the watch tells the rest.
class StatementRows {
public:
    StatementRows(const Db &db, const QString &sql, const std::source_location &where);
    ~StatementRows();
    StatementRows(const StatementRows &) = delete;
    StatementRows &operator=(const StatementRows &) = delete;

    // Whether the statement's changes are checked.
    bool armed() const { return armed_; }
    // Whether sqlToRun() returns rows after what the statement returns.
    bool returnsChangedRows() const { return !target_.isEmpty(); }
    // The text to run (with the statement's own values): on PostgreSQL an
    // INSERT, UPDATE or DELETE with the rows it changes returned after what
    // it returns itself.
    const QString &sqlToRun() const { return sql_; }
    // PostgreSQL: the rows the statement returned (its result, whose
    // columns after its own are those sqlToRun() asks for).
    void returned(const pg_result *result);
    // Refuses (throws DbError, the transaction then commits nothing) or notes
    // a change of a row that was not held, or a row added under no record
    // the write held; notes the rows added as held.
    void check(const Db &db);

    // PostgreSQL: runs the triggers deferred to the commit of the write's
    // transaction on `db` now, before its COMMIT, and checks the rows the
    // watch tells of them as a statement's (throws DbError, the transaction
    // then commits nothing). Nothing outside a guarded write. (Each checked
    // transaction's BEGIN runs every other trigger at the end of its
    // statement: this is for what stays deferred with the schema's
    // numbering at commit by sharing its name.)
    static void checkRowsDeferredToCommit(const Db &db);

    struct Change {
        enum class Op { Insert, Update, Delete, Truncate } op;
        QString table;     // lower case, as the database names it
        QString identity;  // as heldRowSelect reads it
        // Of an added row: its values of the table's addedRowColumns
        // (kNoValue for NULL, or where the database could not tell them).
        QStringList values;
    };

private:
    // Armed for what the commit's deferred triggers change on `deferredOn`.
    explicit StatementRows(pg_conn *deferredOn);
    // Hands each change the database reported to `take`, in order.
    void forEachChange(const std::function<void(const Change &)> &take) const;
    QString refusalOf(const Db &db, const Change &change) const;
    void noteInserted(const Db &db, const Change &change) const;
    void noteChanged(const Db &db, const Change &change) const;
    // Refuses or notes (as the check says) a statement that ran (its
    // transaction then commits nothing) or was kept from running.
    void refuse(const Db &db, const QString &why, bool ran) const;

    bool armed_ = false;
    bool insertsOnly_ = false;  // the check off, or maintenance: inserts are told, nothing is refused
    bool widenedByTest_ = false;  // changed by setWriteRewriterForTests
    bool postgres_ = false;
    // PostgreSQL: a read that ran outside every transaction, inside one of
    // the layer's own that is rolled back after it.
    bool privateTransaction_ = false;
    bool changedPrivately_ = false;
    QString connection_;
    Change::Op verb_ = Change::Op::Update;
    QString target_;  // PostgreSQL: the table whose rows the statement returns
    QString sql_;
    std::source_location where_;
    size_t reportedFrom_ = 0;
    sqlite3 *sqlite_ = nullptr;
    pg_conn *pg_ = nullptr;
    qint64 changesBefore_ = 0;
    std::vector<Change> returned_;
};

// What a write statement refused before it runs (outside its write's
// transaction) is told with, then "：" and its place and why.
inline const QString kOutsideItsTransactionMessage = QStringLiteral("写语句不在它的受保护的写操作的事务中运行");

// A value the database reported as NULL (no value of a row reads so).
inline const QString kNoValue = QStringLiteral("\x01");

// SQLite: makes the connection report every row its statements change to
// the check above (the hook SQLite calls before each change of a row, rows
// a REPLACE deletes included), deleting rows one by one so that even a
// DELETE of a whole table reports each (an authorizer).
void watchChangedRows(sqlite3 *connection);

// PostgreSQL: takes the rows the schema's watch reports on this connection
// (notices of the server) for the check above. The watch is asked for by
// the layer at the start of each transaction (Db::begin), never by the
// session, which a statement could change.
void takeReportedRows(pg_conn *connection);
// PostgreSQL: whether a transaction of the layer's own is left open on the
// connection by a read of a guarded write outside its transaction; it is
// forgotten here, and the caller's BEGIN ends it first in the same message.
bool endPrivateTransaction(const Db &db);
// Rolls back every such transaction left on this thread (the outermost
// guarded write ends).
void endPrivateTransactions();
// PostgreSQL: whether the checked transactions on `db`, which run every
// other trigger deferred to the commit at the end of its statement, leave
// the schema's numbering at commit to their commit (its trigger was there
// when the connection last asked: as it opened, after a definition, and
// when a BEGIN naming it failed). Otherwise a number is written before.
bool numbersAtCommit(const Db &db);

// The setting that asks the server's watch for the rows a session changes
// (read by the watch's triggers) and what asks for them.
inline const QString kRowWatchSetting = QStringLiteral("tessaly.watch");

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
