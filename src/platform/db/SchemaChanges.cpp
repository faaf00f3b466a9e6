#include "platform/db/SchemaChanges.h"

#include "platform/db/Schema.h"
#include "platform/db/SchemaShape.h"
#include "platform/db/TableRebuild.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <map>
#include <optional>

namespace db {

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// What one statement of a change does, as far as the upgrade must know to
// leave out what the database holds.
struct Alteration {
    enum class Kind { AddColumn, AlterColumn, CreateIndex, Other } kind = Kind::Other;
    QString table;   // the table it changes
    QString object;  // the column or index
    QString action;  // of ALTER COLUMN: "TYPE BIGINT", "SET DEFAULT 0" …
};

QString bare(QString name) { return name.remove(QLatin1Char('"')); }

Alteration alterationOf(const QString &sql) {
    static const QRegularExpression addColumn(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+(?:COLUMN\s+)?(?:IF\s+NOT\s+EXISTS\s+)?(\S+)\s)"), kOptions);
    static const QRegularExpression alterColumn(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+(.+)$)"), kOptions);
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?(\S+)\s+ON\s+([^\s(]+))"), kOptions);
    static const QRegularExpression constraint(QStringLiteral(R"(^(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)$)"), kOptions);
    if (const auto m = addColumn.match(sql); m.hasMatch() && !constraint.match(m.captured(2)).hasMatch())
        return {Alteration::Kind::AddColumn, bare(m.captured(1)), bare(m.captured(2)), {}};
    if (const auto m = alterColumn.match(sql); m.hasMatch())
        return {Alteration::Kind::AlterColumn, bare(m.captured(1)), bare(m.captured(2)), m.captured(3).simplified()};
    if (const auto m = createIndex.match(sql); m.hasMatch())
        return {Alteration::Kind::CreateIndex, bare(m.captured(2)), bare(m.captured(1)), {}};
    return {};
}

// Every table a statement names: the one it acts on and those it reads (a
// name directly followed by "(" is a function's).
QStringList namedTables(const QString &sql, const Alteration &a) {
    static const QRegularExpression name(
        QStringLiteral(R"re(\b(?:FROM|JOIN|UPDATE|INTO|TABLE)\s+"?([^\s(),;"]++)"?(?!\())re"), kOptions);
    QStringList out;
    if (!a.table.isEmpty())
        out << a.table;
    for (auto it = name.globalMatch(sql); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The new type of an ALTER COLUMN … TYPE, empty for another action.
QString newType(const Alteration &a) {
    static const QRegularExpression type(QStringLiteral(R"(^(?:SET\s+DATA\s+)?TYPE\s+(.+)$)"), kOptions);
    const auto m = type.match(a.action);
    return a.kind == Alteration::Kind::AlterColumn && m.hasMatch() ? m.captured(1) : QString();
}

// ALTER COLUMN … MOVE LAST: the column goes to the end of its table's row
// (SQLite keeps a value it is given in pieces without making it whole in
// memory only there), on SQLite by a rebuild, on PostgreSQL by
// moveColumnLastOnPostgres.
bool movesLast(const Alteration &a) {
    return a.kind == Alteration::Kind::AlterColumn && a.action.compare(QLatin1String("MOVE LAST"), Qt::CaseInsensitive) == 0;
}

// A type as both catalogs and the change files may spell it.
QString normalType(QString t) {
    t = t.simplified().toLower();
    t.replace(QStringLiteral("character varying"), QStringLiteral("varchar"));
    t.replace(QStringLiteral(" without time zone"), QString());
    t.replace(QStringLiteral(", "), QStringLiteral(","));
    static const std::map<QString, QString> aliases{{QStringLiteral("int"), QStringLiteral("integer")},
                                                    {QStringLiteral("int4"), QStringLiteral("integer")},
                                                    {QStringLiteral("int8"), QStringLiteral("bigint")}};
    const auto alias = aliases.find(t);
    return alias == aliases.end() ? t : alias->second;
}

// The index a change drops, or empty for any other statement.
QString droppedIndex(const QString &sql) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*DROP\s+INDEX\s+(?:IF\s+EXISTS\s+)?(\S+)\s*$)"), kOptions);
    const auto m = re.match(sql);
    return m.hasMatch() ? bare(m.captured(1)) : QString();
}

// The table of its own a change makes to work in (CREATE TEMPORARY TABLE),
// or empty for any other statement.
QString workTable(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:TEMP|TEMPORARY)\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"), kOptions);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Whether the database can be judged to hold what the statement makes (a
// column added, retyped or moved to the end of its row, an index), and
// whether it does. An index the change drops first is one redefined under
// its name: its being there says nothing.
bool isJudged(const Alteration &a, const QStringList &redefined) {
    if (a.kind == Alteration::Kind::CreateIndex)
        return !redefined.contains(a.object, Qt::CaseInsensitive);
    return a.kind == Alteration::Kind::AddColumn || !newType(a).isEmpty() || movesLast(a);
}

bool sameColumn(const Alteration &a, const Alteration &b) {
    return a.table.compare(b.table, Qt::CaseInsensitive) == 0 && a.object.compare(b.object, Qt::CaseInsensitive) == 0;
}

// Whether a change after `change` retypes the column again: the type the
// database ends with is that change's.
bool retypedLater(const Alteration &a, const SchemaChange &change, const std::vector<SchemaChange> &all) {
    for (const SchemaChange &later : all)
        if (later.number > change.number)
            for (const SchemaChange::Statement &s : later.statements)
                if (const Alteration b = alterationOf(s.sql); !newType(b).isEmpty() && sameColumn(a, b))
                    return true;
    return false;
}

bool isHeld(const Alteration &a, const SchemaShape &shape, bool retypedAgain) {
    if (a.kind == Alteration::Kind::CreateIndex)
        return shape.hasObject(SchemaObject::Index, a.object);
    if (movesLast(a))
        return shape.lastColumn(a.table).compare(a.object, Qt::CaseInsensitive) == 0;
    const QString type = shape.columnType(a.table, a.object);
    if (a.kind == Alteration::Kind::AddColumn || retypedAgain)
        return !type.isEmpty();
    return !newType(a).isEmpty() && normalType(type) == normalType(newType(a));
}

// The statements of a change the database does not hold yet, with how it
// holds the columns the change makes.
struct Judged {
    ChangeHolding holding;
    std::vector<const SchemaChange::Statement *> toRun;
};

Judged judge(const SchemaChange &change, const SchemaShape &shape, const std::vector<SchemaChange> &all) {
    Judged out;
    QStringList redefined;  // indexes the change drops before it makes them again
    QStringList madeHere;   // tables of its own it works in, made by a statement that runs
    const auto missing = [&](const QString &t) { return !shape.hasTable(t) && !madeHere.contains(t, Qt::CaseInsensitive); };
    for (const SchemaChange::Statement &s : change.statements) {
        const Alteration a = alterationOf(s.sql);
        if (const QString index = droppedIndex(s.sql); !index.isEmpty())
            redefined << index;
        const QString work = workTable(s.sql);
        QStringList tables = namedTables(s.sql, a);
        tables.removeAll(work);
        if (std::any_of(tables.begin(), tables.end(), missing))
            continue;
        if (isJudged(a, redefined)) {
            ++out.holding.judged;
            if (isHeld(a, shape, retypedLater(a, change, all))) {
                ++out.holding.held;
                continue;
            }
        }
        if (!work.isEmpty())
            madeHere << work;
        out.toRun.push_back(&s);
    }
    return out;
}

// Runs the statements; on SQLite, column alterations of one table that
// follow each other are made by one rebuild.
void run(const Db &db, const std::vector<const SchemaChange::Statement *> &statements) {
    const bool sqlite = !db.dialect().isPostgres();
    for (size_t i = 0; i < statements.size(); ++i) {
        const Alteration a = alterationOf(statements[i]->sql);
        if (!sqlite && movesLast(a)) {
            try {
                moveColumnLastOnPostgres(db, a.table, a.object);
            } catch (const DbError &e) {
                throw DbError(e.number(), statements[i]->file + QStringLiteral(": ") + e.description());
            }
            continue;
        }
        if (!sqlite || a.kind != Alteration::Kind::AlterColumn) {
            runSchemaStatement(db, statements[i]->file, statements[i]->sql);
            continue;
        }
        std::vector<ColumnAlteration> columns{{a.object, a.action}};
        while (i + 1 < statements.size()) {
            const Alteration next = alterationOf(statements[i + 1]->sql);
            if (next.kind != Alteration::Kind::AlterColumn || next.table.compare(a.table, Qt::CaseInsensitive) != 0)
                break;
            columns.push_back({next.object, next.action});
            ++i;
        }
        try {
            rebuildSqliteTable(db, a.table, columns);
        } catch (const DbError &e) {
            throw DbError(e.number(), statements[i]->file + QStringLiteral(": ") + e.description());
        }
    }
}

// A unique index: its name, table, columns and the condition of a partial one.
struct UniqueIndex {
    QString name, table;
    QStringList columns;
    QString condition;
};

std::optional<UniqueIndex> uniqueIndexOf(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+UNIQUE\s+INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?(\S+)\s+ON\s+([^\s(]+)\s*\(([^()]*)\)\s*)"
                       R"((?:WHERE\s+(.+))?$)"),
        kOptions);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    UniqueIndex u{bare(m.captured(1)), bare(m.captured(2)), {}, m.captured(4).simplified()};
    for (const QString &c : m.captured(3).split(QLatin1Char(',')))
        u.columns << c.trimmed();
    return u;
}

// The column that keys the table's rows (its identity or primary key), by
// which the administrator finds a row to mend; empty where it has none. The
// keys are declared "ID", "报销单ID" …, which PostgreSQL's catalog folds to
// lower case.
QString rowKeyOf(const Db &db, const QString &table) {
    for (const auto &[key, e] : SchemaShape::readOutline(db).objects)
        if (key.first == SchemaObject::Column && e.table.compare(table, Qt::CaseInsensitive) == 0 &&
            (e.definition.endsWith(QLatin1String(" PRIMARY KEY")) || e.definition.endsWith(QLatin1String(" IDENTITY")))) {
            const QString name = e.name.section(QLatin1Char('.'), 1);
            return db.dialect().isPostgres() ? name.toUpper() : name;
        }
    return {};
}

// What a unique index about to be made would refuse (a database whose index
// was dropped, then written by hand or restored from elsewhere): the values
// held twice, each with the keys of its rows, as one line; empty where no
// row would be refused.
QString duplicateKeys(const Db &db, const QString &file, const QString &statement) {
    const auto index = uniqueIndexOf(statement);
    if (!index)
        return {};
    QStringList present;
    for (const QString &c : index->columns)
        present << c + QStringLiteral(" IS NOT NULL");
    if (!index->condition.isEmpty())
        present << QLatin1Char('(') + index->condition + QLatin1Char(')');
    const QString columns = index->columns.join(QStringLiteral(", "));
    constexpr int kGroupsShown = 10, kKeysShown = 20;
    // Names from the system's own schema files and the catalog, never from outside.
    const auto twice = db.rows(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %3 GROUP BY %1 HAVING COUNT(*) > 1 "
                                              "ORDER BY COUNT(*) DESC, %1 LIMIT %4")
                                   .arg(columns, index->table, present.join(QStringLiteral(" AND ")))
                                   .arg(kGroupsShown + 1));
    if (twice.empty())
        return {};
    const QString key = rowKeyOf(db, index->table);
    QStringList sameValue;
    for (const QString &c : index->columns)
        sameValue << c + QStringLiteral(" = ?");
    QStringList groups;
    for (size_t i = 0; i < std::min<size_t>(twice.size(), kGroupsShown); ++i) {
        QStringList values;
        QVariantList binds;
        for (int c = 0; c < index->columns.size(); ++c) {
            values << twice[i].value(c).toString();
            binds << twice[i].value(c);
        }
        const int rows = twice[i].value(index->columns.size()).toInt();
        QString which = QStringLiteral("%1 行").arg(rows);
        if (!key.isEmpty()) {
            QStringList keys;
            for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %1 LIMIT %5")
                                                   .arg(key, index->table, sameValue.join(QStringLiteral(" AND ")),
                                                        present.join(QStringLiteral(" AND ")))
                                                   .arg(kKeysShown),
                                               binds))
                keys << r.value(0).toString();
            which = QStringLiteral("%1 为 %2%3 的 %4 行")
                        .arg(key, keys.join(QStringLiteral("、")), rows > kKeysShown ? QStringLiteral("等") : QString())
                        .arg(rows);
        }
        groups << QStringLiteral("（%1）%2").arg(values.join(QStringLiteral("，")), which);
    }
    return QStringLiteral("%1: 唯一索引 %2，表 %3 中有多行的（%4）相同：%5%6")
        .arg(file, index->name, index->table, index->columns.join(QStringLiteral("，")), groups.join(QStringLiteral("；")),
             twice.size() > size_t(kGroupsShown) ? QStringLiteral("等") : QString());
}

