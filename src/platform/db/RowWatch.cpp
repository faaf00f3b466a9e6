#include "platform/db/RowWatch.h"

#include "platform/db/HeldRows.h"
#include "platform/db/SqlNames.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlRecord>

namespace db {

namespace {

// Whether the session asked for the rows changed inside triggers, or for
// every row: the test of every row another program changes.
QString rowCondition() {
    return QStringLiteral("current_setting('%1', true) = 'all' OR (pg_trigger_depth() > 0 AND "
                          "current_setting('%1', true) = 'on')")
        .arg(kRowWatchSetting);
}

QString named(const QString &what) {
    return QStringLiteral("CREATE TRIGGER tw_%1 %2")
        .arg(QString::fromLatin1(QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Sha1).toHex().left(12)),
             what);
}

}  // namespace

QStringList rowWatchTriggers(const SchemaModel &model) {
    QStringList out;
    for (const QString &name : model.tableNames()) {
        const TableModel *t = model.table(name);
        if (!t->notARecord.isEmpty() || !isPlainName(t->name))
            continue;
        QStringList args{QLatin1Char('\'') + t->identity + QLatin1Char('\'')};
        for (const QString &c : t->addedRowColumns)
            args << QLatin1Char('\'') + c + QLatin1Char('\'');
        out << named(QStringLiteral("AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW WHEN (%2) "
                                    "EXECUTE FUNCTION tw_行变动(%3)")
                         .arg(t->name, rowCondition(), args.join(QStringLiteral(", "))));
        out << named(QStringLiteral("AFTER TRUNCATE ON %1 FOR EACH STATEMENT WHEN (current_setting('%2', true) IN "
                                    "('on', 'all')) EXECUTE FUNCTION tw_行变动()")
                         .arg(t->name, kRowWatchSetting));
    }
    return out;
}

QString rowWatchTriggerName(const QString &statement) { return statement.section(QLatin1Char(' '), 2, 2); }

void dropStaleRowWatch(const Db &db, const SchemaModel &model, const QStringList &made) {
    QSet<QString> wanted;
    for (const QString &statement : made)
        wanted.insert(rowWatchTriggerName(statement).toLower());
    const auto rows = db.rows(QStringLiteral(
        "SELECT c.relname, t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_proc p ON p.oid = t.tgfoid "
        "WHERE n.nspname = current_schema() AND p.proname = 'tw_行变动' ORDER BY 1, 2"));
    for (const QSqlRecord &r : rows) {
        const QString table = r.value(0).toString(), trigger = r.value(1).toString();
        // A table this build does not know is a later build's: its watch
        // stays as that build made it.
        if (wanted.contains(trigger.toLower()) || !model.table(table) || !isPlainName(table) || !isPlainName(trigger))
            continue;
        db.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table));
    }
}

}  // namespace db
