#include "platform/db/SchemaModel.h"

#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace db {

namespace {

// The text without its "--" comments (none of the schema's texts hold "--").
QString withoutComments(const QString &ddl) {
    QStringList lines = ddl.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1String("--"));
        if (at >= 0)
            line.truncate(at);
    }
    return lines.join(QLatin1Char('\n'));
}

// The items between the outer parentheses of a CREATE TABLE, split at the
// commas that stand at the top level.
QStringList definitionItems(const QString &stmt, qsizetype open) {
    QStringList items;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < stmt.size(); ++i) {
        const QChar c = stmt[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')')) {
            if (--depth == 0) {
                items << stmt.mid(start, i - start);
                break;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            items << stmt.mid(start, i - start);
            start = i + 1;
        }
    }
    return items;
}

bool isTableConstraint(const QString &firstWord) {
    static const QStringList words{QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("CONSTRAINT"),
                                   QStringLiteral("FOREIGN"), QStringLiteral("CHECK")};
    return words.contains(firstWord, Qt::CaseInsensitive);
}

// The reasons "-- not a record: …" lines give, by the table whose CREATE
// TABLE follows them.
QHash<QString, QString> notRecordReasons(const QString &ddl) {
    static const QRegularExpression mark(QStringLiteral(R"(^\s*--\s*not a record:\s*(.+)$)"));
    static const QRegularExpression create(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> out;
    QString pending;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        if (const auto m = mark.match(line); m.hasMatch())
            pending = m.captured(1).trimmed();
        else if (const auto c = create.match(line); c.hasMatch()) {
            if (!pending.isEmpty())
                out.insert(c.captured(1).toLower(), pending);
            pending.clear();
        }
    }
    return out;
}

}  // namespace

int declaredTextLength(const QString &type) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*N?(?:VAR)?CHAR(?:ACTER)?(?:\s+VARYING)?\s*\(\s*(\d+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void SchemaModel::addDefinitions(const QString &ddl) {
    const QHash<QString, QString> notRecords = notRecordReasons(ddl);
    static const QRegularExpression head(QStringLiteral(R"re(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+)"?\s*\()re"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString &stmt : splitStatements(withoutComments(ddl))) {
        const auto m = head.match(stmt);
        if (!m.hasMatch())
            continue;
        TableModel t;
        t.name = m.captured(1);
        for (const QString &item : definitionItems(stmt, m.capturedEnd() - 1)) {
            const QString def = item.trimmed();
            const qsizetype blank = def.indexOf(QRegularExpression(QStringLiteral("\\s")));
            const QString column = blank < 0 ? def : def.left(blank);
            if (column.isEmpty() || isTableConstraint(column))
                continue;
            t.columns << column;
            t.lengths.insert(column.toLower(), blank < 0 ? 0 : declaredTextLength(def.mid(blank)));
        }
        t.notARecord = notRecords.value(t.name.toLower());
        tables_.insert(t.name.toLower(), std::move(t));
    }
}

SchemaModel SchemaModel::fromFolder(const QString &folder) {
    SchemaModel model;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            model.addDefinitions(QString::fromUtf8(f.readAll()));
    }
    return model;
}

const SchemaModel &SchemaModel::compiled() {
    static const SchemaModel model = fromFolder(SchemaFolders().schema);
    return model;
}

const TableModel *SchemaModel::table(const QString &name) const {
    const auto it = tables_.constFind(name.toLower());
    return it == tables_.constEnd() ? nullptr : &*it;
}

QStringList SchemaModel::tableNames() const {
    QStringList out;
    for (const TableModel &t : tables_)
        out << t.name;
    out.sort();
    return out;
}

}  // namespace db
