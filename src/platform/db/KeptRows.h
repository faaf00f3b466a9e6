#pragma once
#include "platform/db/Db.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QMetaType>
#include <QVariant>
#include <memory>
#include <vector>

// Rows a reader read, kept as the database handed them over: the bytes of
// a text, a number as a number, with no value made of any of them. A value
// is made only when asked for (value), the same one the row gave
// (Db::Row::value). A list of thousands of rows whose images a write may
// compare keeps them here: making a value of every column of every row, of
// which a write compares a few rows at most, cost as much as reading them.
namespace db {

class KeptRows {
public:
    // The value of a kept column (counted over every row kept), as the row
    // that was read gave it.
    QVariant value(qsizetype cell) const;
    qsizetype size() const { return qsizetype(cells_.size()); }
    qsizetype bytes() const { return bytes_.size(); }
    // Room for `cells` columns holding `bytes` bytes of text in all.
    void reserve(qsizetype cells, qsizetype bytes);

    // What a Db::Row keeps of a column (Db::Row::keepIn), in the form the
    // value is made from again.
    void keepNull(QMetaType type);
    void keepInt(int v);
    void keepLongLong(qlonglong v);
    void keepULongLong(qulonglong v);
    void keepDouble(double v);
    void keepUtf8(QByteArrayView text);
    void keepLatin1(QByteArrayView text);
    void keepBytes(QByteArrayView bytes);
    void keepDate(QDate day);
    // Any other value, made already.
    void keepValue(const QVariant &v);

private:
    enum class Form : quint8 { Null, Int, LongLong, ULongLong, Double, Utf8, Latin1, Bytes, Date, Value };
    struct Cell {
        Form form;
        quint32 size;  // the bytes' length; the type of a NULL
        qint64 raw;    // the number, the place of the bytes, the day, the value's place
    };
    void keepText(Form form, QByteArrayView text);
    std::vector<Cell> cells_;
    QByteArray bytes_;
    std::vector<QVariant> values_;
};

class RecordShape;

// One row's record image as kept: the key and then the compared columns of
// its shape, from cell `first` of `rows` on. What a kind's imageOf takes.
struct KeptRow {
    const RecordShape *shape;
    std::shared_ptr<const KeptRows> rows;
    qsizetype first;
};

// The images of the rows of one kind that a reader reads with
// Db::eachRow, kept: where its statement selects the shape's selectList()
// from `firstColumn` on, keep() takes the key and compared columns of each
// row as the row holds them, for the kind's imageOf. The columns' names
// are checked once, at the first row, so that a statement that selects
// other columns fails instead of comparing them.
class KeptImages {
public:
    explicit KeptImages(const RecordShape &shape, int firstColumn = 0);
    // Room for the rows the statement gives, made once at the first row
    // (from Db::Row::count() where it is known): thousands of rows kept in
    // room grown step by step took fresh memory again and again.
    void expectRows(qsizetype rows) { expected_ = rows; }
    KeptRow keep(const Db::Row &row);

private:
    const RecordShape *shape_;
    int first_;
    bool checked_ = false;
    qsizetype expected_ = -1;
    std::shared_ptr<KeptRows> rows_;
};

}  // namespace db
