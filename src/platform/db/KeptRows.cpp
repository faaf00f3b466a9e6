/*
 * Keeps the columns of rows as flat cells and makes a QVariant from a cell only on request.
 * Numbers and days sit in the cell itself, texts and bytes in one shared buffer, other values in a
 * side list. KeptImages appends the key and compared columns of a row as one run of cells, so the
 * index of its first cell is enough to find the row again.
 */
#include "platform/db/KeptRows.h"

#include "platform/db/DbError.h"
#include "platform/db/RecordCheck.h"

#include <cstring>

namespace db {

QVariant KeptRows::value(qsizetype cell) const {
    const Cell &c = cells_[size_t(cell)];
    const char *bytes = bytes_.constData() + c.raw;
    switch (c.form) {
    // For a NULL, size holds a type id: 0 gives an invalid QVariant, any other id a null of that
    // type.
    case Form::Null: return c.size == 0 ? QVariant() : QVariant(QMetaType(int(c.size)), nullptr);
    case Form::Int: return int(c.raw);
    case Form::LongLong: return qlonglong(c.raw);
    case Form::ULongLong: return qulonglong(c.raw);
    case Form::Double: {
        double d = 0;
        std::memcpy(&d, &c.raw, sizeof d);
        return d;
    }
    case Form::Utf8: return QString::fromUtf8(bytes, qsizetype(c.size));
    case Form::Latin1: return QString::fromLatin1(bytes, qsizetype(c.size));
    case Form::Bytes: return QByteArray(bytes, qsizetype(c.size));
    case Form::Date: return QDate::fromJulianDay(c.raw);
    case Form::Value: break;
    }
    return values_[size_t(c.raw)];
}

void KeptRows::reserve(qsizetype cells, qsizetype bytes) {
    cells_.reserve(size_t(cells));
    bytes_.reserve(bytes);
}

void KeptRows::keepNull(QMetaType type) { cells_.push_back({Form::Null, quint32(type.id()), 0}); }
void KeptRows::keepInt(int v) { cells_.push_back({Form::Int, 0, v}); }
void KeptRows::keepLongLong(qlonglong v) { cells_.push_back({Form::LongLong, 0, v}); }
void KeptRows::keepULongLong(qulonglong v) { cells_.push_back({Form::ULongLong, 0, qint64(v)}); }

void KeptRows::keepDouble(double v) {
    // The bits are copied, not converted, so value() gives back exactly the same double.
    qint64 raw = 0;
    std::memcpy(&raw, &v, sizeof v);
    cells_.push_back({Form::Double, 0, raw});
}

void KeptRows::keepText(Form form, QByteArrayView text) {
    // The offset is taken before the append, and is no pointer because the buffer may move as it
    // grows.
    cells_.push_back({form, quint32(text.size()), bytes_.size()});
    bytes_.append(text);
}

void KeptRows::keepUtf8(QByteArrayView text) { keepText(Form::Utf8, text); }
void KeptRows::keepLatin1(QByteArrayView text) { keepText(Form::Latin1, text); }
void KeptRows::keepBytes(QByteArrayView bytes) { keepText(Form::Bytes, bytes); }
void KeptRows::keepDate(QDate day) { cells_.push_back({Form::Date, 0, day.toJulianDay()}); }

void KeptRows::keepValue(const QVariant &v) {
    cells_.push_back({Form::Value, 0, qint64(values_.size())});
    values_.push_back(v);
}

KeptImages::KeptImages(const RecordShape &shape, int firstColumn)
    : shape_(&shape), first_(firstColumn), rows_(std::make_shared<KeptRows>()) {}

KeptRow KeptImages::keep(const Db::Row &row) {
    const int width = int(shape_->columns.size()) + 1;
    if (!checked_) {
        for (int i = 0; i < width; ++i) {
            const QString &expected = i == 0 ? shape_->keyColumn : shape_->columns[i - 1];
            if (row.columnName(first_ + i).compare(expected, Qt::CaseInsensitive) != 0)
                throw DbError(-1, QStringLiteral("记录核对：读出的行第 %1 列不是 %2").arg(first_ + i).arg(expected));
        }
        // Set only once every name matched, so after a mismatch the next row is checked again.
        checked_ = true;
    }
    const qsizetype first = rows_->size();
    for (int i = 0; i < width; ++i)
        row.keepIn(first_ + i, *rows_);
    if (first == 0) {
        // The texts of the first row, with a quarter more, for each row.
        const qsizetype rows = expected_ >= 0 ? expected_ : row.count();
        // Only the first row's bytes are in the buffer here: 80 bytes and 1000 rows reserve 1000 *
        // (80 + 20 + 16) = 116000.
        if (rows > 1)
            rows_->reserve(rows * width, rows * (rows_->bytes() + rows_->bytes() / 4 + 16));
    }
    // The result shares ownership of the store, so it stays readable after this KeptImages is
    // gone.
    return {shape_, rows_, first};
}

}  // namespace db
