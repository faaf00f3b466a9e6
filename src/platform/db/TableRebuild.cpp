/*
 * Makes changes to a table that the database has no single statement for. On SQLite it edits the
 * text of the stored CREATE TABLE, item by item, then copies the rows into a table of the new
 * shape that takes the old one's place. On PostgreSQL it moves one column to the end through a
 * second column that takes its name. Both run several statements and open no transaction, so the
 * caller's transaction is what can undo a failure halfway.
 */
#include "platform/db/TableRebuild.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace db {

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Names here come from the system's own change files and the catalog,
// never from a user; quoted all the same.
QString quoted(const QString &name) {
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString unquoted(QString name) {
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('[') ||
                             name.front() == QLatin1Char('`')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// A column's name is taken to end at the first whitespace of its item.
QString firstWord(const QString &item) { return item.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0); }

bool isTableConstraint(const QString &item) {
    // The word boundary keeps columns apart from constraints: a column "unique_id" does not match,
    // because the underscore continues the word.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\b)"), kOptions);
    return re.match(item).hasMatch();
}

// Follows quotes and parentheses through a statement's text.
struct Nesting {
    // Counted from where the caller starts: listBounds() starts on the opening parenthesis,
    // tableItems() just after it.
    int depth = 0;
    QChar quote;
    // Takes the next character; true when it stands outside any quote.
    bool take(QChar ch) {
        if (!quote.isNull()) {
            // A doubled quote inside a string closes and at once reopens it, so the state after
            // the pair is right.
            if (ch == quote)
                quote = QChar();
            return false;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            return false;
        }
        // The depth is updated before the caller looks at it, so the parenthesis that closes the
        // list is seen at depth 0.
        depth += ch == QLatin1Char('(') ? 1 : ch == QLatin1Char(')') ? -1 : 0;
        return true;
    }
};

// Where the list of a CREATE TABLE statement opens and closes.
std::pair<int, int> listBounds(const QString &sql) {
    const int open = int(sql.indexOf(QLatin1Char('(')));
    Nesting nesting;
    // Without any parenthesis open is -1 and the loop does not run; then, as for a list that never
    // closes, the error below is thrown.
    for (int i = open; open >= 0 && i < sql.size(); ++i)
        if (nesting.take(sql[i]) && sql[i] == QLatin1Char(')') && nesting.depth == 0)
            return {open, i};
    throw DbError(-1, QStringLiteral("无法读出表的定义：") + sql.left(80));
}

// The column definition with one change made.
QString altered(const QString &item, const QString &action) {
    // The action is worded as after PostgreSQL's ALTER COLUMN. The patterns below are applied to
    // the item's text; whatever they do not touch stays as it was declared.
    static const QRegularExpression type(QStringLiteral(R"(^(?:SET\s+DATA\s+)?TYPE\s+(.+)$)"), kOptions);
    static const QRegularExpression setDefault(QStringLiteral(R"(^SET\s+DEFAULT\s+(.+)$)"), kOptions);
    // Marks where the type ends: the first of these words after the name starts the constraints,
    // which a change of type keeps.
    static const QRegularExpression constraints(
        QStringLiteral(R"(\s+(CONSTRAINT|PRIMARY|NOT|NULL|UNIQUE|CHECK|DEFAULT|COLLATE|REFERENCES|GENERATED|AS)\b)"),
        kOptions);
    // A default is a parenthesised expression without inner parentheses, a quoted string, or a run
    // without spaces or commas.
    static const QRegularExpression defaultClause(
        QStringLiteral(R"(\s+DEFAULT\s+(\([^()]*\)|'([^']|'')*'|[^\s,]+))"), kOptions);
    static const QRegularExpression notNull(QStringLiteral(R"(\s+NOT\s+NULL\b)"), kOptions);
    static const QRegularExpression using_(QStringLiteral(R"(\bUSING\b)"), kOptions);

    const QString a = action.simplified();
    const QString trimmed = item.trimmed();
    const QString name = firstWord(trimmed);
    QString rest = trimmed.mid(name.size());
    // "a VARCHAR(20) NOT NULL" with "TYPE TEXT" becomes "a TEXT NOT NULL". A USING expression
    // falls through to the error at the end, since the rebuild copies values as they are and would
    // not evaluate it.
    if (const auto m = type.match(a); m.hasMatch() && !using_.match(a).hasMatch()) {
        const auto c = constraints.match(rest);
        return name + QLatin1Char(' ') + m.captured(1).trimmed() + (c.hasMatch() ? rest.mid(c.capturedStart()) : QString());
    }
    // The old default is taken out and the new one put last: "a INTEGER DEFAULT 0 NOT NULL" with
    // "SET DEFAULT 5" becomes "a INTEGER NOT NULL DEFAULT 5".
    if (const auto m = setDefault.match(a); m.hasMatch())
        return name + rest.remove(defaultClause) + QStringLiteral(" DEFAULT ") + m.captured(1).trimmed();
    if (a.compare(QLatin1String("DROP DEFAULT"), Qt::CaseInsensitive) == 0)
        return name + rest.remove(defaultClause);
    if (a.compare(QLatin1String("SET NOT NULL"), Qt::CaseInsensitive) == 0)
        return name + rest + (notNull.match(rest).hasMatch() ? QString() : QStringLiteral(" NOT NULL"));
    if (a.compare(QLatin1String("DROP NOT NULL"), Qt::CaseInsensitive) == 0)
        return name + rest.remove(notNull);
    throw DbError(-1, QStringLiteral("SQLite 数据库不能这样改变列 %1：%2").arg(unquoted(name), action));
}

// The column's definition after every other column, before the table's
// constraints.
void moveLast(QStringList &items, QStringList::iterator column) {
    // Copied first, because erasing invalidates the iterator. SQLite wants the columns before the
    // table constraints, so of a, b, PRIMARY KEY (a), moving a gives b, a, PRIMARY KEY (a).
    const QString item = *column;
    items.erase(column);
    const auto constraint = std::find_if(items.begin(), items.end(), isTableConstraint);
    items.insert(constraint, item);
}

}  // namespace

