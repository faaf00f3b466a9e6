/*
 * Holds stored records inside the writing transaction and compares them with what a window read of
 * them earlier. A shape built from the schema fixes the key and the compared columns, and a
 * reader's row or query becomes an image through column places cached per thread. holdAsRead and
 * holdRowsAsRead check the names and the open transaction, select with the lock clause, compare
 * each value as text, and note rows with RowHolds only once the comparison stands.
 * HoldByKey::listed takes the same path without an image, so it compares no values.
 */
#include "platform/db/RecordCheck.h"

#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SqlNames.h"

#include <QDateTime>
#include <QHash>
#include <atomic>

namespace db {

namespace {

// Table and column names are put into the statement text, where they cannot be bound like values,
// so the functions that build a locking statement call this first. One bad name throws before
// anything reaches the database.
void requirePlainNames(const RecordShape &shape, const QStringList &more = {}) {
    QStringList names = shape.columns + more;
    names << shape.table << shape.keyColumn;
    for (const QString &n : names)
        if (!isPlainName(n))
            throw DbError(-1, QStringLiteral("记录核对的名称不合规：%1").arg(n));
}

// Key first, then the compared columns, then the extra ones, each name once whatever its case: key
// ID, columns 名称 and extras id, 状态 give "ID, 名称, 状态".
QString selectList(const RecordShape &shape, const QStringList &alsoRead) {
    QStringList cols{shape.keyColumn};
    for (const QString &c : shape.columns + alsoRead)
        if (!cols.contains(c, Qt::CaseInsensitive))
            cols << c;
    return cols.join(QStringLiteral(", "));
}

bool leavesOut(const std::vector<LeftOut> &leftOut, const QString &column) {
    for (const LeftOut &l : leftOut)
        if (l.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the key and each compared column stand in rows of one layout: the
// last layout met for a shape is kept on this thread, and a row is taken to
// have it when every column stands where it stood (a compare per column, not
// a search of the row for each). A reader appends its kind's columns to what
// it shows (RecordShape::selectList), so a name read twice (a joined table's
// column of the same name) is taken where it stands last.
struct Places {
    // Compared by address, not by content. Null means nothing has been kept yet, which no real
    // shape matches.
    const RecordShape *shape = nullptr;
    int fieldCount = -1;
    int key = -1;
    std::vector<int> columns;
};

bool fits(const Places &p, const RecordShape &shape, const QSqlRecord &row) {
    // Must stay the first test: it turns away the fresh Places, whose key is -1, and rows of
    // another width, so the places used below lie within the row.
    if (p.shape != &shape || p.fieldCount != row.count())
        return false;
    if (row.fieldName(p.key).compare(shape.keyColumn, Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = 0; i < shape.columns.size(); ++i)
        if (row.fieldName(p.columns[size_t(i)]).compare(shape.columns[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Searches backwards from the place before `before`, so the last column of that name wins; -1 when
// there is none.
int lastPlaceOf(const QSqlRecord &row, const QString &column, int before) {
    for (int i = before - 1; i >= 0; --i)
        if (row.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int placeOf(const QSqlRecord &row, const QString &column) {
    const int i = lastPlaceOf(row, column, row.count());
    if (i < 0)
        throw DbError(-1, QStringLiteral("记录核对：读出的行没有列 %1").arg(column));
    return i;
}

Places placesFrom(const RecordShape &shape, const QSqlRecord &row) {
    Places p;
    p.shape = &shape;
    p.fieldCount = row.count();
    p.key = placeOf(row, shape.keyColumn);
    p.columns.reserve(size_t(shape.columns.size()));
    for (const QString &c : shape.columns)
        p.columns.push_back(placeOf(row, c));
    return p;
}

const Places &placesIn(const RecordShape &shape, const QSqlRecord &row) {
    // The reference handed out points at this thread's one slot, and the next call with another
    // layout overwrites it. Callers read their values through it at once and do not keep it.
    thread_local Places last;
    if (!fits(last, shape, row))
        last = placesFrom(shape, row);
    return last;
}

// The places in the rows of the statement `query` runs, found from its
// first row and kept while rows of that statement (and shape) follow: the
// statement's text names its columns, and a text kept here is not freed, so
// the same text's data is the same statement.
const Places &placesIn(const RecordShape &shape, const QSqlQuery &query) {
    thread_local Places last;
    thread_local QString lastSql;
    const QString sql = query.lastQuery();
    // The address test spares comparing the whole text for each row of a running statement. The
    // shape is tested too, because one statement can carry the columns of two shapes.
    if (last.shape == &shape && (sql.constData() == lastSql.constData() || sql == lastSql))
        return last;
    // The places are found before the text is kept: when a column is missing this throws, and the
    // old places still stand beside the old text.
    last = placesFrom(shape, query.record());
    lastSql = sql;
    return last;
}

}  // namespace

RecordShape RecordShape::wholeRow(const QString &table, const QString &keyColumn, std::vector<LeftOut> leftOut) {
    const TableModel *t = SchemaModel::compiled().table(table);
    if (!t)
        throw DbError(-1, QStringLiteral("记录核对：结构中没有表 %1").arg(table));
    // A left-out column must exist and carry a reason, so a misspelt name fails here and does not
    // quietly leave the intended column compared.
    for (const LeftOut &l : leftOut)
        if (!t->hasColumn(l.column) || l.reason.trimmed().isEmpty())
            throw DbError(-1, QStringLiteral("记录核对：表 %1 不比较的列 %2 不存在或没有理由").arg(table, l.column));
    if (!t->hasColumn(keyColumn))
        throw DbError(-1, QStringLiteral("记录核对：表 %1 没有键列 %2").arg(table, keyColumn));
    RecordShape shape;
    shape.table = table;
    shape.keyColumn = keyColumn;
    // Columns keep the table's order, which every later place in an image or a select list counts
    // on.
    for (const QString &c : t->columns)
        if (c.compare(keyColumn, Qt::CaseInsensitive) != 0 && !leavesOut(leftOut, c))
            shape.columns << c;
    // Moved only now, since the loop above still reads the list.
    shape.leftOut = std::move(leftOut);
    return shape;
}

LeftOut fileColumn(const QString &column) {
    return {column, QStringLiteral("a file, moved in pieces of its own and never edited in place")};
}

// The key stands at 0 and the compared columns follow in the shape's order. placeInSelectList
// counts on exactly this, so the two must change together.
QString RecordShape::selectList(const QString &alias) const {
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList out{prefix + keyColumn};
    for (const QString &c : columns)
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

int RecordShape::placeInSelectList(const QString &column) const {
    if (column.compare(keyColumn, Qt::CaseInsensitive) == 0)
        return 0;
    const qsizetype i = columns.indexOf(column, Qt::CaseInsensitive);
    if (i < 0)
        throw DbError(-1, QStringLiteral("记录核对：表 %1 的记录不读列 %2").arg(table, column));
    // One is added for the key in front: with columns 名称, 状态 the place of 状态 is 1 + 1 = 2.
    return int(i) + 1;
}

QString comparedText(const QVariant &value) {
    if (value.isNull())
        return QStringLiteral("\x01");  // no text reads so
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Seventeen significant digits tell any two different doubles apart, while a whole number
    // still reads like an integer: 5.0 gives "5", as the integer 5 does.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toHex());
    default: return value.toString();
    }
}

namespace {

// The compared values of a row (a record, or the row a query stands on),
// from their places in it.
template <class Row>
QVariantList valuesAt(const Places &p, const Row &row) {
    QVariantList values;
    values.reserve(qsizetype(p.columns.size()));
    for (const int i : p.columns)
        values << row.value(i);
    return values;
}

}  // namespace

RecordImage::RecordImage(const RecordShape &shape, const QSqlRecord &row) : shape_(&shape) {
    const Places &p = placesIn(shape, row);
    key_ = row.value(p.key);
    values_ = valuesAt(p, row);
}

RecordImage::RecordImage(const RecordShape &shape, const QSqlQuery &query) : shape_(&shape) {
    const Places &p = placesIn(shape, query);
    key_ = query.value(p.key);
    values_ = valuesAt(p, query);
}

// Reads without a lock, so the answer may be out of date as soon as it returns; the holds below do
// their own locked select.
std::optional<RecordImage> RecordImage::read(const Db &db, const RecordShape &shape, const QVariant &key) {
    requirePlainNames(shape);
    const auto rows = db.rows(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(selectList(shape, {}), shape.table, shape.keyColumn),
        {key});
    if (rows.empty())
        return std::nullopt;
    return RecordImage(shape, rows.front());
}

// Copies only the key. values_ stays empty, and the shared pointer keeps the rows alive as long as
// the image.
RecordImage::RecordImage(const KeptRow &row)
    : shape_(row.shape), key_(row.rows->value(row.first)), kept_(row.rows), keptFirst_(row.first) {}

namespace {

std::atomic<qint64> keptValuesMade{0};

}  // namespace

qint64 keptImageValuesMade() { return keptValuesMade.load(); }

QVariant RecordImage::valueAt(qsizetype i) const {
    if (!kept_)
        return values_.at(i);
    // A plain tally that orders no other memory, so relaxed is enough. A value is made anew on
    // each call and counted each time.
    keptValuesMade.fetch_add(1, std::memory_order_relaxed);
    // The key sits at keptFirst_ and the columns follow it: with keptFirst_ 10, column 2 is read
    // at 10 + 1 + 2 = 13.
    return kept_->value(keptFirst_ + 1 + i);
}

qsizetype RecordImage::valueCount() const { return kept_ ? shape_->columns.size() : values_.size(); }

// The name must match the shape's spelling exactly, case included. The key is not among the
// columns, so asking for it gives null; key() returns it.
QVariant RecordImage::value(const QString &column) const {
    const qsizetype i = shape_->columns.indexOf(column);
    return i < 0 ? QVariant() : valueAt(i);
}

bool RecordImage::sameAs(const RecordImage &other) const {
    // Shapes are compared by table and columns, not by address, so images made through two equal
    // shape objects can agree. The count test keeps the loop's index valid for both sides.
    if (shape_->table != other.shape_->table || comparedText(key_) != comparedText(other.key_) ||
        shape_->columns != other.shape_->columns || valueCount() != other.valueCount())
        return false;
    for (qsizetype i = 0; i < valueCount(); ++i)
        if (comparedText(valueAt(i)) != comparedText(other.valueAt(i)))
            return false;
    return true;
}

// Makes an image of the row first, so a row lacking the key or a compared column throws DbError
// and is not reported as different.
bool RecordImage::sameAsRow(const QSqlRecord &row) const { return RecordImage(*shape_, row).sameAs(*this); }

bool RecordImage::stillAsRead(const Db &db) const {
    // An image without a shape has nothing to compare and counts as unchanged; the test also
    // guards the use of shape_ below.
    if (isNull())
        return true;
    const std::optional<RecordImage> now = read(db, *shape_, key_);
    return now && now->sameAs(*this);
}

HoldOutcome holdAsRead(const Db &db, const RecordImage &asRead, Lock lock, const QString &which,
                       const QStringList &alsoRead) {
    if (asRead.isNull())
        throw DbError(-1, QStringLiteral("记录核对：没有读出的记录"));
    const RecordShape &shape = asRead.shape();
    requirePlainNames(shape, alsoRead);
    // A row lock lasts until its transaction ends, so without an open one nothing would be held
    // between this check and the caller's write.
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("核对%1的记录须在事务中进行").arg(shape.table));
    const auto rows = db.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                      .arg(selectList(shape, alsoRead), heldRowSelect(db, shape.table), shape.table,
                                           shape.keyColumn) +
                                  lockClause(db, lock),
                              {asRead.key()});
    if (rows.empty())
        return {WriteResult::gone(which), {}};
    // The stored row goes back with the refusal, so the caller can see what stands there now, but
    // no Held is given.
    if (!asRead.sameAsRow(rows.front()))
        return {WriteResult::changedMeanwhile(which), rows.front()};
    // Reached only when the row stands as read; a refused hold leaves nothing noted.
    RowHolds::noteHeldRow(db, shape.table, rows.front());
    return {std::nullopt, rows.front(), Held(db, shape.table, shape.keyColumn, asRead.key(), rows.front(), lock)};
}

bool wasInsertedByThisWrite(const Db &db, const RecordShape &shape, const QVariant &key) {
    requirePlainNames(shape);
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(heldRowSelect(db, shape.table), shape.table, shape.keyColumn),
                              {key});
    // No row means false: the size test comes first, so front() is never called on an empty
    // result. The select takes no lock.
    return rows.size() == 1 && isInsertedRow(db, shape.table, rows.front());
}

HoldOutcome HoldByKey::listed(const Db &db, const RecordShape &shape, const QVariant &key, Lock lock,
                              const QString &which, const QStringList &alsoRead) {
    requirePlainNames(shape, alsoRead);
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("核对%1的记录须在事务中进行").arg(shape.table));
    // Only the key, the extra columns and those heldRowSelect adds are read. With no image to
    // compare, the sole refusal here is that the row is gone.
    QStringList cols{shape.keyColumn};
    for (const QString &c : alsoRead)
        if (!cols.contains(c, Qt::CaseInsensitive))
            cols << c;
    cols << heldRowSelect(db, shape.table);
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")),
                                                                                shape.table, shape.keyColumn) +
                                  lockClause(db, lock),
                              {key});
    if (rows.empty())
        return {WriteResult::gone(which), {}};
    RowHolds::noteHeldRow(db, shape.table, rows.front());
    return {std::nullopt, rows.front(), Held(db, shape.table, shape.keyColumn, key, rows.front(), lock)};
}

ListHoldOutcome holdRowsAsRead(const Db &db, const RecordShape &shape, const QString &parentColumn,
                               const QVariant &parentValue, const std::vector<const RecordImage *> &asRead, Lock lock,
                               const QString &which) {
    requirePlainNames(shape, {parentColumn});
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("核对%1的记录须在事务中进行").arg(shape.table));
    // Locked in key order, as every writer of the list locks them.
    const auto rows = db.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %5")
                                      .arg(selectList(shape, {}), heldRowSelect(db, shape.table), shape.table,
                                           parentColumn, shape.keyColumn) +
                                  lockClause(db, lock),
                              {parentValue});
    QHash<QString, const RecordImage *> byKey;
    // Keyed by compared text, so a key handed back as a number in one read and as text in another
    // still meets its image.
    for (const RecordImage *image : asRead)
        byKey.insert(comparedText(image->key()), image);
    // Catches rows added or deleted, and the same key given twice: three images with two keys make
    // byKey 2, which differs from 3. An empty list agrees with no stored rows.
    if (rows.size() != size_t(byKey.size()) || byKey.size() != qsizetype(asRead.size()))
        return {WriteResult::changedMeanwhile(which)};
    for (const QSqlRecord &row : rows) {
        const RecordImage *image = byKey.value(comparedText(row.value(shape.keyColumn)));
        // Equal counts can still hide one row deleted and another added; the new row's key then
        // finds no image.
        if (!image || !image->sameAsRow(row))
            return {WriteResult::changedMeanwhile(which)};
    }
    // A second loop, so that a mismatch in a later row leaves none of the earlier ones noted.
    for (const QSqlRecord &row : rows)
        RowHolds::noteHeldRow(db, shape.table, row);
    return {};
}

WriteResult notUnderRecord(const QString &which) {
    return WriteResult::refused(which.isEmpty() ? QStringLiteral("要修改的行不属于当前记录，未作修改")
                                                : QStringLiteral("%1不属于当前记录，未作修改").arg(which));
}

QVariantList keysWhere(const Db &db, const RecordShape &shape, const QString &column, const QVariant &value) {
    if (!isPlainName(column))
        throw DbError(-1, QStringLiteral("列名 %1 不能写入语句").arg(column));
    QVariantList keys;
    // Keys come in key order, the order in which holdRowsAsRead locks. A NULL value finds no rows,
    // since "= NULL" is never true in SQL.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1")
                                           .arg(shape.keyColumn, shape.table, column),
                                       {value}))
        keys << r.value(0);
    return keys;
}

}  // namespace db
