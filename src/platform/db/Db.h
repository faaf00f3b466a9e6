#pragma once
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NamedBinds.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <array>
#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace db {

class KeptRows;

// Where a connection goes: an empty server means the embedded SQLite file
// named by `database`; otherwise a PostgreSQL server at host or host:port.
struct ConnectionSettings {
    QString server;
    QString user;
    QString password;
    QString database;

    bool isSqlite() const { return server.trimmed().isEmpty(); }
};

// A handle on one named connection. Db::shared() is the one connection that
// every window uses; tests open further ones to play a second workstation.
//
// Every statement goes through exec(): SQL with `?` placeholders and a list
// of values that are bound, never spliced into the program's text: SQLite
// binds them itself; on PostgreSQL the writes execAffected() runs and the
// rows eachRow() reads in place go to the server as parameters of libpq's
// prepared statements, and the rest through the driver, which writes each
// value as a quoted text in the escaping the server's reading of quotes
// (standard_conforming_strings) asked for when the connection opened: no
// statement of the program may change that reading, and each transaction
// begins only while it holds. A text that holds more than one statement is
// refused.
class Db {
public:
    explicit Db(const QString &connectionName = sharedName());

    static QString sharedName();
    static Db shared() { return Db(); }

    // Opens (or reopens) the named connection. Throws DbError when it
    // cannot be opened; a SQLite file that does not exist is never created,
    // and every file is opened without a write (its journal mode is left as
    // it was: useWriteAheadLog).
    // A connection the server closes later is not opened again: its
    // statements fail with the error it was lost with (isOpen() is false).
    static Db open(const ConnectionSettings &settings, const QString &connectionName = sharedName());
    static void close(const QString &connectionName = sharedName());

    bool isOpen() const;
    QString connectionName() const { return name_; }
    QSqlDatabase database() const;
    const Dialect &dialect() const;
    // Moves the server's clock, as this connection's statements and the
    // server date read through it see it, by whole days (0 puts it back):
    // what a window does on another day, a year's turn say, is tried against
    // the real database.
    void shiftServerClock(int days) const;

    // Each function that runs a statement takes where its caller stands (the
    // default gives it): a write statement of the program's code runs only
    // inside a guarded write (GuardedWrite.h).
    //
    // Runs one statement and returns the active query (for reading rows).
    // Prefer rows(), scalar() and execAffected() for statements that run
    // often: on PostgreSQL they reuse the statement prepared on the
    // connection, which a query handed out cannot.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {}, std::source_location where = std::source_location::current()) const;
    // Runs one definition of the system's own schema files, whose body (a
    // trigger's, a function's) holds statements of its own; never text built
    // while the program runs, which exec() keeps to one statement. Refused
    // inside a workstation's guarded write, for a text of more than one
    // statement, and for anything but a definition (CREATE, ALTER, DROP,
    // COMMENT, GRANT, REVOKE) outside the maintenance that rebuilds tables.
    void execDefinition(const QString &ddl, std::source_location where = std::source_location::current()) const;
    // Runs one statement and returns how many rows it changed.
    int execAffected(const QString &sql, const QVariantList &params = {}, std::source_location where = std::source_location::current()) const;
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {}, std::source_location where = std::source_location::current()) const;
    // All rows at once, for small lists.
    std::vector<QSqlRecord> rows(const QString &sql, const QVariantList &params = {}, std::source_location where = std::source_location::current()) const;
    // Hands each row of the result to `each` as it is read, for lists of
    // thousands of rows: the row is read where it stands, column by column
    // (Row below), with no record made for it; on SQLite straight from the
    // file's own texts, which the driver would first copy into a second
    // encoding, value by value.
    class Row;
    void eachRow(const QString &sql, const QVariantList &params, const std::function<void(const Row &)> &each,
                 std::source_location where = std::source_location::current()) const;
    // The same with values bound by name (`:month_start`), for long
    // statements where a row of `?` would be hard to check (NamedBinds.h).
    QSqlQuery execNamed(const QString &sql, const NamedValues &values, std::source_location where = std::source_location::current()) const;
    QVariant scalarNamed(const QString &sql, const NamedValues &values, std::source_location where = std::source_location::current()) const;
    std::vector<QSqlRecord> rowsNamed(const QString &sql, const NamedValues &values, std::source_location where = std::source_location::current()) const;
    void eachRowNamed(const QString &sql, const NamedValues &values, const std::function<void(const Row &)> &each,
                      std::source_location where = std::source_location::current()) const;
    // Runs an INSERT and returns the identity of the new row.
    qint64 insertReturningId(const QString &insertSql, const QVariantList &params = {},
                             const QString &idColumn = QStringLiteral("ID"), std::source_location where = std::source_location::current()) const;

    // Transactions; prefer the Transaction guard below.
    void begin() const;
    void commit() const;
    void rollback() const;
    int transactionDepth() const;
    // Which outermost transaction is open on the connection: a number no
    // other transaction of this run had, on any connection; 0 with none.
    quint64 transactionSerial() const;

