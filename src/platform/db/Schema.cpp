#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

namespace db {

namespace {

struct SchemaFile {
    QString name;
    QStringList statements;
};

// "x.pg.sql" and "x.sqlite.sql" hold what only one of the databases reads;
// "x.sql" holds what both do.
bool forThisDatabase(const Db &db, const QString &fileName) {
    if (fileName.endsWith(QLatin1String(".pg.sql")))
        return db.dialect().isPostgres();
    if (fileName.endsWith(QLatin1String(".sqlite.sql")))
        return !db.dialect().isPostgres();
    return true;
}

std::vector<SchemaFile> readSchemaFiles(const Db &db, const QString &folder) {
    std::vector<SchemaFile> out;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        if (!forThisDatabase(db, name))
            continue;
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(-1, QStringLiteral("无法读取 %1").arg(name));
        out.push_back({name, splitStatements(db.dialect().applyTokens(QString::fromUtf8(f.readAll())))});
    }
    return out;
}

void runStatement(const Db &db, const QString &file, const QString &stmt) {
    try {
        db.execDefinition(stmt);
    } catch (const DbError &e) {
        throw DbError(e.number(), file + QStringLiteral(": ") + e.description());
    }
}

// The table, index, trigger or function a CREATE statement makes, or empty
// for any other statement.
QString createdObject(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+)?(?:TABLE|INDEX|TRIGGER|FUNCTION)\s+)"
                       R"((?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The table, index, trigger, function or view a DROP statement retires, or
// empty for any other statement.
QString droppedObject(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*DROP\s+(?:TABLE|INDEX|TRIGGER|FUNCTION|VIEW)\s+(?:IF\s+EXISTS\s+)?"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Both databases compare unquoted names without regard to case (PostgreSQL
// stores them folded to lower case).
QSet<QString> existingObjects(const Db &db) {
    const QString sql =
        db.dialect().isPostgres()
            ? QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'i', 'p') "
                             "UNION SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND NOT t.tgisinternal "
                             "UNION SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                             "WHERE n.nspname = current_schema()")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')");
    QSet<QString> out;
    for (const QSqlRecord &row : db.rows(sql))
        out.insert(row.value(0).toString().toLower());
    return out;
}

// What an upgrade runs of one file, in the file's order: the drops of the
// retired objects the database still holds, the definitions of the objects
// it lacks and, when there is any of those, the file's other statements (the
// fill of a table made or rebuilt with them).
struct Upgrade {
    QString file;
    QStringList created;
    QStringList dropped;
    QStringList statements;
};

Upgrade upgradeOf(const SchemaFile &f, const QSet<QString> &present) {
    Upgrade u{f.name, {}, {}, {}};
    QStringList drops;
    for (const QString &stmt : f.statements) {
        if (const QString gone = droppedObject(stmt); !gone.isEmpty()) {
            if (present.contains(gone.toLower())) {
                u.dropped << gone;
                u.statements << stmt;
                drops << stmt;
            }
        } else if (const QString object = createdObject(stmt); object.isEmpty()) {
            u.statements << stmt;
        } else if (!present.contains(object.toLower())) {
            u.created << object;
            u.statements << stmt;
        }
    }
    if (u.created.isEmpty())
        u.statements = drops;
    return u;
}

std::vector<Upgrade> upgradesNeeded(const Db &db, const std::vector<SchemaFile> &files) {
    const QSet<QString> present = existingObjects(db);
    std::vector<Upgrade> out;
    for (const SchemaFile &f : files) {
        Upgrade u = upgradeOf(f, present);
        if (!u.statements.isEmpty())
            out.push_back(std::move(u));
    }
    return out;
}

const QString kMarkKey = QStringLiteral("数据库");
const QString kMarkValue = QStringLiteral("Tessaly");

bool carriesMark(const Db &db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置 WHERE 设置项 = ? AND 设置值 = ?"),
                     {kMarkKey, kMarkValue}).toInt() > 0;
}

enum class Provenance { Marked, MadeBeforeTheMark, Foreign };

Provenance provenanceOf(const Db &db) {
    const QSet<QString> present = existingObjects(db);
    if (present.contains(QStringLiteral("系统设置")) && carriesMark(db))
        return Provenance::Marked;
    for (const char *table : {"员工档案", "岗位员工new", "岗位信息new", "职能部门new"})
        if (!present.contains(QString::fromUtf8(table).toLower()))
            return Provenance::Foreign;
    return Provenance::MadeBeforeTheMark;
}

}  // namespace

ForeignDatabaseError::ForeignDatabaseError()
    : DbError(-1, QStringLiteral("该数据库不是本系统建立的，系统不会改动它。请在设置中指定本系统的数据库"
                                 "（由 tessaly-admin init 建立）。")) {}

bool isSystemDatabase(const Db &db) { return provenanceOf(db) != Provenance::Foreign; }

QStringList upgradeSystemDatabase(const Db &db, QStringList *dropped) {
    const Provenance provenance = provenanceOf(db);
    if (provenance == Provenance::Foreign)
        throw ForeignDatabaseError();
    if (provenance == Provenance::Marked)
        return upgradeSchema(db, QStringLiteral(":/schema"), dropped);
    Transaction tx(db);
    const QStringList created = upgradeSchema(db, QStringLiteral(":/schema"), dropped);
    if (!carriesMark(db))  // the upgrade makes 系统设置 with its mark where it lacked the table
        db.exec(QStringLiteral("INSERT INTO 系统设置 (设置项, 设置值) VALUES (?, ?)"), {kMarkKey, kMarkValue});
    tx.commit();
    return created;
}

QStringList splitStatements(const QString &ddl) {
    QStringList out;
    QString current;
    bool inDollarBody = false;   // a PostgreSQL function body between $$ marks
    bool inTriggerBody = false;  // a SQLite trigger body, BEGIN to END;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inDollarBody = !inDollarBody;
        if (!inDollarBody && current.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive) &&
            t.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
            inTriggerBody = true;
        if (inTriggerBody && t.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0)
            inTriggerBody = false;
        if (!inDollarBody && !inTriggerBody && t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QStringList applySchema(const Db &db, const QString &folder) {
    const std::vector<SchemaFile> files = readSchemaFiles(db, folder);
    QStringList names;
    Transaction tx(db);
    for (const SchemaFile &f : files) {
        for (const QString &stmt : f.statements)
            runStatement(db, f.name, stmt);
        names << f.name;
    }
    tx.commit();
    if (db.transactionDepth() == 0)
        useWriteAheadLog(db);  // the file is this system's now
    return names;
}

QStringList upgradeSchema(const Db &db, const QString &folder, QStringList *dropped) {
    const std::vector<SchemaFile> files = readSchemaFiles(db, folder);
    if (upgradesNeeded(db, files).empty())
        return {};
    Transaction tx(db);
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4120713)"));
    // Read again under the lock: another workstation may have upgraded meanwhile.
    QStringList created;
    for (const Upgrade &u : upgradesNeeded(db, files)) {
        for (const QString &stmt : u.statements)
            runStatement(db, u.file, stmt);
        created << u.created;
        if (dropped)
            *dropped << u.dropped;
    }
    tx.commit();
    return created;
}

}  // namespace db
