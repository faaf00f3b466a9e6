/*
 * Turns a database's own catalog into a map of schema objects and compares two such maps. A full
 * read gathers tables, columns, indexes, constraints and triggers, and on PostgreSQL functions,
 * each through add(); the outline read takes columns and index names in one statement.
 * changesBetween() then compares nothing but keys and definition strings, so a reader has to write
 * the same structure as the same text in any two databases of one kind. SQLite and PostgreSQL word
 * their definitions differently, so shapes of the two kinds do not compare.
 */
#include "platform/db/SchemaShape.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlRecord>

namespace db {

namespace {

// Assigns to the key, so entering an object again replaces its entry. addColumnOrIndex() relies on
// this when it enters the table anew with each of its columns.
void add(SchemaShape &s, SchemaObject kind, const QString &table, const QString &name, const QString &definition,
         const QString &type = QString(), int position = 0) {
    s.objects[{kind, name.toLower()}] = {name, definition, type, table, position};
}

QString text(const QSqlRecord &r, int i) { return r.value(i).toString(); }

// What two databases compare of a column.
QString columnDefinition(const QString &type, bool notNull, const QVariant &defaultValue, const char *key) {
    // Built in a fixed order, whatever the order in the table's statement: a type INTEGER that is
    // not null with default 0 gives "INTEGER NOT NULL DEFAULT 0".
    QString def = type;
    if (notNull)
        def += QStringLiteral(" NOT NULL");
    // A null value means that the column has no default. Otherwise it is the catalog's text of the
    // expression, so a string default keeps its quotes here.
    if (!defaultValue.isNull())
        def += QStringLiteral(" DEFAULT ") + defaultValue.toString();
    if (key)
        def += QLatin1Char(' ') + QLatin1String(key);
    return def;
}

// ---------------------------------------------------------------- SQLite

// The condition of a partial index, as its statement gives it.
QString partialCondition(const QString &indexSql) {
    // The WHERE has to follow a closing parenthesis, the one that ends the column list: "CREATE
    // INDEX i ON t (a) WHERE b > 0" gives " WHERE b > 0". The dot also matches line breaks, since
    // a condition may run over several lines.
    static const QRegularExpression re(QStringLiteral(R"(\)\s*WHERE\s+(.*)$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(indexSql);
    // Whitespace is collapsed, so a condition that is merely laid out differently compares equal.
    // An index without a condition adds nothing to its definition.
    return m.hasMatch() ? QStringLiteral(" WHERE ") + m.captured(1).simplified() : QString();
}

// Enters the table's indexes under one of two kinds, by the origin SQLite reports: "c" for one
// made by CREATE INDEX, "pk" or "u" for one that a constraint of the table brought along. A
// primary key that is the rowid itself has no index, and so shows just in its column's definition.
void readSqliteIndexes(const Db &db, SchemaShape &s, const QString &table) {
    for (const QSqlRecord &ix :
         db.rows(QStringLiteral("SELECT l.name, l.\"unique\", l.origin, m.sql FROM pragma_index_list(?) l "
                                "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name"),
                 {table})) {
        QStringList columns;
        // The order by seqno matters: an index on (a, b) is not the one on (b, a), and the joined
        // list must tell them apart.
        for (const QSqlRecord &c :
             db.rows(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {text(ix, 0)}))
            columns << text(c, 0);
        const QString on = table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString origin = text(ix, 2);
        if (origin == QLatin1String("c")) {
            // A unique index on a and b of table t with a condition reads "UNIQUE ON t (a, b)
            // WHERE b > 0". The definition is composed here instead of taken from the stored
            // statement, so quoting and layout in that statement's column list do not count.
            add(s, SchemaObject::Index, table, text(ix, 0),
                (ix.value(1).toInt() ? QStringLiteral("UNIQUE ON ") : QStringLiteral("ON ")) + on +
                    partialCondition(text(ix, 3)));
        } else {
            // Made by a UNIQUE or PRIMARY KEY of the table: named after its columns,
            // since SQLite numbers these indexes in the order they were declared.
            const QString what = origin == QLatin1String("pk") ? QStringLiteral("PRIMARY KEY ") : QStringLiteral("UNIQUE ");
            // Name and definition are the same text, so a constraint moved to other columns is
            // reported as one removed and one added, not as changed.
            add(s, SchemaObject::Constraint, table, what + on, what + on);
        }
    }
}

// A row of the column reads below: a column, or where its position is 0
// the name of an index.
void addColumnOrIndex(SchemaShape &s, const QSqlRecord &c, const QString &type, const char *key) {
    // Both column reads must select in this order: table, name, type, not null, default, key or
    // identity, position. An index row fills the first two and the last.
    const QString table = text(c, 0);
    const int position = c.value(6).toInt();
    // Real columns start at 1: PostgreSQL counts attnum from there, and the SQLite read adds 1 to
    // cid, which starts at 0. That leaves 0 free to mark an index.
    if (position == 0) {
        add(s, SchemaObject::Index, table, text(c, 1), QString());
        return;
    }
    // In an outline read this is what enters the tables. The full reads enter them on their own as
    // well.
    add(s, SchemaObject::Table, table, table, QString());
    add(s, SchemaObject::Column, table, table + QLatin1Char('.') + text(c, 1),
        columnDefinition(type, c.value(3).toBool(), c.value(4), key), type, position);
}

// Every table's columns in one statement, with `indexNames` the names of the
// indexes too: a few catalog reads tell whether a database is current.
void readSqliteColumns(const Db &db, SchemaShape &s, bool indexNames) {
    // The underscore is escaped because LIKE takes a bare one for any character: without the
    // escape, a table named "sqlitex1" would be left out along with SQLite's internal ones.
    QString sql = QStringLiteral("SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk, p.cid + 1 "
                                 "FROM sqlite_master m, pragma_table_info(m.name) p "
                                 "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    // This also returns the indexes SQLite makes for constraints, which the full read enters as
    // constraints instead. An outline should therefore be compared with names one expects, not
    // with a full shape.
    if (indexNames)
        sql += QStringLiteral(" UNION ALL SELECT tbl_name, name, NULL, NULL, NULL, NULL, 0 FROM sqlite_master "
                              "WHERE type = 'index'");
    // Types are upper-cased and their spaces collapsed, as SQLite keeps them the way they were
    // typed: "integer" and "INTEGER" compare equal. The pk value is the column's place within the
    // key, so each column of a composite key is marked.
    for (const QSqlRecord &c : db.rows(sql))
        addColumnOrIndex(s, c, text(c, 2).simplified().toUpper(), c.value(5).toInt() ? "PRIMARY KEY" : nullptr);
}

void readSqlite(const Db &db, SchemaShape &s) {
    // Index names are not asked for here, since readSqliteIndexes() enters the indexes with their
    // definitions.
    readSqliteColumns(db, s, false);
    for (const QSqlRecord &t : db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        add(s, SchemaObject::Table, text(t, 0), text(t, 0), QString());
        readSqliteIndexes(db, s, text(t, 0));
    }
    for (const QSqlRecord &t :
         db.rows(QStringLiteral("SELECT tbl_name, name, sql FROM sqlite_master WHERE type = 'trigger'")))
        add(s, SchemaObject::Trigger, text(t, 0), text(t, 1), text(t, 2).simplified());
}

// ------------------------------------------------------------ PostgreSQL

const QString kInSchema = QStringLiteral(" n.nspname = current_schema() ");

void readPostgresColumns(const Db &db, SchemaShape &s, bool indexNames) {
    // Attribute numbers below 1 are system columns, and a dropped column keeps its row in
    // pg_attribute, so both are filtered out. Positions may have gaps for that reason; their order
    // is what counts. format_type keeps the length, as in "character varying(20)", so a change of
    // length shows as a change of type.
    QString sql = QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                                 "pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '', a.attnum "
                                 "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                 "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                                 "WHERE") +
                  kInSchema + QStringLiteral("AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped");
    if (indexNames)
        sql += QStringLiteral(" UNION ALL SELECT t.relname, i.relname, NULL, NULL, NULL, NULL, 0 FROM pg_index x "
                              "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                              "JOIN pg_namespace n ON n.oid = i.relnamespace WHERE") +
               kInSchema;
    // attidentity is an empty string for an ordinary column. Both forms of identity, ALWAYS and BY
    // DEFAULT, read as IDENTITY.
    for (const QSqlRecord &c : db.rows(sql))
        addColumnOrIndex(s, c, text(c, 2), c.value(5).toBool() ? "IDENTITY" : nullptr);
}

void readPostgres(const Db &db, SchemaShape &s) {
    // Tables are entered on their own first, because PostgreSQL allows a table without columns,
    // which the column read would not return.
    for (const QSqlRecord &t :
         db.rows(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE") + kInSchema + QStringLiteral("AND c.relkind IN ('r', 'p')")))
        add(s, SchemaObject::Table, text(t, 0), text(t, 0), QString());
    readPostgresColumns(db, s, false);
    // Indexes that back a constraint are told as the constraint.
    for (const QSqlRecord &i : db.rows(
             QStringLiteral("SELECT t.relname, i.relname, pg_get_indexdef(i.oid) FROM pg_index x "
                            "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                            "JOIN pg_namespace n ON n.oid = i.relnamespace "
                            "WHERE") + kInSchema +
             QStringLiteral("AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = x.indexrelid)")))
        add(s, SchemaObject::Index, text(i, 0), text(i, 1), text(i, 2));
    // The table's name goes before the constraint's because PostgreSQL keeps constraint names
    // unique per table, not per schema: two tables may each have one of the same name. The kinds
    // listed are primary key, unique, check, foreign key and exclusion; nullability is told by the
    // column.
    for (const QSqlRecord &k : db.rows(
             QStringLiteral("SELECT t.relname, t.relname || '.' || k.conname, pg_get_constraintdef(k.oid) FROM pg_constraint k "
                            "JOIN pg_class t ON t.oid = k.conrelid JOIN pg_namespace n ON n.oid = k.connamespace "
                            "WHERE") + kInSchema + QStringLiteral("AND k.contype IN ('p', 'u', 'c', 'f', 'x')")))
        add(s, SchemaObject::Constraint, text(k, 0), text(k, 1), text(k, 2));
    // Internal triggers are those PostgreSQL makes itself to enforce constraints such as foreign
    // keys; the constraints already stand for them.
    for (const QSqlRecord &t : db.rows(
             QStringLiteral("SELECT c.relname, g.tgname, pg_get_triggerdef(g.oid) FROM pg_trigger g "
                            "JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE") + kInSchema + QStringLiteral("AND NOT g.tgisinternal")))
        add(s, SchemaObject::Trigger, text(t, 0), text(t, 1), text(t, 2));
    // A body is compared by its digest: two bodies that differ differ in it.
    for (const QSqlRecord &f : db.rows(
             QStringLiteral("SELECT p.proname, pg_get_function_identity_arguments(p.oid), p.prosrc FROM pg_proc p "
                            "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE") + kInSchema)) {
        // Whitespace is collapsed before hashing, so a body that was merely indented anew keeps
        // its digest. The digest also keeps the definition, which lines() prints, to one short
        // line.
        const QByteArray digest =
            QCryptographicHash::hash(text(f, 2).simplified().toUtf8(), QCryptographicHash::Md5).toHex();
        add(s, SchemaObject::Function, QString(), text(f, 0),
            QLatin1Char('(') + text(f, 1) + QStringLiteral(") body ") + QString::fromLatin1(digest));
    }
}

}  // namespace

SchemaShape SchemaShape::read(const Db &db) {
    SchemaShape s;
    if (db.dialect().isPostgres())
        readPostgres(db, s);
    else
        readSqlite(db, s);
    return s;
}

// Fills the same map as read(), but an index has an empty definition, and constraints, triggers
// and functions are absent. hasObject() answers for tables, columns and indexes on it.
SchemaShape SchemaShape::readOutline(const Db &db) {
    SchemaShape s;
    if (db.dialect().isPostgres())
        readPostgresColumns(db, s, true);
    else
        readSqliteColumns(db, s, true);
    return s;
}

QStringList SchemaShape::lines() const {
    QStringList out;
    // The map iterates by kind in the order of the enum, then by lower-case name, which makes the
    // order the same for any two reads. A table has no definition, so its line ends after the
    // name.
    for (const auto &[key, e] : objects)
        out << kindName(key.first) + QLatin1Char(' ') + e.name +
                   (e.definition.isEmpty() ? QString() : QStringLiteral(": ") + e.definition);
    return out;
}

QString SchemaShape::columnType(const QString &table, const QString &column) const {
    // The key is built as addColumnOrIndex() builds it, table and column joined by a dot, and
    // lower-cased as add() does.
    const auto it = objects.find({SchemaObject::Column, (table + QLatin1Char('.') + column).toLower()});
    return it == objects.end() ? QString() : it->second.type;
}

bool SchemaShape::hasTable(const QString &table) const { return hasObject(SchemaObject::Table, table); }

bool SchemaShape::hasObject(SchemaObject kind, const QString &name) const {
    // The name must have the form the entry has: "table.column" for a column, and on PostgreSQL
    // "table.constraint" for a constraint.
    return objects.count({kind, name.toLower()}) > 0;
}

QString SchemaShape::lastColumn(const QString &table) const {
    QString last;
    int at = 0;
    // Goes through the whole map, as columns are sorted by name there, not by position. Positions
    // start at 1, so the first column found beats the initial 0.
    for (const auto &[key, e] : objects)
        if (key.first == SchemaObject::Column && e.table.compare(table, Qt::CaseInsensitive) == 0 && e.position > at) {
            at = e.position;
            // Takes what follows the first dot: "t.a" gives "a".
            last = e.name.section(QLatin1Char('.'), 1);
        }
    return last;
}

// Lists additions and changes in the order of the newer shape, then removals in the order of the
// older. A renamed object has a new key, and so appears as one added and one removed.
std::vector<ShapeChange> changesBetween(const SchemaShape &before, const SchemaShape &after) {
    std::vector<ShapeChange> out;
    for (const auto &[key, e] : after.objects) {
        const auto old = before.objects.find(key);
        if (old == before.objects.end())
            out.push_back({ShapeChange::What::Added, key.first, e.name, e.table, QString(), e.definition});
        else if (old->second.definition != e.definition)
            out.push_back({ShapeChange::What::Changed, key.first, e.name, e.table, old->second.definition, e.definition});
    }
    for (const auto &[key, e] : before.objects)
        if (!after.objects.count(key))
            out.push_back({ShapeChange::What::Removed, key.first, e.name, e.table, e.definition, QString()});
    return out;
}

QString kindName(SchemaObject kind) {
    switch (kind) {
    case SchemaObject::Table: return QStringLiteral("表");
    case SchemaObject::Column: return QStringLiteral("列");
    case SchemaObject::Index: return QStringLiteral("索引");
    case SchemaObject::Constraint: return QStringLiteral("约束");
    case SchemaObject::Trigger: return QStringLiteral("触发器");
    case SchemaObject::Function: return QStringLiteral("函数");
    }
    // Reached by a kind that has no case above; a new enumerator needs its case there, or messages
    // show an empty kind.
    return {};
}

}  // namespace db
