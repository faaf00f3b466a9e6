#include "platform/db/SchemaModel.h"

#include "platform/db/Schema.h"

#include <algorithm>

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

// Where the first white space stands, or -1: a column's name ends there.
qsizetype firstBlank(const QString &def) {
    const auto at = std::find_if(def.begin(), def.end(), [](QChar c) { return c.isSpace(); });
    return at == def.end() ? -1 : at - def.begin();
}

bool isTableConstraint(const QString &firstWord) {
    static const QStringList words{QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("CONSTRAINT"),
                                   QStringLiteral("FOREIGN"), QStringLiteral("CHECK")};
    return words.contains(firstWord, Qt::CaseInsensitive);
}

// Whether a column's type and constraints make it the row's identity: the
// identity token, or a primary key of its own.
bool isIdentityDefinition(const QString &rest) {
    const QString r = rest.trimmed();
    return r.startsWith(QLatin1String("{ID}")) || r.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive);
}

// The line that opens a table's definition, with the table's name.
const QRegularExpression &createTableLine() {
    static const QRegularExpression create(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    return create;
}

// What "-- not a record: …" and "-- rows under: …" lines say, by the
// table whose CREATE TABLE follows them.
struct Marks {
    QHash<QString, QString> notARecord;
    QHash<QString, QStringList> rowsUnder;
    QHash<QString, QList<RowsUnderLink>> links;
    QStringList problems;
};

// One entry of a "-- rows under:" line: the parent alone where the entry
// says nothing more, or says it in words this reader does not know.
RowsUnderLink rowsUnderLinkOf(const QString &entry) {
    static const QRegularExpression re(QStringLiteral(R"(^(\S+)(?:\s+by\s+(\S+?)(?:\s*=\s*(\S+))?|\s+via\s+(\S+))?$)"));
    const auto m = re.match(entry.trimmed());
    if (!m.hasMatch())
        return {entry.trimmed().section(QLatin1Char(' '), 0, 0), {}, {}, {}};
    RowsUnderLink link{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    if (link.parentColumn.isEmpty())
        link.parentColumn = link.column;
    return link;
}

Marks marksOf(const QString &ddl) {
    static const QRegularExpression mark(QStringLiteral(R"(^\s*--\s*not a record:\s*(.+)$)"));
    static const QRegularExpression under(QStringLiteral(R"(^\s*--\s*rows under:\s*(.+)$)"));
    Marks out;
    QString pending;
    QStringList parents;
    QList<RowsUnderLink> links;
    QStringList unread;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        // Most lines are columns or comments: only a line that may be a
        // mark or a CREATE TABLE is matched.
        if (!line.contains(QLatin1String("not a record:")) && !line.contains(QLatin1String("rows under:")) &&
            !line.contains(QLatin1String("TABLE"), Qt::CaseInsensitive))
            continue;
        if (const auto m = mark.match(line); m.hasMatch())
            pending = m.captured(1).trimmed();
        else if (const auto u = under.match(line); u.hasMatch()) {
            for (const QString &entry : u.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                links << rowsUnderLinkOf(entry);
                if (!parents.contains(links.back().parent))
                    parents << links.back().parent;
                // An entry must say how the row names its record: by a
                // column of its own, or through the rows of another table.
                if (links.back().column.isEmpty() && links.back().via.isEmpty())
                    unread << entry.trimmed();
            }
        } else if (const auto c = createTableLine().match(line); c.hasMatch()) {
            const QString table = c.captured(1).toLower();
            if (!pending.isEmpty())
                out.notARecord.insert(table, pending);
            if (!parents.isEmpty()) {
                out.rowsUnder.insert(table, parents);
                out.links.insert(table, links);
            }
            for (const QString &p : unread)
                out.problems << c.captured(1) + QStringLiteral(": \"rows under\" names no column: ") + p;
            pending.clear();
            parents.clear();
            links.clear();
            unread.clear();
        }
    }
    return out;
}

// The kinds the column lines of each CREATE TABLE declare ("-- kind: …" at
// the end of a line), by lower-case table and column; what cannot be read
// goes to `problems`.
QHash<QString, QHash<QString, ColumnKind>> kindsOf(const QString &ddl, QStringList &problems) {
    static const QRegularExpression kind(QStringLiteral(R"(^\s*("?[^\s"]+"?)\s.*--\s*kind:\s*(.+)$)"));
    QHash<QString, QHash<QString, ColumnKind>> out;
    QString table;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("kind:")) && !line.contains(QLatin1String("TABLE"), Qt::CaseInsensitive) &&
            !line.trimmed().startsWith(QLatin1Char(')')))
            continue;
        if (const auto c = createTableLine().match(line); c.hasMatch()) {
            table = c.captured(1);
            continue;
        }
        if (line.trimmed().startsWith(QLatin1Char(')'))) {
            table.clear();
            continue;
        }
        const auto k = kind.match(line);
        if (!k.hasMatch())
            continue;
        QString column = k.captured(1);
        column.remove(QLatin1Char('"'));
        const QString where = table + QLatin1Char('.') + column + QStringLiteral(": ") + k.captured(2).trimmed();
        const std::optional<ColumnKind> declared = table.isEmpty() ? std::nullopt : parseColumnKind(k.captured(2));
        if (!declared)
            problems << where;
        else
            out[table.toLower()].insert(column.toLower(), *declared);
    }
    return out;
}

}  // namespace