private:
    // Runs a statement and hands its result to `consume` before releasing it.
    // On PostgreSQL a statement with values is prepared once per connection
    // and run again on later calls (one round trip instead of three).
    void runPrepared(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &consume,
                     const std::source_location &where) const;
    friend class Transaction;
    QString name_;
};

// The texts of a column that holds few values over many rows (a type, a
// state, a department's or a bank's name), each made once for a list and
// shared by every row that holds it (Db::Row::sharedText): a list of
// thousands of rows otherwise took, decoded, kept and gave back a piece of
// memory for each of them. For one list (or a few read together): it keeps
// the texts it was last asked for, a hundred or so.
class SharedTexts {
public:
    QString of(QByteArrayView utf8);

private:
    // A fixed table of texts by the hash of their bytes: a text met again is
    // found at once, a new one takes its slot; nothing grows or is
    // rehashed, and short texts (a name of a few characters) take no memory
    // of their own for their bytes.
    struct Slot {
        std::string utf8;
        QString text;
        bool used = false;
    };
    std::array<Slot, 128> slots_;
};

// The row eachRow() stands on. Columns are counted from 0.
class Db::Row {
public:
    virtual ~Row() = default;
    // As a query gives it: whole numbers as qlonglong (on PostgreSQL as the
    // column's type), texts as QString, NULL as a null value.
    virtual QVariant value(int column) const = 0;
    // A text column's text (what value().toString() gives); empty for NULL.
    virtual QString text(int column) const = 0;
    // The same text, shared with the rows before it that held it.
    QString sharedText(int column, SharedTexts &texts) const;
    virtual bool isNull(int column) const = 0;
    // A date or date-time column's day (what dates::dateFromDb(value())
    // gives), without making the date-time first.
    virtual QDate date(int column) const;
    // A date-time column's value (what dates::fromDb(value()) gives).
    virtual QDateTime dateTime(int column) const;
    // The same as stored, not placed on the workstation's time zone.
    virtual dates::WallTime wallTime(int column) const;
    // An amount column's value (what Money::fromVariant(value()) gives),
    // from the stored digits where the row holds them as text.
    virtual Money money(int column) const;
    // How many rows the statement gave, where the result is read whole
    // before the first row (PostgreSQL); -1 where rows come one by one.
    virtual int count() const { return -1; }
    // The column's name as the statement gives it.
    virtual QString columnName(int column) const = 0;
    // Keeps the column as the row holds it, for its value to be made later
    // (KeptRows::value gives what value() gives now).
    virtual void keepIn(int column, KeptRows &rows) const;

protected:
    // The stored UTF-8 of a text column, where the row holds it as such.
    virtual bool storedText(int column, QByteArrayView *utf8) const;
};

