#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// Numbers the system hands out (forms, vouchers, payment sheets, funds,
// receipts, plans, route templates): a running number (流水号) and the text
// made of it, which a unique index on the table keeps unique. Every such
// number is taken through writeWithNewNumber, so that workstations creating
// at once take them one at a time instead of racing for the same one.
namespace db {

// How a table numbers its rows. Table and column names are our own, never
// user text.
struct Numbering {
    QString table;                           // the numbered table
    QString numberColumn;                    // the number, under a unique index
    std::function<QString(qint64)> format;   // the number of a running number
    QString runningColumn = QStringLiteral("流水号");
    // Where the count runs over only some rows of the table (a payment
    // method in one year): a condition with `?` marks and their values.
    // Whether a number is taken is always asked of the whole table.
    QString scope = {};
    QVariantList scopeValues = {};
};

// Every kind of number is declared once, beside the function that builds
// its Numbering, with example scope values:
//   const bool kDeclared = db::declareNumbering(formNumbering(2024));
// nextNumber refuses a numbering of a table, columns and scope that no one
// declared, so that no kind of number escapes the check (run over
// declaredNumberings()) that its table holds the indexes that keep taking a
// number from scanning the table under the number's lock.
bool declareNumbering(const Numbering &example);
std::vector<Numbering> declaredNumberings();

struct NewNumber {
    qint64 running = 0;  // the running number
    QString text;        // its number
};

// The largest running number of the rows in scope plus one (1 for none),
// bumped while its number is already taken: rows written by other programs
// may hold a number their running number does not show. Reading takes no
// lock; call it after NumberTaker::take() in a numbered write. Throws
// DbError for a numbering that was not declared.
NewNumber nextNumber(const Db &db, const Numbering &numbering);

// The first free number after `previous`, for a write that takes several
// numbers under one lock: the largest is read once, by take(), and each
// further number is the one after, bumped while taken.
NewNumber numberAfter(const Db &db, const Numbering &numbering, const NewNumber &previous);

// A number that no committed row holds, different for every call: a row
// that must exist before its number is taken (so that others wait only for
// the number, not for the row and what comes with it) is inserted under it,
// and takes its real number before the commit.
QString provisionalNumber();

// Hands a numbered write its number once its reads and checks are done.
// Numbers of one table are taken one at a time, so every workstation
// creating rows of the table waits while one holds the table's numbers:
// what runs after take() is all that the others wait for, and should be the
// inserts and little else, each one round trip (execAffected, scalar: a
// statement prepared once on the connection; exec() prepares and releases
// its statement each time).
class NumberTaker {
public:
    NumberTaker(const Db &db, const Numbering &numbering) : db_(db), numbering_(numbering) {}

    // Takes the table's numbers for the rest of the transaction (the first
    // call) and reads the next free number. A wait for another workstation
    // that holds them ends after saveWait() (Db.h) with kOtherWorkstation-
    // SavingMessage (DbError); the transaction is then spoilt and rolls back.
    NewNumber take();
    // The same for `count` numbers at once, in order: the largest is read
    // once and the candidates after it are tested against the stored
    // numbers in one statement (another for as many as were taken).
    std::vector<NewNumber> take(int count);
    // Takes the table's numbers and writes the next free number into the
    // row whose `keyColumn` is `key` (inserted before under a
    // provisionalNumber()): what others wait for is then one read and one
    // write, whether another program holds the number tested in the write
    // (on PostgreSQL the lock, the read and the write in one call, for a
    // number of a prefix and a running number in a whole table). Throws
    // DbError when there is no such row, and when no guarded write is open:
    // it writes for the data function that numbers its row.
    NewNumber writeInto(const QString &keyColumn, const QVariant &key);
    // The same, but on PostgreSQL for a number of a prefix and a running
    // number in a whole table, written by the commit itself (the table's
    // constraint trigger, schema: tf_编号于提交): the others wait only while
    // the server writes it and commits, never for this workstation to send
    // its commit. The number is there once the transaction has committed;
    // elsewhere, and on a connection that does not know of the trigger
    // (numbersAtCommit, HeldRows.h), it is written now, as by writeInto(). For the
    // tables whose schema carries that trigger only.
    void writeAtCommit(const QString &keyColumn, const QVariant &key);
    bool taken() const { return locked_; }

private:
    void requireTransaction(const QString &setting = {}, const QString &value = {}) const;
    void lock();

    Db db_;
    const Numbering &numbering_;
    bool locked_ = false;
};

// Runs `write` in one transaction that commits when `write` returns Done and
// rolls back otherwise (the write's own Transaction guards nest in it).
// `write` reads and checks what it needs first, taking the row locks that
// keep its checks true until the commit (db::lockRow; state in the
// statement), then calls take() for its number and inserts.
//
// Numbers of one table are taken one at a time: on PostgreSQL under a lock of
// the transaction keyed by the table and column (other tables' numbers do not
// wait for it), on SQLite under the database's write lock, which the
// transaction takes at its BEGIN and which ends its wait with the same
// message after saveWait(). When the unique index refuses
// the number anyway (a program that does not take the lock), the whole write
// runs again with the next number after a pause of random length, longer the
// more often it lost, so that workstations losing together do not meet again.
//
// Call it outside a transaction. Inside one, the lock is held until that
// transaction ends, a write that is not Done makes it fail at its commit,
// and a refused number is passed on as the DbError it is: on PostgreSQL the
// refusal has spoiled the transaction, which must be rolled back as a
// whole. A transaction that takes numbers of several tables (the demo data
// fills receipts of three) takes them in one fixed order: two writers taking
// two tables' locks in opposite orders would wait for each other.
using NumberedWrite = std::function<WriteResult(NumberTaker &)>;
WriteResult writeWithNewNumber(const Db &db, const Numbering &numbering, const NumberedWrite &write);

}  // namespace db
