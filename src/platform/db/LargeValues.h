#pragma once
#include "platform/db/Db.h"

#include <QByteArray>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Large values (a file kept in a row) moved between the program and the
// database in pieces, so that neither the program nor the driver ever holds
// the whole value: bound whole, a value of 200 MB took some fifteen times
// its size on its way to PostgreSQL. The stored value stays one ordinary
// value of its column, which every reader of the column reads as before.
namespace db {

// Where one large value stands: a table, its large-object column and its key
// column (the caller's fixed names, never outside text) and the row's key.
struct LargeValueAt {
    QString table, column, keyColumn;
    QVariant key;
};

// The most bytes a piece below holds.
inline constexpr qint64 kLargeValuePiece = 512 * 1024;

// Appends `length` bytes, handed over in order through write(), to the value
// (a NULL counts as empty; what it held stays in front). Made inside the
// caller's transaction (it throws DbError outside one, or when the row is not
// there), which then holds the row; finish() makes the value whole, and until
// then, or when the transaction rolls back, the value is as it was.
// SQLite writes the pieces into the row's value in place, without holding
// the value in memory where the column is the row's last (in the middle of
// a row it is made whole first); PostgreSQL gathers them in a large object
// of the server's, which then becomes the value by one statement and is
// dropped. Neither copies the bytes written so far.
class LargeValueWriter {
public:
    LargeValueWriter(const Db &db, const LargeValueAt &at, qint64 length);
    ~LargeValueWriter();
    LargeValueWriter(const LargeValueWriter &) = delete;
    LargeValueWriter &operator=(const LargeValueWriter &) = delete;

    // The next piece; more bytes than `length` in all throw DbError.
    void write(const QByteArray &piece);
    // Throws DbError when fewer than `length` bytes came.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The value's length in bytes, nothing when it is NULL. Throws DbError when
// the row is not there.
std::optional<qint64> largeValueLength(const Db &db, const LargeValueAt &at);

// Hands the value to `take` in order, piece by piece (each at most
// kLargeValuePiece bytes): false, with nothing handed, when it is NULL; an
// empty value hands nothing and gives true. Throws DbError when the row is
// not there; what `take` throws ends the reading and goes to the caller.
bool readLargeValue(const Db &db, const LargeValueAt &at, const std::function<void(const QByteArray &)> &take);

}  // namespace db