// Begins a transaction on construction and rolls it back on destruction
// unless commit() was called. Nested guards join the outer transaction: only
// the outermost one commits, and an inner one that is abandoned makes the
// outer commit fail, so a half-done operation is never committed.
class Transaction {
public:
    explicit Transaction(const Db &db = Db::shared());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Db db_;
    bool done_ = false;
};

// Makes the transaction open on `db` commit nothing: its outermost commit
// rolls it back and fails (a statement refused after it ran, whose changes
// no caller may keep by catching the refusal).
void abandonTransaction(const Db &db);

// Called with each statement text and its values just before it runs, and
// with BEGIN, COMMIT and ROLLBACK of each outermost transaction, for tools
// that show or replay what a piece of code asks of the database (the
// benchmark); none by default.
using StatementObserver = std::function<void(const QString &sql, const QVariantList &values)>;
void setStatementObserver(StatementObserver observer);

// Called after each outermost COMMIT that succeeded, on the thread that
// committed, with the connection's name: a test plays another workstation's
// save landing just after a window's own (the observer's own commits are not
// observed again). None by default.
using CommitObserver = std::function<void(const QString &connection)>;
void setCommitObserver(CommitObserver observer);

// True when the statement refused a row because of a unique index.
bool isUniqueViolation(const DbError &e);

// Calls `found` with the place of each character of `sql` that stands
// outside quotes and comments (a quote or comment's opening character
// included), until it returns true; whether it did. Quotes and comments are
// read as PostgreSQL reads them: '…' and "…" with their doubled quotes,
// E'…' with backslash escapes, $$…$$ and $tag$…$tag$, -- to the line's end,
// and /* … */ nested.
bool findInPlainText(const QString &sql, const std::function<bool(qsizetype)> &found);

// Whether the text ends in its plain text or in a "--" comment (a line
// that follows it is read as its own), not inside a quote, a block comment
// or a dollar-quoted body.
bool endsInPlainText(const QString &sql);

// Refuses texts with more than one statement (a ';' followed by anything
// other than blanks, outside quotes and comments).
bool holdsSeveralStatements(const QString &sql);

// SQLite: puts the file in write-ahead-log mode, which it keeps, so that
// readers and a writer do not wait for each other; nothing on PostgreSQL.
// For a file of this system only: applySchema sets it on a file it has made
// one, the upgrade on a file it brought to this build (Schema.h).
void useWriteAheadLog(const Db &db);

// NULL for an empty text or an invalid date, so that "nothing" is stored as
// NULL and not as an empty text or a made-up date.
QVariant orNull(const QString &text);
QVariant orNull(const QDate &date);

// What a user is told when a wait for another workstation ended before that
// workstation let go (a number's lock, SQLite's write lock): nothing was
// written, and the same save a moment later will do.
inline const QString kOtherWorkstationSavingMessage = QStringLiteral("其他工作站正在保存，请稍后再试");

// How long a save waits for another workstation's before it gives up with
// kOtherWorkstationSavingMessage: on PostgreSQL for a number's lock
// (Numbering.h), on SQLite for the file's write lock, which every write
// takes. 10 seconds: saves hold either for milliseconds, a user waits a few
// seconds, and a workstation stopped while it holds one must not keep the
// others' windows frozen (on PostgreSQL the server ends its session within
// a minute; on SQLite its lock goes when its program ends).
std::chrono::milliseconds saveWait();
// Tests shorten it.
void setSaveWait(std::chrono::milliseconds wait);

// Converts one value for binding: dates as "YYYY-MM-DD HH:MM:SS" text,
// truth values as 0/1, amounts as exact decimal text. A text holding a NUL
// character is refused with kNulInTextMessage (as a DbError), whatever box
// it was typed or pasted into.
inline const QString kNulInTextMessage =
    QStringLiteral("输入的文字中含有不可见的空字符（NUL），不能保存。请删去该字符后重新输入。");
QVariant toBindable(const QVariant &value);

}  // namespace db