DbError duplicateKeysError(const QStringList &lines) {
    return DbError(-1, QStringLiteral("无法建立%1唯一索引，表中有多行的值相同：\n%2\n请先改正或删除重复的行（每组只留一行），"
                                      "再运行 tessaly-admin upgrade。")
                           .arg(lines.size() > 1 ? QStringLiteral(" %1 个").arg(lines.size()) : QString(),
                                lines.join(QLatin1Char('\n'))));
}

thread_local DuplicateKeyRefusals *tCollecting = nullptr;

}  // namespace

bool isForThisDatabase(const Db &db, const QString &fileName) {
    if (fileName.endsWith(QLatin1String(".pg.sql")))
        return db.dialect().isPostgres();
    if (fileName.endsWith(QLatin1String(".sqlite.sql")))
        return !db.dialect().isPostgres();
    return true;
}

DuplicateKeyRefusals::DuplicateKeyRefusals() : previous_(tCollecting) { tCollecting = this; }

DuplicateKeyRefusals::~DuplicateKeyRefusals() { tCollecting = previous_; }

void DuplicateKeyRefusals::throwIfAny() const {
    if (!lines_.isEmpty())
        throw duplicateKeysError(lines_);
}

void runSchemaStatement(const Db &db, const QString &file, const QString &statement) {
    if (const QString refused = duplicateKeys(db, file, statement); !refused.isEmpty()) {
        if (!tCollecting)
            throw duplicateKeysError({refused});
        tCollecting->lines_ << refused;  // told with the others the upgrade meets
        return;
    }
    try {
        db.execDefinition(statement);
    } catch (const DbError &e) {
        throw DbError(e.number(), file + QStringLiteral(": ") + e.description());
    }
}

