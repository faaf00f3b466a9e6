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

std::vector<SchemaFile> readSchemaFiles(const Db &db, const QString &folder) {
    std::vector<SchemaFile> out;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(-1, QStringLiteral("无法读取 %1").arg(name));
        out.push_back({name, splitStatements(db.dialect().applyTokens(QString::fromUtf8(f.readAll())))});
    }
    return out;
}

void runStatement(const Db &db, const QString &file, const QString &stmt) {
    try {
        db.exec(stmt);
    } catch (const DbError &e) {
        throw DbError(e.number(), file + QStringLiteral(": ") + e.description());
    }
}

// The table or index a CREATE statement makes, or empty for any other statement.
QString createdObject(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:TABLE|INDEX)\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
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
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'i', 'p')")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')");
    QSet<QString> out;
    for (const QSqlRecord &row : db.rows(sql))
        out.insert(row.value(0).toString().toLower());
    return out;
}

struct Missing {
    QString file;
    QString object;
    QString statement;
};

std::vector<Missing> missingObjects(const Db &db, const std::vector<SchemaFile> &files) {
    const QSet<QString> present = existingObjects(db);
    std::vector<Missing> out;
    for (const SchemaFile &f : files)
        for (const QString &stmt : f.statements) {
            const QString object = createdObject(stmt);
            if (!object.isEmpty() && !present.contains(object.toLower()))
                out.push_back({f.name, object, stmt});
        }
    return out;
}

}  // namespace

QStringList splitStatements(const QString &ddl) {
    QStringList out;
    QString current;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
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
    return names;
}

QStringList upgradeSchema(const Db &db, const QString &folder) {
    const std::vector<SchemaFile> files = readSchemaFiles(db, folder);
    if (missingObjects(db, files).empty())
        return {};
    Transaction tx(db);
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4120713)"));
    // Read again under the lock: another workstation may have upgraded meanwhile.
    QStringList created;
    for (const Missing &m : missingObjects(db, files)) {
        runStatement(db, m.file, m.statement);
        created << m.object;
    }
    tx.commit();
    return created;
}

}  // namespace db
