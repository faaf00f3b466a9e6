#pragma once
// The same statements a figure runs, read as bare as a program can read
// them: the yardstick each figure of the benchmark tables is set beside.
#include "platform/db/Db.h"

#include <QStringList>
#include <memory>

namespace bench {

// The statements of a file that "TOOL CONN sql FIGURE" printed: split at
// the semicolons that end them, outside quoted text.
QStringList statementsOfFile(const QString &path);

// Each statement prepared once on the connection's own handle (SQLite's or
// libpq's, under the driver), then, at each pass, executed, every row
// stepped and every column read as text, nothing kept. No value is
// converted, decoded or stored: what is left is the database's own work
// and the bytes it hands over.
class BareReader {
public:
    BareReader(const db::Db &db, const QStringList &statements);
    ~BareReader();
    BareReader(const BareReader &) = delete;
    BareReader &operator=(const BareReader &) = delete;

    // One pass over the statements; the bytes of text read.
    qint64 pass();

private:
    struct Handles;
    std::unique_ptr<Handles> h_;
};

}  // namespace bench
