#pragma once
// The same statements a figure runs, with the same values, read as bare as a
// program can read them: the yardstick each figure of the benchmark tables
// is set beside.
#include "platform/db/Db.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

struct Statement {
    QString sql;  // with "?" for its values, as the program sends it
    QVariantList values;
};

// The statements `work` sends, with the values bound to them (as bound:
// dates as text, amounts as exact decimals), without the transactions'
// BEGIN, COMMIT and ROLLBACK.
std::vector<Statement> statementsOf(const std::function<void()> &work);
void writeStatements(const std::vector<Statement> &statements, const QString &path);
std::vector<Statement> readStatements(const QString &path);

// Each statement prepared once on the connection's own handle (SQLite's, or
// libpq's under the driver, as a server-side prepared statement with the
// same parameters the program's has), then, at each pass, its values bound,
// executed, every row stepped and every column read as text, nothing kept.
// No value is converted, decoded or stored: what is left is the database's
// own work and the bytes it hands over.
class BareReader {
public:
    BareReader(const db::Db &db, const std::vector<Statement> &statements);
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