std::optional<ColumnKind> parseColumnKind(const QString &declaration) {
    ColumnKind k;
    const auto setShape = [&k](ColumnKind::Shape shape) {
        if (k.shape != ColumnKind::Shape::Any)
            return false;  // one shape a column
        k.shape = shape;
        return true;
    };
    for (QString part : declaration.split(QLatin1Char(','))) {
        part = part.simplified();
        if (part.startsWith(QLatin1String("required"))) {
            k.required = true;
            part = part.mid(8).trimmed();
            if (part.isEmpty())
                continue;
        }
        bool read = false;
        if (part == QLatin1String("code") || part == QLatin1String("code or empty")) {
            read = setShape(ColumnKind::Shape::Code);
            k.mayBeEmpty = part.endsWith(QLatin1String("empty"));
        } else if (part.startsWith(QLatin1String("one of "))) {
            read = setShape(ColumnKind::Shape::OneOf);
            for (const QString &v : part.mid(7).split(QLatin1Char('|')))
                k.allowed << v.trimmed();
            read = read && !k.allowed.contains(QString());
        } else if (part == QLatin1String("amount") || part == QLatin1String("amount not zero")) {
            read = setShape(ColumnKind::Shape::Amount);
            k.notZero = part.endsWith(QLatin1String("zero"));
        } else if (part == QLatin1String("date")) {
            read = setShape(ColumnKind::Shape::Date);
        } else if (part == QLatin1String("written later")) {
            read = k.writtenLater = true;
        } else if (part.startsWith(QLatin1String("box "))) {
            k.box = part.mid(4).trimmed();
            read = !k.box.isEmpty();
        }
        if (!read)
            return std::nullopt;
    }
    if (k.writtenLater && !k.required)
        return std::nullopt;  // only a required column waits for its value
    return k;
}

