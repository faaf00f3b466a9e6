/*
 * Collects the statements a piece of work sends and reads the database's plan for each one a test
 * picks. statementsOf returns pairs of text and values, the form planOf takes, and scansATable
 * judges the lines planOf returns. Plans come from the shared connection, whichever connection ran
 * the work.
 */
#include "support/QueryPlans.h"

#include "platform/db/Db.h"
#include "platform/db/SentStatements.h"
#include "support/TestDb.h"

namespace test {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A statement with its values written in as quoted texts, for PostgreSQL's
// EXPLAIN, which a prepared statement cannot be.
QString withValuesWrittenIn(const QString &sql, const QVariantList &values) {
    QString out;
    qsizetype next = 0;
    for (const QChar c : sql) {
        // A question mark is replaced only while values are left; a further one stays in the text
        // as it is.
        if (c == QLatin1Char('?') && next < values.size())
            out += QLatin1Char('\'') + db::toBindable(values[next++]).toString().replace(s("'"), s("''")) + QLatin1Char('\'');
        else
            out += c;
    }
    return out;
}

}  // namespace

std::vector<std::pair<QString, QVariantList>> statementsOf(const std::function<void()> &work) {
    return db::statementsSentBy(work);
}

QStringList planOf(const QString &sql, const QVariantList &values) {
    QStringList out;
    if (usingPostgres()) {
        db::Db::shared().exec(s("SET enable_seqscan = off"));
        for (const QSqlRecord &r : db::Db::shared().rows(s("EXPLAIN ") + withValuesWrittenIn(sql, values)))
            out << r.value(0).toString();
        // The shared connection outlives this call, so the planner's setting is put back before
        // the plan is returned.
        db::Db::shared().exec(s("RESET enable_seqscan"));
        return out;
    }
    for (const QSqlRecord &r : db::Db::shared().rows(s("EXPLAIN QUERY PLAN ") + sql, values))
        out << r.value(3).toString();
    return out;
}

// PostgreSQL indents its steps and may put an arrow or "Parallel" before "Seq Scan", so that is
// looked for anywhere in the line. SQLite's step begins with the word: "SEARCH t USING INDEX"
// passes, while "SCAN t USING INDEX" counts as a scan, since it walks the whole index.
bool scansATable(const QStringList &plan) {
    for (const QString &step : plan)
        if (step.contains(s("Seq Scan")) || step.startsWith(s("SCAN ")))
            return true;
    return false;
}

}  // namespace test
