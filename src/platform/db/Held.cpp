#include "platform/db/Held.h"

#include "platform/db/DbError.h"

#include <utility>

namespace db {

Held::Held(const Db &db, QString table, QString keyColumn, QVariant key, QSqlRecord stored, Lock lock)
    : table_(std::move(table)),
      keyColumn_(std::move(keyColumn)),
      key_(std::move(key)),
      stored_(std::move(stored)),
      lock_(lock),
      connection_(db.connectionName()),
      transaction_(db.transactionSerial()) {}

bool Held::standsIn(const Db &db) const {
    return transaction_ != 0 && db.connectionName() == connection_ && db.transactionSerial() == transaction_;
}

bool Held::isOf(const QString &table) const { return table_.compare(table, Qt::CaseInsensitive) == 0; }

void requireHeld(const Db &db, const Held &held, const QString &table, const QString &what, Lock lock) {
    if (!held.isOf(table))
        throw DbError(-1, QStringLiteral("%1只能为持有的%2记录写入（持有的是%3）").arg(what, table, held.table()));
    if (!held.standsIn(db))
        throw DbError(-1, QStringLiteral("%1只能在持有%2记录的事务中调用").arg(what, table));
    if (lock == Lock::Update && held.lock() != Lock::Update)
        throw DbError(-1, QStringLiteral("%1须先为修改持有%2记录").arg(what, table));
}

}  // namespace db
