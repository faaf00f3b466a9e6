#include "platform/db/Held.h"

#include "platform/db/DbError.h"
#include "platform/db/HeldRows.h"
#include "platform/db/SqlNames.h"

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

void holdRowsGoingWith(const Db &db, const Held &record, const QString &table, const QString &column,
                       const QString &recordColumn, const std::optional<Through> &through) {
    requireHeld(db, record, record.table(), QStringLiteral("删除%1及其下的行").arg(record.table()), Lock::Update);
    QStringList names{table, column};
    if (through)
        names << through->table << through->keyColumn << through->column;
    for (const QString &n : names)
        if (!isPlainName(n))
            throw DbError(-1, QStringLiteral("不能持有的名称：%1").arg(n));
    QVariant value = record.key();
    if (!recordColumn.isEmpty()) {
        const int at = record.stored().indexOf(recordColumn);
        if (at < 0)
            throw DbError(-1, QStringLiteral("持有%1时没有读出列 %2").arg(record.table(), recordColumn));
        value = record.stored().value(at);
    }
    const QString where =
        through ? QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4 = ?)")
                      .arg(column, through->keyColumn, through->table, through->column)
                : QStringLiteral("%1 = ?").arg(column);
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(heldRowSelect(db, table), table, where) +
                                  lockClause(db, Lock::Update),
                              {value});
    for (const QSqlRecord &row : rows)
        noteHeldRow(db, table, row);
}

}  // namespace db