std::vector<SchemaChange> readSchemaChanges(const Db &db, const QString &folder) {
    static const QRegularExpression fileName(QStringLiteral(R"(^(\d+)_(.+?)(?:\.pg|\.sqlite)?\.sql$)"));
    std::map<int, SchemaChange> byNumber;
    if (folder.isEmpty())
        return {};
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = fileName.match(name);
        if (!m.hasMatch())
            throw DbError(-1, QStringLiteral("结构变更文件名应以编号开头：") + name);
        SchemaChange &c = byNumber[m.captured(1).toInt()];
        c.number = m.captured(1).toInt();
        const QString changeName = m.captured(1) + QLatin1Char('_') + m.captured(2);
        // Two changes given one number (written side by side) would pass for one.
        if (!c.name.isEmpty() && c.name != changeName)
            throw DbError(-1, QStringLiteral("两项结构变更用了同一个编号：%1、%2").arg(c.name, changeName));
        c.name = changeName;
        if (!isForThisDatabase(db, name))
            continue;
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(-1, QStringLiteral("无法读取 %1").arg(name));
        for (const QString &sql : splitStatements(db.dialect().applyTokens(QString::fromUtf8(f.readAll()))))
            c.statements.push_back({name, sql});
    }
    std::vector<SchemaChange> out;
    for (auto &[number, change] : byNumber)
        out.push_back(std::move(change));
    return out;
}

std::map<int, QString> recordedSchemaChanges(const Db &db) {
    std::map<int, QString> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 变更号, 名称 FROM 结构变更")))
        out[r.value(0).toInt()] = r.value(1).toString();
    return out;
}

void recordSchemaChange(const Db &db, const SchemaChange &change) {
    db.exec(QStringLiteral("INSERT INTO 结构变更 (变更号, 名称, 应用日期) VALUES (?, ?, %1)").arg(db.dialect().now()),
            {change.number, change.name});
}

ChangeHolding holdingOf(const SchemaChange &change, const SchemaShape &shape, const std::vector<SchemaChange> &all) {
    return judge(change, shape, all).holding;
}

bool applySchemaChange(const Db &db, const SchemaChange &change, const std::vector<SchemaChange> &all) {
    const Judged j = judge(change, SchemaShape::readOutline(db), all);
    if (j.holding.whole())
        return false;
    run(db, j.toRun);
    return !j.toRun.empty();
}

}  // namespace db
