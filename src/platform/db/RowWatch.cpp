#include "platform/db/RowWatch.h"

#include "platform/db/Db.h"
#include "platform/db/HeldRows.h"
#include "platform/db/SqlNames.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlRecord>

namespace db {

namespace {

// Whether the session asked for the rows changed inside triggers, or for
// every row: the test of every row another program changes. A trigger's
// condition takes no bound value: the setting's name (kRowWatchSetting)
// stands in the text as the program's own constant.
const QString kRowCondition = QStringLiteral(
    "current_setting('tessaly.watch', true) = 'all' OR (pg_trigger_depth() > 0 AND "
    "current_setting('tessaly.watch', true) = 'on')");
const QString kTruncateCondition = QStringLiteral("current_setting('tessaly.watch', true) IN ('on', 'all')");

// The watch's arguments for a table: its identity column (empty: its whole
// row) and the columns of an added row, as literals of the trigger. A
// trigger's arguments take no bound value either: each is a name of the
// schema, refused unless it is a plain name.
QString watchArguments(const TableModel &t) {
    QStringList args;
    for (const QString &c : QStringList{t.identity} + t.addedRowColumns) {
        if (!c.isEmpty() && !isPlainName(c))
            throw DbError(-1, QStringLiteral("表 %1 的列名 %2 不能写入监视的触发器").arg(t.name, c));
        args << QLatin1Char('\'') + c + QLatin1Char('\'');
    }
    return args.join(QStringLiteral(", "));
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
        if (!t->notARecord.isEmpty())
            continue;
        if (!isPlainName(t->name))
            throw DbError(-1, QStringLiteral("表名 %1 不能写入监视的触发器").arg(t->name));
        out << named(QStringLiteral("AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW WHEN (%2) "
                                    "EXECUTE FUNCTION tw_行变动(%3)")
                         .arg(t->name, kRowCondition, watchArguments(*t)));
        out << named(QStringLiteral("AFTER TRUNCATE ON %1 FOR EACH STATEMENT WHEN (%2) EXECUTE FUNCTION tw_行变动()")
                         .arg(t->name, kTruncateCondition));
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
