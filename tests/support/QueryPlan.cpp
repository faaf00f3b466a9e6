/*
 * Asks the connected database how it would run a statement and looks for table scans in the
 * answer. planOf chooses the form of EXPLAIN by the database in use and returns the steps as text
 * lines, which scansATable then searches for either database's wording.
 */
#include "support/QueryPlan.h"

#include "platform/db/Db.h"
#include "support/TestDb.h"

#include <QSqlRecord>

namespace test {

namespace {

// A statement with its values written in as quoted texts, for PostgreSQL's
// EXPLAIN, which a prepared statement cannot be.
QString withValuesWrittenIn(const QString &sql, const QVariantList &values) {
    // The values are used up from left to right, with quotes doubled: "a = ? AND b = ?" with
    // O'Neil and 5 becomes "a = 'O''Neil' AND b = '5'".
    QString out;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && next < values.size())
            out += QLatin1Char('\'') + db::toBindable(values[next++]).toString().replace(QStringLiteral("'"), QStringLiteral("''")) +
                   QLatin1Char('\'');
        else
            out += c;
    }
    return out;
}

}  // namespace

QStringList planOf(const QString &sql, const QVariantList &values) {
    QStringList out;
    if (usingPostgres()) {
        // This makes a sequential scan costly but does not forbid it, so one that still shows
        // means no index could serve. The setting belongs to the shared connection and is reset
        // below, or later statements would be planned with it too.
        db::Db::shared().exec(QStringLiteral("SET enable_seqscan = off"));
        for (const QSqlRecord &r : db::Db::shared().rows(QStringLiteral("EXPLAIN ") + withValuesWrittenIn(sql, values)))
            out << r.value(0).toString();
        db::Db::shared().exec(QStringLiteral("RESET enable_seqscan"));
        return out;
    }
    // Column 3 of SQLite's answer is the step's description; the columns before it are numbers.
    for (const QSqlRecord &r : db::Db::shared().rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values))
        out << r.value(3).toString();
    return out;
}

bool scansATable(const QStringList &plan) {
    for (const QString &step : plan)
        if (step.contains(QStringLiteral("Seq Scan")) || step.startsWith(QStringLiteral("SCAN ")))
            return true;
    return false;
}

}  // namespace test