QStringList tableItems(const QString &createTable) {
    const auto [open, close] = listBounds(createTable);
    QStringList items;
    QString current;
    Nesting nesting;
    for (int i = open + 1; i < close; ++i) {
        const QChar ch = createTable[i];
        // Splits just at commas outside quotes and inner parentheses: "a INTEGER, b NUMERIC(10,
        // 2), UNIQUE (a, b)" gives three items.
        if (nesting.take(ch) && ch == QLatin1Char(',') && nesting.depth == 0) {
            items << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // No comma follows the last item, so it is added here.
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

QStringList declaredColumns(const QString &createTable) {
    QStringList out;
    for (const QString &item : tableItems(createTable))
        if (!isTableConstraint(item))
            out << unquoted(firstWord(item));
    return out;
}

void rebuildSqliteTable(const Db &db, const QString &table, const std::vector<ColumnAlteration> &alterations) {
    const auto definition = db.rows(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    if (definition.empty())
        throw DbError(-1, QStringLiteral("没有表 ") + table);
    // From here on the catalog's spelling is used, since the lookups by tbl_name and in
    // sqlite_sequence compare case.
    const QString name = definition.front().value(0).toString();
    const QString sql = definition.front().value(1).toString();

    // 1. The new shape: the stored definition with the columns changed.
    QStringList items = tableItems(sql);
    // Alterations apply in order, each to the result of those before it, so one column may be
    // altered several times.
    for (const ColumnAlteration &a : alterations) {
        auto it = std::find_if(items.begin(), items.end(), [&](const QString &item) {
            return !isTableConstraint(item) && unquoted(firstWord(item)).compare(a.column, Qt::CaseInsensitive) == 0;
        });
        if (it == items.end())
            throw DbError(-1, QStringLiteral("表 %1 没有列 %2").arg(name, a.column));
        if (a.action.simplified().compare(QLatin1String("MOVE LAST"), Qt::CaseInsensitive) == 0)
            moveLast(items, it);
        else
            *it = altered(*it, a.action);
    }
    const auto [open, close] = listBounds(sql);
    const QString rebuilt = name + QStringLiteral("_重建");
    // What follows the closing parenthesis, such as WITHOUT ROWID, is carried over.
    const QString newDefinition = QStringLiteral("CREATE TABLE ") + quoted(rebuilt) + QStringLiteral(" (\n    ") +
                                  items.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)") + sql.mid(close + 1);

    // 2. What goes with the table: its indexes, triggers and counter.
    QStringList companions;
    // Read before the drop, which removes them from the catalog. Indexes without a statement are
    // left out because the new table's own constraints make them again.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                                      "AND tbl_name = ? AND sql IS NOT NULL ORDER BY type, name"),
                                       {name}))
        companions << r.value(0).toString();
    // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; reading it before then
    // would fail.
    const bool counted = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_sequence'")).toInt() > 0;
    const QVariant counter =
        counted ? db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name}) : QVariant();
    QStringList columns;
    // Alterations neither add nor remove columns, so the old names fit both tables. Naming them on
    // both sides of the copy brings each value to its own column even when the order has changed.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name}))
        columns << quoted(r.value(0).toString());
    const QString columnList = columns.join(QStringLiteral(", "));

    // 3. Create, copy, drop, rename. Renaming with the legacy rule leaves the
    // triggers of other tables that name this one as they are; the current
    // rule would refuse the rename while the old table is gone.
    const QString restoreLegacy = QStringLiteral("PRAGMA legacy_alter_table = ") +
                                  db.scalar(QStringLiteral("PRAGMA legacy_alter_table")).toString();
    db.exec(QStringLiteral("PRAGMA legacy_alter_table = 1"));
    try {
        db.execDefinition(newDefinition);
        db.execDefinition(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(quoted(rebuilt), columnList, quoted(name)));
        db.execDefinition(QStringLiteral("DROP TABLE ") + quoted(name));
        db.execDefinition(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(rebuilt), quoted(name)));
    } catch (...) {
        db.exec(restoreLegacy);
        throw;
    }
    db.exec(restoreLegacy);

    // 4. The counter goes on from where it stood, not from the largest ID left.
    if (!counter.isNull()) {
        // The copy has already left a counter at the largest ID copied, and sqlite_sequence does
        // not keep names unique, so that row goes first. With 7 the largest ID left and a counter
        // of 12, the next ID is 13.
        db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {name});
        db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, counter});
    }
    // Run after the rename, as these statements name the table by its old name.
    for (const QString &c : companions)
        db.execDefinition(c);
}

