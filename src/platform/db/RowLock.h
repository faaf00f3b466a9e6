#pragma once
#include "platform/db/Db.h"

#include <QStringList>
#include <vector>

namespace db {

// Parents and the rows they refer to, held for the rest of a transaction.
//
// The rule for every area (no orphan may appear between a check and a commit):
// - A write that adds or changes rows under a parent (plan rows under a plan,
//   lines under a form, steps under a route) runs in one transaction and first
//   calls lockRow(..., Lock::Share) on the parent and on every row the new rows
//   refer to (subject, category, fund); when one of them is gone, nothing is
//   written (WriteResult::gone() or a refusal naming what is missing).
// - A delete of such a parent or referenced row runs in one transaction, first
//   calls lockRow(..., Lock::Update) on it, and only then runs its in-use check
//   and its delete.
// Either side then waits for the other's commit and sees what it wrote: a save
// that comes second finds the parent gone, a delete that comes second finds
// the new children and refuses.
//
// PostgreSQL: SELECT ... FOR SHARE / FOR UPDATE on the row. SQLite: every
// write transaction holds the database's write lock from its BEGIN IMMEDIATE
// (Db::begin), so the helper only looks the row up.
// What a lock grants the open guarded write (HeldRows.h) besides the lock:
// - Share: rows may be added under the locked row; the row itself is not
//   changed.
// - Update, taken by lockRow or lockRowsInKeyOrder: the write may also change
//   or delete the locked rows by their key, with no image compared and no
//   acting user checked here. The program uses it for rows no window
//   compares: the row a delete or an in-use check locks, a counter, a
//   balance or a total kept beside a record, the rows that follow a record
//   the write holds (its steps, its paths, its pending records), and the
//   lists of forms the cashier's acts stamp in the state their statements
//   name. Which rows a write locks so is its caller's choice; the check of
//   held rows then keeps the program's own code to the rows it locked or
//   compared, and is no boundary against a program of its own linking these
//   libraries: that one is the database role (README, "What a
//   workstation's database account allows").
// A hold of a record's image (RecordCheck.h, Image.h) takes its lock too,
// and compares the row besides.
enum class Lock {
    Share,   // writers of children: several may hold it at once
    Update,  // deletes and in-use checks of the row itself, rows kept beside a record
};

// What a SELECT ends with to lock the rows it reads until the transaction
// ends: " FOR SHARE" or " FOR UPDATE" on PostgreSQL, nothing on SQLite.
// Several rows are locked in the order the SELECT reads them, so writers
// that lock overlapping sets read them in one order (ORDER BY their key)
// and never wait for each other in a circle.
QString lockClause(const Db &db, Lock lock);

// Locks every row of `table` whose column `keyColumn` equals `key` and tells
// whether there is one. `keyColumn` need not be a key: any column of the
// table whose name is a plain name (letters, digits, underscores) is taken,
// and every row holding the value is locked, however many; with
// Lock::Update the open guarded write may then change all of them uncompared
// (see Lock). Must run inside a transaction (throws DbError otherwise); the
// table and column are the caller's fixed names, never outside text.
bool lockRow(const Db &db, const QString &table, const QString &keyColumn, const QVariant &key, Lock lock);

// Locks the rows of several keys, each key once and in ascending key order
// whatever order the caller lists them in, so that two writers holding
// overlapping sets (two payments naming rows A, B and B, A) never wait for
// each other in a circle. Every write that locks more than one row of a
// table goes through here (or reads them with ORDER BY their key and
// lockClause). Returns the keys that matched no row, in ascending order.
// Numeric keys are locked a few hundred to a statement.
std::vector<qint64> lockRowsInKeyOrder(const Db &db, const QString &table, const QString &keyColumn,
                                       std::vector<qint64> keys, Lock lock);
QStringList lockRowsInKeyOrder(const Db &db, const QString &table, const QString &keyColumn, QStringList keys,
                               Lock lock);

// Makes the writers of one kind of row under one parent take turns until
// their transactions end (the records of one fund, each of which keeps a
// snapshot of the ones before it), without holding the parent's row against
// its other readers and writers: on PostgreSQL a lock of the transaction
// named by `what` and `key`; on SQLite the transaction's write lock already
// does it. Must run inside a transaction.
void takeTurn(const Db &db, const QString &what, const QString &key);

// The key of an advisory lock named by a text, which every workstation,
// whatever its version, derives alike (32-bit FNV-1a of its UTF-8).
qint32 advisoryKeyOf(const QString &text);

}  // namespace db
