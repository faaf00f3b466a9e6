#include "platform/db/Held.h"

#include "platform/db/DbError.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SqlNames.h"

#include <utility>
#include <vector>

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

namespace {

void requirePlainNames(const QStringList &names) {
    for (const QString &n : names)
        if (!isPlainName(n))
            throw DbError(-1, QStringLiteral("不能持有的名称：%1").arg(n));
}

// A row locked to go with its record, and its table.
struct LockedRow {
    QString table;
    QSqlRecord row;
};

// Locks the rows of `table` that `where` selects, `key` bound to its one
// placeholder, and adds them to `locked`.
void lockRowsWhere(const Db &db, const QString &table, const QString &where, const QVariant &key,
                   std::vector<LockedRow> &locked) {
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(heldRowSelect(db, table), table, where) +
                                  lockClause(db, Lock::Update),
                              {key});
    for (const QSqlRecord &row : rows)
        locked.push_back({table, row});
}

// What selects the rows of a table standing under the rows of `parent` that
// `where` selects, by one of the table's links.
QString rowsUnderWhere(const RowsUnderLink &link, const QString &parent, const QString &where) {
    requirePlainNames({link.column, link.parentColumn, parent});
    return QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)").arg(link.column, link.parentColumn, parent, where);
}

// Locks every row the schema declares under the rows of `parent` that
// `where` selects, then the rows under those, and so on (into `locked`); `path` holds the
// tables above, so that no table is taken for its own parent. The tables
// are taken in the order of their names, as every delete takes them.
void lockRowsUnderRows(const Db &db, const QString &parent, const QString &where, const QVariant &key,
                       const QStringList &path, std::vector<LockedRow> &locked) {
    const SchemaModel &schema = SchemaModel::compiled();
    QStringList names = schema.tableNames();
    names.sort();
    for (const QString &name : names) {
        const TableModel &t = *schema.table(name);
        if (path.contains(t.name, Qt::CaseInsensitive))
            continue;
        for (const RowsUnderLink &link : t.links) {
            if (link.column.isEmpty() || link.parent.compare(parent, Qt::CaseInsensitive) != 0)
                continue;
            requirePlainNames({t.name});
            const QString under = rowsUnderWhere(link, parent, where);
            lockRowsWhere(db, t.name, under, key, locked);
            lockRowsUnderRows(db, t.name, under, key, path + QStringList{t.name}, locked);
        }
    }
}

}  // namespace

void RowsGoingWith::holdUnder(const Db &db, const RecordShape &shape, const Held &record) {
    requireHeld(db, record, shape.table, QStringLiteral("删除%1及其下的行").arg(shape.table), Lock::Update);
    if (record.keyColumn().compare(shape.keyColumn, Qt::CaseInsensitive) != 0)
        throw DbError(-1, QStringLiteral("删除%1及其下的行须持有以 %2 核对的记录").arg(shape.table, shape.keyColumn));
    requirePlainNames({shape.table, shape.keyColumn});
    std::vector<LockedRow> locked;
    lockRowsUnderRows(db, shape.table, QStringLiteral("%1 = ?").arg(shape.keyColumn), record.key(), {shape.table},
                      locked);
    for (const LockedRow &r : locked)
        RowHolds::noteHeldRow(db, r.table, r.row);
}

void RowsGoingWith::holdKeylessUnder(const Db &db, const Held &record, const QString &table) {
    requireHeld(db, record, record.table(), QStringLiteral("随%1持有表 %2 的行").arg(record.table(), table), Lock::Update);
    const TableModel *t = SchemaModel::compiled().table(table);
    if (!t || !t->identity.isEmpty())
        throw DbError(-1, QStringLiteral("表 %1 的行有自己的键，须逐行持有").arg(table));
    requirePlainNames({t->name, record.table(), record.keyColumn()});
    bool under = false;
    std::vector<LockedRow> locked;
    for (const RowsUnderLink &link : t->links)
        if (!link.column.isEmpty() && record.isOf(link.parent)) {
            lockRowsWhere(db, t->name,
                          rowsUnderWhere(link, record.table(), QStringLiteral("%1 = ?").arg(record.keyColumn())),
                          record.key(), locked);
            under = true;
        }
    if (!under)
        throw DbError(-1, QStringLiteral("表 %1 的行不在%2之下").arg(table, record.table()));
    for (const LockedRow &r : locked)
        RowHolds::noteHeldRow(db, r.table, r.row);
}

}  // namespace db
