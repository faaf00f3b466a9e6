#pragma once
#include "platform/db/Db.h"
#include "platform/db/RowLock.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// What only a guarded write has: the record it held. A helper that writes on
// behalf of a write (voids the form's payment record, streams a file into a
// row under the contract, issues a bill) takes the write's Held, not "some
// scope is open": only the holds of RecordCheck.h and Image.h (holdAsRead,
// holdListed, holdUnder, holdInserted, and the state holds built on them)
// make one, from
// the row they locked, and it stands only inside the transaction it was made
// in, on that connection. The helper names the table it writes for
// (requireHeld) and takes the key it writes from the token, so it can write
// neither for a record nobody held nor for another record than the held one.
namespace db {

class RecordImage;
struct RecordShape;
struct HoldOutcome;

class Held {
public:
    // The held record's table, key, and its row as the hold read it (the
    // key, the image's columns and those the hold read besides).
    const QString &table() const { return table_; }
    const QString &keyColumn() const { return keyColumn_; }
    const QVariant &key() const { return key_; }
    const QSqlRecord &stored() const { return stored_; }
    Lock lock() const { return lock_; }

    // Whether the hold was made on `db`'s connection inside the transaction
    // open there now (not one that ended since, nor another connection's).
    bool standsIn(const Db &db) const;
    // Whether it is a hold of `table` (letter case aside).
    bool isOf(const QString &table) const;

private:
    Held(const Db &db, QString table, QString keyColumn, QVariant key, QSqlRecord stored, Lock lock);
    friend HoldOutcome holdAsRead(const Db &db, const RecordImage &asRead, Lock lock, const QString &which,
                                  const QStringList &alsoRead);
    friend class HoldByKey;

    QString table_;
    QString keyColumn_;
    QVariant key_;
    QSqlRecord stored_;
    Lock lock_ = Lock::Share;
    QString connection_;
    quint64 transaction_ = 0;
};

// For a helper that writes for the write holding `held`: throws DbError, in
// the program as in the tests, unless `held` is a hold of `table` made on
// `db` inside the transaction open there now (and, with `lock` Update, held
// for update). `what` names the helper in the error.
void requireHeld(const Db &db, const Held &held, const QString &table, const QString &what,
                 Lock lock = Lock::Share);

}  // namespace db
