#pragma once
#include "platform/db/Db.h"
#include "platform/db/Held.h"
#include "platform/db/KeptRows.h"
#include "platform/db/RowLock.h"
#include "platform/db/WriteResult.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <concepts>
#include <memory>
#include <optional>
#include <vector>

// The one record check. A window that edits a stored record keeps what it
// read of it (its image: the values of the columns it shows or writes); every
// update or delete of that record, and every write of the rows under it,
// first holds the record and compares it with that image inside the
// transaction that writes. Another workstation's change meanwhile then meets
// "changed meanwhile" instead of being written over, and a record deleted
// meanwhile meets "gone".
namespace db {

// A column an image does not compare, with the reason: a file (read and
// written apart, in pieces), or a total a trigger keeps from other rows.
struct LeftOut {
    QString column;
    QString reason;
};

// A column that holds a file: it goes to the database and back in pieces of
// its own, and nobody edits it in place, so an image does not carry it.
LeftOut fileColumn(const QString &column);

// Which record, and the columns its image compares: every column of its
// table (as the schema declares it) but the key and those its kind leaves
// out with their reasons. There is no list of compared columns to keep: a
// column a window shows and a write writes is compared because the table
// has it. Table and column names are the caller's fixed names, never
// outside text.
class RecordShape {
public:
    // The whole row of `table` but `leftOut`; throws DbError when the schema
    // does not declare the table or a column left out.
    static RecordShape wholeRow(const QString &table, const QString &keyColumn, std::vector<LeftOut> leftOut = {});

    // The key and the compared columns, for a reader's SELECT ("a.ID, a.名称,
    // …" with an alias): a reader that makes images reads the whole row.
    QString selectList(const QString &alias = {}) const;
    // Where `column` stands in selectList(): a reader that selects only it
    // finds what it shows there, once per statement. Throws DbError for a
    // column the shape does not read.
    int placeInSelectList(const QString &column) const;

    QString table;
    QString keyColumn;
    QStringList columns;  // compared: the table's columns but the key and those left out
    std::vector<LeftOut> leftOut;

private:
    RecordShape() = default;
};

template <class K>
concept RecordKind = requires {
    { K::shape() } -> std::convertible_to<const RecordShape &>;
};
template <RecordKind K>
class Image;

// What a window read of a record, untyped: only Image<K> (Image.h), made by
// its kind's readers from a row they read, holds one. There is no empty
// image, none of a key alone and none read "now", so every hold compares
// what the window really showed.
class RecordImage {
public:
    bool isNull() const { return shape_ == nullptr; }
    const RecordShape &shape() const { return *shape_; }
    const QVariant &key() const { return key_; }
    // The value of one of its columns as read (null when not in the image).
    QVariant value(const QString &column) const;
    // Two images of one record agree when each column reads the same.
    bool sameAs(const RecordImage &other) const;
    // Whether a row of the record as stored now (selecting the shape's key
    // and columns) reads as this image.
    bool sameAsRow(const QSqlRecord &row) const;
    // Whether the record, read now outside any hold, still is as this image
    // (not when it is gone): a window whose write was refused shows what is
    // stored when another workstation changed it meanwhile.
    bool stillAsRead(const Db &db) const;

private:
    template <RecordKind K>
    friend class Image;
    // The image of the record that `row` (a row the reader read, selecting
    // at least the shape's key and columns under their own names) holds.
    // Throws DbError when a column is missing from the row, a fault of the
    // reader's statement, not of the data. The columns are found by their
    // place in the row, looked up once for rows of one layout (a reader's
    // thousands of rows cost one look-up, not one per column and row).
    RecordImage(const RecordShape &shape, const QSqlRecord &row);
    // The same from the row a query stands on, read by place: no record of
    // the row is made (a reader of thousands of rows makes none), and the
    // places are found once per statement.
    RecordImage(const RecordShape &shape, const QSqlQuery &query);
    // The image of a row kept as read (KeptImages): a view of what the
    // read holds, whose values are made only when a write compares them.
    explicit RecordImage(const KeptRow &row);
    // The record's image as stored now: nothing when it is not there.
    static std::optional<RecordImage> read(const Db &db, const RecordShape &shape, const QVariant &key);
    // The value of the compared column at `i` (in the shape's columns).
    QVariant valueAt(qsizetype i) const;
    qsizetype valueCount() const;

    const RecordShape *shape_ = nullptr;  // a kind's shape lives as long as the program
    QVariant key_;
    QVariantList values_;  // one for each compared column, as read; none for a kept row
    std::shared_ptr<const KeptRows> kept_;  // a kept row's: its key at kept_first_, its columns after it
    qsizetype keptFirst_ = 0;
};

// Holds the record of `asRead` until the transaction ends (Lock::Update for
// its own update or delete, Lock::Share for writes of rows under it) and
// compares it with the image: WriteResult::gone(which) when it is no more,
// changedMeanwhile(which) when a column of the image reads otherwise now;
// the stored row (with the columns `alsoRead` names) when it stands as read.
// Must run inside a transaction (throws DbError otherwise). A hold that
// stands also gives the write its Held (Held.h), which the helpers that
// write for it take.
struct HoldOutcome {
    std::optional<WriteResult> refusal;
    QSqlRecord stored;
    std::optional<Held> held = std::nullopt;
    explicit operator bool() const { return !refusal; }
};
HoldOutcome holdAsRead(const Db &db, const RecordImage &asRead, Lock lock, const QString &which = {},
                       const QStringList &alsoRead = {});

// How many compared values images of kept rows have made since the program
// started: a reader makes none, a write those of the rows it compares.
qint64 keptImageValuesMade();

// The text a value is compared by: one text per value, alike for the two
// databases' ways of handing back a value (a NULL, a number, a date).
QString comparedText(const QVariant &value);

}  // namespace db
