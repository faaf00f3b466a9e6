#pragma once
#include "platform/db/HeldRows.h"
#include "platform/db/RecordCheck.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <concepts>
#include <cstddef>
#include <optional>
#include <vector>

// A record's image as a type of its own: Image<K> for each kind K of record
// (a register contract, a plan row of a contract, a fund's member), so that a
// write can be handed only an image of the kind it writes, read from a row,
// and writes the key that image holds. There is no empty image, no image made
// of a key alone and no image of one kind passed for another: none of them
// compiles.
//
// A kind is a class of the record's own data code:
//
//   class RegisteredContract {
//   public:
//       static const db::RecordShape &shape();  // table, key, the columns compared
//   private:
//       TESSALY_IMAGE_READERS(RegisteredContract)
//       friend std::optional<Contract> loadContract(const db::Db &, qint64);
//   };
//
// and only the functions it names as friends (its readers) make its images,
// from the rows they read (imageOf), or its list handles (handleOf).
//
// A row under a record names its parent: `using Parent = P;` and
// `static QString parentColumn();`, the column of the row (one of its
// shape's columns) that holds the parent's key, or, with
// `static QString parentValueColumn();`, the value of that column of the
// parent's image (a contract's 合同编号 where the rows under it name the
// contract by number). A kind says so by its base:
//
//   class FilingPlanRow : public db::RowUnderValue<FiledContract, u"合同编号"> { ... };
//   class FormLine : public db::RowUnderKey<FormRecord, u"报销单ID"> { ... };
namespace db {

// A column's name as a template argument (u"合同编号").
template <std::size_t N>
struct ColumnName {
    char16_t text[N]{};
    constexpr ColumnName(const char16_t (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
    QString toString() const { return QString::fromUtf16(text, qsizetype(N - 1)); }
};

// A row whose `Column` holds its parent's key.
template <class P, ColumnName Column>
struct RowUnderKey {
    using Parent = P;
    static QString parentColumn() { return Column.toString(); }
};

// A row whose `Column` holds the value of the parent's `ParentColumn` (by
// default the column of the same name).
template <class P, ColumnName Column, ColumnName ParentColumn = Column>
struct RowUnderValue : RowUnderKey<P, Column> {
    static QString parentValueColumn() { return ParentColumn.toString(); }
};

template <class K>
concept RowUnderRecord = RecordKind<K> && RecordKind<typename K::Parent> && requires {
    { K::parentColumn() } -> std::convertible_to<QString>;
};

template <RecordKind K>
class Image {
public:
    using Kind = K;

    const QVariant &key() const { return image_.key(); }
    // The value of one of the shape's columns as read.
    QVariant value(const QString &column) const { return image_.value(column); }
    // Whether the record, read now outside any hold, still is as read: a
    // window whose write was refused shows what is stored when another
    // workstation changed it meanwhile.
    bool stillAsRead(const Db &db) const { return image_.stillAsRead(db); }
    bool sameAs(const Image &other) const { return image_.sameAs(other.image_); }
    // The parent's key, or its value that the row names it by.
    QVariant parentKey() const
        requires RowUnderRecord<K>
    {
        return image_.value(K::parentColumn());
    }
    // The untyped image the holds below compare.
    const RecordImage &untyped() const { return image_; }

private:
    explicit Image(const QSqlRecord &row) : image_(K::shape(), row) { (void)KindRegistration<K>::done; }
    explicit Image(const QSqlQuery &query) : image_(K::shape(), query) { (void)KindRegistration<K>::done; }
    // A row kept as read (KeptImages), of this kind's shape.
    explicit Image(const KeptRow &row) : image_(ofShape(row)) { (void)KindRegistration<K>::done; }
    static const KeptRow &ofShape(const KeptRow &row) {
        if (row.shape != &K::shape())
            throw DbError(-1, QStringLiteral("记录核对：保留的行不是表 %1 的记录").arg(K::shape().table));
        return row;
    }
    friend K;
    RecordImage image_;
};

// A record acted on from a list that shows nothing of it (a delete from a
// list, a decision from an in-tray): its key alone, made by its list's reader
// from a row it read. Writes that take it check that the record is there and
// in a state that offers the action; they change no column an image of the
// record covers.
template <RecordKind K>
class ListHandle;

// The keys of the rows of `shape`'s table whose `column` (a fixed name of
// the program's, never outside text) holds `value`, in key order: what a
// kind's handlesWhere makes its list handles of.
QVariantList keysWhere(const Db &db, const RecordShape &shape, const QString &column, const QVariant &value);

// What only a list handle, or a row its own write inserted, lets a write
// hold by its key: no caller holds a record by a key it names itself.
class HoldByKey {
    // Holds the record of `shape` whose key is `key` (see holdListed below).
    static HoldOutcome listed(const Db &db, const RecordShape &shape, const QVariant &key, Lock lock,
                              const QString &which, const QStringList &alsoRead);
    template <RecordKind K>
    friend class ListHandle;
    template <RecordKind K>
    friend HoldOutcome holdInserted(const Db &db, const QVariant &key);
};

template <RecordKind K>
class ListHandle {
public:
    using Kind = K;
    const QVariant &key() const { return key_; }
    // Holds the record it names (holdListed below).
    HoldOutcome hold(const Db &db, Lock lock, const QString &which, const QStringList &alsoRead) const {
        return HoldByKey::listed(db, K::shape(), key_, lock, which, alsoRead);
    }

private:
    explicit ListHandle(QVariant key) : key_(std::move(key)) { (void)KindRegistration<K>::done; }
    friend K;
    QVariant key_;
};

// Holds the record of `asRead` (see the untyped holdAsRead in
// RecordCheck.h): gone, changed meanwhile, or the stored row with the
// columns `alsoRead` names.
template <RecordKind K>
HoldOutcome holdAsRead(const Db &db, const Image<K> &asRead, Lock lock, const QString &which = {},
                       const QStringList &alsoRead = {}) {
    return holdAsRead(db, asRead.untyped(), lock, which, alsoRead);
}

// Holds the record a list handle names: gone when it is no more, otherwise
// the stored row with the key and the columns `alsoRead` names (its state).
// Must run inside a transaction.
template <RecordKind K>
HoldOutcome holdListed(const Db &db, const ListHandle<K> &listed, Lock lock, const QString &which = {},
                       const QStringList &alsoRead = {}) {
    return listed.hold(db, lock, which, alsoRead);
}

// Holds for update a record the open write inserted itself (its new
// contract, say), for the helpers that take the write's hold: throws
// DbError for a row this write did not insert.
bool wasInsertedByThisWrite(const Db &db, const RecordShape &shape, const QVariant &key);
template <RecordKind K>
HoldOutcome holdInserted(const Db &db, const QVariant &key) {
    if (!wasInsertedByThisWrite(db, K::shape(), key))
        throw DbError(-1, QStringLiteral("只能持有本次写入新增的%1记录").arg(K::shape().table));
    return HoldByKey::listed(db, K::shape(), key, Lock::Update, {}, {});
}

// The value of the parent's image that a row under it names it by.
template <RowUnderRecord K>
QVariant parentValueOf(const Image<typename K::Parent> &parent) {
    if constexpr (requires { K::parentValueColumn(); })
        return parent.value(K::parentValueColumn());
    else
        return parent.key();
}

// Whether the row's image is of a row under the parent's image: a write of a
// row under a record takes both, and a row of another record is refused, not
// written under this one.
template <RowUnderRecord K>
bool isUnder(const Image<K> &row, const Image<typename K::Parent> &parent) {
    return comparedText(row.parentKey()) == comparedText(parentValueOf<K>(parent));
}

// What a write of a row under a record says of a row that is not under it.
WriteResult notUnderRecord(const QString &which);

// Every row under one record as a window read them (a fund's members, a
// route's steps, a type's steps): a write that changes rows beside the one
// the user picked (renumbers places, clears other marks, swaps a neighbour)
// takes it and holds them all (holdList), so that none it changes was
// changed, added or removed meanwhile. Made only by the kind's readers, from
// the images of the rows they read under one parent.
template <RowUnderRecord K>
class ListImage {
public:
    // The parent's key, or its value the rows name it by.
    const QVariant &parentValue() const { return parentValue_; }
    const std::vector<Image<K>> &rows() const { return rows_; }

private:
    ListImage(QVariant parentValue, std::vector<Image<K>> rows)
        : parentValue_(std::move(parentValue)), rows_(std::move(rows)) {}
    friend K;
    QVariant parentValue_;
    std::vector<Image<K>> rows_;
};

// What holdList gives: refused (changed meanwhile, the parent not the list's)
// or every row held.
struct ListHoldOutcome {
    std::optional<WriteResult> refusal;
    explicit operator bool() const { return !refusal; }
};
// The untyped hold of holdList: every row of `shape`'s table whose
// `parentColumn` holds `parentValue` is locked, and each must read as one of
// `asRead` (no row added, none removed, none changed).
ListHoldOutcome holdRowsAsRead(const Db &db, const RecordShape &shape, const QString &parentColumn,
                               const QVariant &parentValue, const std::vector<const RecordImage *> &asRead, Lock lock,
                               const QString &which);

// Holds every row under the parent as the list image read them: changed
// meanwhile when one was added, removed or changed in any column its image
// compares (its place included); refused when the list is not the parent's.
// Each row is then the write's to change. The caller holds the parent.
template <RowUnderRecord K>
ListHoldOutcome holdList(const Db &db, const Image<typename K::Parent> &parent, const ListImage<K> &list, Lock lock,
                         const QString &which = {}) {
    (void)KindRegistration<K>::done;
    if (comparedText(list.parentValue()) != comparedText(parentValueOf<K>(parent)))
        return {notUnderRecord(which)};
    std::vector<const RecordImage *> rows;
    for (const Image<K> &r : list.rows())
        rows.push_back(&r.untyped());
    return holdRowsAsRead(db, K::shape(), K::parentColumn(), list.parentValue(), rows, lock, which);
}

// Holds a row under the record the caller has held (as `parent`): refused
// when the row's image is not under the parent's, then as holdAsRead (its
// parent column is part of its image, so a row moved to another record
// meanwhile is changed meanwhile).
template <RowUnderRecord K>
HoldOutcome holdUnder(const Db &db, const Image<typename K::Parent> &parent, const Image<K> &row, Lock lock,
                      const QString &which = {}, const QStringList &alsoRead = {}) {
    (void)KindRegistration<K>::done;
    if (!isUnder(row, parent))
        return {notUnderRecord(which), {}};
    return holdAsRead(db, row.untyped(), lock, which, alsoRead);
}

// The rows that go with a record when it goes, which no window compared:
// every row the schema declares under it ("-- rows under: …", with the
// column that names the record), and the rows under those in turn. Only a
// kind's own delete holds them, through its kind (TESSALY_RECORD_DELETE
// below), for the record it holds for update: no caller names a table or a
// column to hold.
class RowsGoingWith {
    // Holds them for the delete of `record`, a hold for update of a record
    // of `shape` standing in the transaction open on `db` (throws DbError
    // otherwise).
    static void holdUnder(const Db &db, const RecordShape &shape, const Held &record);
    // Holds every row of `table` (of no key of its own) that the schema
    // declares under `record` by a column of its own, under the same terms.
    static void holdKeylessUnder(const Db &db, const Held &record, const QString &table);
    template <RecordKind K>
    friend class DeletionOf;
    template <ColumnName Table>
    friend class KeylessRowsUnder;
};

// What a kind's delete holds with the record (see RowsGoingWith), offered to
// the kind alone.
template <RecordKind K>
class DeletionOf {
    static void holdRowsGoingWith(const Db &db, const Held &record) {
        RowsGoingWith::holdUnder(db, K::shape(), record);
    }
    friend K;
};

// Rows with no key of their own (written by another program), which no
// window reads one by one and a list image cannot name: they go with an act
// on the record they stand under (a form's payment bookings, given back when
// the form ends unpaid), all of them as they stand. A class of the rows'
// own data code derives from KeylessRowsUnder<u"table">; only it and its
// friends hold them, under a record the act holds for update, by the column
// the schema's "-- rows under:" line names.
template <ColumnName Table>
class KeylessRowsUnder {
protected:
    static void holdAllUnder(const Db &db, const Held &record) {
        RowsGoingWith::holdKeylessUnder(db, record, Table.toString());
    }
};

}  // namespace db

// What a kind of record that is deleted with the rows under it writes in
// its private part: its friends (the delete it names) then hold those rows
// with Kind::holdRowsGoingWith(db, heldRecord).
#define TESSALY_RECORD_DELETE(Kind)                                                     \
    static void holdRowsGoingWith(const ::db::Db &db, const ::db::Held &record) {       \
        ::db::DeletionOf<Kind>::holdRowsGoingWith(db, record);                          \
    }

// What a kind writes in its private part to let the friends it names make
// its images and list handles.
#define TESSALY_IMAGE_READERS(Kind)                                                                      \
    static ::db::Image<Kind> imageOf(const QSqlRecord &row) { return ::db::Image<Kind>(row); }             \
    static ::db::Image<Kind> imageOf(const QSqlQuery &query) { return ::db::Image<Kind>(query); }          \
    static ::db::Image<Kind> imageOf(const ::db::KeptRow &row) { return ::db::Image<Kind>(row); }         \
    static ::db::ListHandle<Kind> handleOf(const QVariant &key) { return ::db::ListHandle<Kind>(key); }    \
    static std::vector<::db::ListHandle<Kind>> handlesWhere(const ::db::Db &db, const QString &column,      \
                                                            const QVariant &value) {                        \
        std::vector<::db::ListHandle<Kind>> out;                                                         \
        for (const QVariant &key : ::db::keysWhere(db, Kind::shape(), column, value))                    \
            out.push_back(::db::ListHandle<Kind>(key));                                                  \
        return out;                                                                                      \
    }                                                                                                    \
    template <class Self = Kind>                                                                         \
        requires ::db::RowUnderRecord<Self>                                                              \
    static ::db::ListImage<Self> listImageOf(const QVariant &parentValue, std::vector<::db::Image<Self>> rows) { \
        return ::db::ListImage<Self>(parentValue, std::move(rows));                                      \
    }