void moveColumnLastOnPostgres(const Db &db, const QString &table, const QString &column) {
    // to_regclass gives null for an unknown table, so a missing table and a missing column both
    // end in the error below. An unquoted table name is folded to lower case, as the column is by
    // lower().
    const auto found = db.rows(
        QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                       "pg_get_expr(d.adbin, d.adrelid), EXISTS (SELECT 1 FROM pg_index x WHERE x.indrelid = c.oid "
                       "AND a.attnum = ANY (x.indkey)) "
                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                       "WHERE c.oid = to_regclass(?) AND a.attname = lower(?) AND NOT a.attisdropped"),
        {table, column});
    if (found.empty())
        throw DbError(-1, QStringLiteral("表 %1 没有列 %2").arg(table, column));
    const QSqlRecord &c = found.front();
    const QString t = quoted(c.value(0).toString()), name = c.value(1).toString();
    // Dropping the old column would drop an index on it as well, and nothing here would make it
    // again.
    if (c.value(5).toBool())
        throw DbError(-1, QStringLiteral("表 %1 的列 %2 有索引，不能移到末尾").arg(table, column));
    const QString moved = quoted(name + QStringLiteral("_移至末尾"));
    // Added with its type alone: existing rows hold null until the update, so NOT NULL would be
    // refused on a table with rows.
    db.execDefinition(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t, moved, c.value(2).toString()));
    db.execDefinition(QStringLiteral("UPDATE %1 SET %2 = %3").arg(t, moved, quoted(name)));
    db.execDefinition(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t, quoted(name)));
    db.execDefinition(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(t, moved, quoted(name)));
    // The default was read before the old column, and its default with it, was dropped.
    if (!c.value(4).isNull())
        db.execDefinition(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(t, quoted(name), c.value(4).toString()));
    // Comes last, when the rows already hold the copied values that PostgreSQL checks.
    if (c.value(3).toBool())
        db.execDefinition(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL").arg(t, quoted(name)));
}

}  // namespace db
