#include "platform/db/RecordCheck.h"

#include "platform/db/Image.h"
#include "platform/db/SqlNames.h"

#include <QDateTime>

namespace db {

namespace {

void requirePlainNames(const RecordShape &shape, const QStringList &more = {}) {
    QStringList names = shape.columns + more;
    names << shape.table << shape.keyColumn;
    for (const QString &n : names)
        if (!isPlainName(n))
            throw DbError(-1, QStringLiteral("记录核对的名称不合规：%1").arg(n));
}

QString selectList(const RecordShape &shape, const QStringList &alsoRead) {
    QStringList cols{shape.keyColumn};
    for (const QString &c : shape.columns + alsoRead)
        if (!cols.contains(c, Qt::CaseInsensitive))
            cols << c;
    return cols.join(QStringLiteral(", "));
}

}  // namespace

QString comparedText(const QVariant &value) {
    if (value.isNull())
        return QStringLiteral("\x01");  // no text reads so
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toHex());
    default: return value.toString();
    }
}

RecordImage::RecordImage(const RecordShape &shape, const QSqlRecord &row) : shape_(shape) {
    requirePlainNames(shape);
    const int k = row.indexOf(shape.keyColumn);
    if (k < 0)
        throw DbError(-1, QStringLiteral("记录核对：读出的行没有列 %1").arg(shape.keyColumn));
    key_ = row.value(k);
    for (const QString &c : shape.columns) {
        const int i = row.indexOf(c);
        if (i < 0)
            throw DbError(-1, QStringLiteral("记录核对：读出的行没有列 %1").arg(c));
        values_ << row.value(i);
        compared_ << comparedText(row.value(i));
    }
}

std::optional<RecordImage> RecordImage::read(const Db &db, const RecordShape &shape, const QVariant &key) {
    requirePlainNames(shape);
    const auto rows = db.rows(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(selectList(shape, {}), shape.table, shape.keyColumn),
        {key});
    if (rows.empty())
        return std::nullopt;
    return RecordImage(shape, rows.front());
}

QVariant RecordImage::value(const QString &column) const {
    const qsizetype i = shape_.columns.indexOf(column);
    return i < 0 ? QVariant() : values_.at(i);
}

bool RecordImage::sameAs(const RecordImage &other) const {
    return shape_.table == other.shape_.table && comparedText(key_) == comparedText(other.key_) &&
           shape_.columns == other.shape_.columns && compared_ == other.compared_;
}

bool RecordImage::sameAsRow(const QSqlRecord &row) const { return RecordImage(shape_, row).sameAs(*this); }

bool RecordImage::stillAsRead(const Db &db) const {
    if (isNull())
        return true;
    const std::optional<RecordImage> now = read(db, shape_, key_);
    return now && now->sameAs(*this);
}

HoldOutcome holdAsRead(const Db &db, const RecordImage &asRead, Lock lock, const QString &which,
                       const QStringList &alsoRead) {
    if (asRead.isNull())
        throw DbError(-1, QStringLiteral("记录核对：没有读出的记录"));
    const RecordShape &shape = asRead.shape();
    requirePlainNames(shape, alsoRead);
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("核对%1的记录须在事务中进行").arg(shape.table));
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(selectList(shape, alsoRead), shape.table, shape.keyColumn) +
                                  lockClause(db, lock),
                              {asRead.key()});
    if (rows.empty())
        return {WriteResult::gone(which), {}};
    if (!asRead.sameAsRow(rows.front()))
        return {WriteResult::changedMeanwhile(which), rows.front()};
    return {std::nullopt, rows.front(), Held(db, shape.table, shape.keyColumn, asRead.key(), rows.front(), lock)};
}

HoldOutcome holdListed(const Db &db, const RecordShape &shape, const QVariant &key, Lock lock, const QString &which,
                       const QStringList &alsoRead) {
    requirePlainNames(shape, alsoRead);
    if (db.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("核对%1的记录须在事务中进行").arg(shape.table));
    QStringList cols{shape.keyColumn};
    for (const QString &c : alsoRead)
        if (!cols.contains(c, Qt::CaseInsensitive))
            cols << c;
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")),
                                                                                shape.table, shape.keyColumn) +
                                  lockClause(db, lock),
                              {key});
    if (rows.empty())
        return {WriteResult::gone(which), {}};
    return {std::nullopt, rows.front(), Held(db, shape.table, shape.keyColumn, key, rows.front(), lock)};
}

WriteResult notUnderRecord(const QString &which) {
    return WriteResult::refused(which.isEmpty() ? QStringLiteral("要修改的行不属于当前记录，未作修改")
                                                : QStringLiteral("%1不属于当前记录，未作修改").arg(which));
}

}  // namespace db
