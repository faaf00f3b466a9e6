/*
 * Makes chosen writes fail through a trigger that raises an error before the row is written; the
 * constructor creates it on the shared connection and the destructor drops it there. The trigger's
 * name is fixed, so a SQLite database can hold only one at a time.
 */
#include "support/FailingWrite.h"

#include "support/TestDb.h"

#include <QSqlError>
#include <QSqlQuery>

namespace test {

namespace {

// Trigger bodies hold ';', which the layer's one-statement check refuses;
// these texts are the test's own.
void run(const QString &sql) {
    QSqlQuery q(db::Db::shared().database());
    if (!q.exec(sql))
        throw db::DbError(-1, q.lastError().text() + QStringLiteral(" in: ") + sql);
}

}  // namespace

FailingWrite::FailingWrite(const QString &table, const QString &event, const QString &condition,
                           const QString &sqlState)
    : table_(table) {
    if (usingPostgres()) {
        // The state is the test's own text, made of digits and capitals.
        const QString state = sqlState.isEmpty() ? QString() : QStringLiteral(" USING ERRCODE = '%1'").arg(sqlState);
        // Replaces an earlier function, because the destructor drops the trigger alone and leaves
        // the function behind.
        run(QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse_write() RETURNS trigger AS $$ "
                           "BEGIN RAISE EXCEPTION 'test: write refused'%1; END $$ LANGUAGE plpgsql")
                .arg(state));
        // One arg call fills all three places, so a %1 inside the condition is not taken for a
        // placeholder.
        run(QStringLiteral("CREATE TRIGGER test_refuse_write BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                           "EXECUTE FUNCTION test_refuse_write()")
                .arg(event, table, condition));
    } else {
        run(QStringLiteral("CREATE TRIGGER test_refuse_write BEFORE %1 ON %2 FOR EACH ROW WHEN %3 "
                           "BEGIN SELECT RAISE(ABORT, 'test: write refused'); END")
                .arg(event, table, condition));
    }
}

FailingWrite::~FailingWrite() {
    // An exception leaving a destructor would end the program, so a drop that fails is passed
    // over.
    try {
        run(usingPostgres() ? QStringLiteral("DROP TRIGGER test_refuse_write ON ") + table_
                            : QStringLiteral("DROP TRIGGER test_refuse_write"));
    } catch (const db::DbError &) {
    }
}

}  // namespace test