int declaredTextLength(const QString &type) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*N?(?:VAR)?CHAR(?:ACTER)?(?:\s+VARYING)?\s*\(\s*(\d+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void SchemaModel::addDefinitions(const QString &ddl) {
    const Marks marks = marksOf(ddl);
    const QHash<QString, QHash<QString, ColumnKind>> kinds = kindsOf(ddl, kindProblems_);
    unreadUnder_ << marks.problems;
    static const QRegularExpression head(QStringLiteral(R"re(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+)"?\s*\()re"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = splitStatements(withoutComments(ddl));
    for (const QString &stmt : statements) {
        const auto m = head.match(stmt);
        if (!m.hasMatch())
            continue;
        TableModel t;
        t.name = m.captured(1);
        for (const QString &item : definitionItems(stmt, m.capturedEnd() - 1)) {
            const QString def = item.trimmed();
            const qsizetype blank = firstBlank(def);
            const QString column = blank < 0 ? def : def.left(blank);
            if (column.isEmpty() || isTableConstraint(column))
                continue;
            t.columns << column;
            if (t.identity.isEmpty() && isIdentityDefinition(def.mid(blank < 0 ? def.size() : blank)))
                t.identity = column;
            t.lengths.insert(column.toLower(), blank < 0 ? 0 : declaredTextLength(def.mid(blank)));
        }
        t.notARecord = marks.notARecord.value(t.name.toLower());
        t.rowsUnder = marks.rowsUnder.value(t.name.toLower());
        t.links = marks.links.value(t.name.toLower());
        t.under.clear();
        for (const RowsUnderLink &link : t.links)
            if (!link.column.isEmpty())
                t.under.push_back({link.parent, link.column, link.parentColumn});
        t.kinds = kinds.value(t.name.toLower());
        for (auto it = t.kinds.cbegin(); it != t.kinds.cend(); ++it)
            if (!t.hasColumn(it.key()))
                kindProblems_ << t.name + QLatin1Char('.') + it.key() + QStringLiteral(": no such column");
        tables_.insert(t.name.toLower(), std::move(t));
    }
    // A table with neither an identity column nor a primary key tells its
    // rows apart by a unique index of one column, where it has one.
    static const QRegularExpression unique(
        QStringLiteral(R"re(^\s*CREATE\s+UNIQUE\s+INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?\S+\s+ON\s+"?([^\s("]+)"?\s*\(\s*([^\s,()]+)\s*\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &stmt : statements) {
        const auto m = unique.match(stmt.trimmed());
        if (!m.hasMatch())
            continue;
        const auto t = tables_.find(m.captured(1).toLower());
        if (t != tables_.end() && t->identity.isEmpty() && t->hasColumn(m.captured(2)))
            t->identity = m.captured(2);
    }
    linkRecords();
}

void SchemaModel::linkRecords() {
    for (TableModel &t : tables_) {
        t.namedBy.clear();
    }
    QStringList problems;
    // In the order of the tables' names, so that every process of every
    // build with these tables reads them in one order (the watch's triggers
    // are named after what they say).
    for (const QString &name : tableNames())
        for (TableModel::Under &u : tables_[name.toLower()].under) {
            TableModel &t = tables_[name.toLower()];
            const auto parent = tables_.find(u.parent.toLower());
            if (!t.hasColumn(u.column))
                problems << t.name + QStringLiteral(": no column ") + u.column;
            if (parent == tables_.end()) {
                problems << t.name + QStringLiteral(": no table ") + u.parent;
                continue;
            }
            if (!parent->hasColumn(u.parentColumn)) {
                problems << t.name + QStringLiteral(": no column ") + u.parent + QLatin1Char('.') + u.parentColumn;
                continue;
            }
            u.column = t.columnNamed(u.column);
            u.parentColumn = parent->columnNamed(u.parentColumn);
            if (!parent->namedBy.contains(u.parentColumn, Qt::CaseInsensitive))
                parent->namedBy << u.parentColumn;
        }
    for (TableModel &t : tables_) {
        t.addedRowColumns.clear();
        for (const TableModel::Under &u : t.under)
            if (t.hasColumn(u.column) && !t.addedRowColumns.contains(u.column, Qt::CaseInsensitive))
                t.addedRowColumns << u.column;
        for (const QString &c : t.namedBy)
            if (!t.addedRowColumns.contains(c, Qt::CaseInsensitive))
                t.addedRowColumns << c;
    }
    // Read again whole each time definitions are added: a table may name a
    // record of a table added after it.
    linkProblems_ = problems;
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

QStringList SchemaModel::columnsWithKinds() const {
    QStringList out;
    for (const TableModel &t : tables_)
        for (auto it = t.kinds.cbegin(); it != t.kinds.cend(); ++it)
            out << t.name + QLatin1Char('.') + t.columnNamed(it.key());
    out.sort();
    return out;
}

const ColumnKind *TableModel::kindOf(const QString &column) const {
    const auto it = kinds.constFind(column.toLower());
    return it == kinds.constEnd() ? nullptr : &*it;
}

QString TableModel::columnNamed(const QString &column) const {
    for (const QString &c : columns)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return column;
}

QStringList SchemaModel::tableNames() const {
    QStringList out;
    for (const TableModel &t : tables_)
        out << t.name;
    out.sort();
    return out;
}

}  // namespace db
