#include "platform/db/SentStatements.h"

#include "platform/db/Db.h"

namespace db {

std::vector<std::pair<QString, QVariantList>> statementsSentBy(const std::function<void()> &work) {
    std::vector<std::pair<QString, QVariantList>> statements;
    setStatementObserver([&](const QString &sql, const QVariantList &values) { statements.push_back({sql, values}); });
    try {
        work();
    } catch (...) {
        setStatementObserver({});
        throw;
    }
    setStatementObserver({});
    return statements;
}

}  // namespace db
