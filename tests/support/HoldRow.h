#pragma once
#include "platform/db/Image.h"

// A test's own kind of any table's rows, with a reader that names a row by
// its key: what a test holds to hand a helper a write's hold (or another
// table's, or one whose transaction ended) without going through a window's
// reader. The program's code has no such reader.
namespace test {

template <db::ColumnName Table, db::ColumnName Key>
class RowOf {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(Table.toString(), Key.toString());
        return shape;
    }
    static db::ListHandle<RowOf> listed(const QVariant &key) { return handleOf(key); }

private:
    TESSALY_IMAGE_READERS(RowOf)
};

// Holds the row of `Table` whose `Key` is `key`, as a write's hold.
template <db::ColumnName Table, db::ColumnName Key>
db::HoldOutcome holdRow(const db::Db &db, const QVariant &key, db::Lock lock) {
    return db::holdListed(db, RowOf<Table, Key>::listed(key), lock);
}

}  // namespace test
