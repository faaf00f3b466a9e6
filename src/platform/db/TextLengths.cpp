#include "platform/db/TextLengths.h"

#include "platform/db/Db.h"
#include "platform/db/SchemaModel.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <memory>
#include <optional>
#include <vector>

namespace db {

TextTooLongError::TextTooLongError(const QString &column, const QString &caption, int maxChars, int chars)
    : DbError(-1, QStringLiteral("“%1”最多只能有%2个字，现在有%3个字，请删减后再保存。").arg(caption).arg(maxChars).arg(chars)),
      column_(column),
      maxChars_(maxChars) {
    markAsRefusal();
}

ColumnValueRefused::ColumnValueRefused(const QString &column, const QString &why) : DbError(-1, why), column_(column) {
    markAsRefusal();
}

namespace {

// ------------------------------------------------------------ statement text

// Steps through a statement's text outside quoted texts and names, keeping
// the depth of parentheses.
template <typename Visit>
void scanPlain(const QString &text, Visit visit) {
    QChar quote;
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(')'))
            --depth;
        if (!visit(i, c, depth))
            return;
        if (c == QLatin1Char('('))
            ++depth;
    }
}

// The pieces of a list between commas that stand outside parentheses.
QStringList splitTopLevel(const QString &text) {
    QStringList out;
    int start = 0;
    scanPlain(text, [&](int i, QChar c, int depth) {
        if (c == QLatin1Char(',') && depth == 0) {
            out << text.mid(start, i - start);
            start = i + 1;
        }
        return true;
    });
    out << text.mid(start);
    return out;
}

// Where the parenthesis opened at `open` closes, or -1.
int closingParen(const QString &text, int open) {
    int at = -1;
    scanPlain(text.mid(open), [&](int i, QChar c, int depth) {
        if (c == QLatin1Char(')') && depth == 0) {
            at = open + i;
            return false;
        }
        return true;
    });
    return at;
}

int placeholdersIn(const QString &text) {
    int n = 0;
    scanPlain(text, [&](int, QChar c, int) {
        n += c == QLatin1Char('?');
        return true;
    });
    return n;
}

// Where the first of the words starts outside parentheses, or the text's end.
int clauseEnd(const QString &text, const QStringList &words) {
    int end = static_cast<int>(text.size());
    scanPlain(text, [&](int i, QChar c, int depth) {
        if (depth != 0 || !c.isSpace())
            return true;
        for (const QString &w : words) {
            const int after = i + 1 + static_cast<int>(w.size());
            if (text.mid(i + 1, w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
                (after >= text.size() || text[after].isSpace())) {
                end = i;
                return false;
            }
        }
        return true;
    });
    return end;
}

// A value that may end up in a column: the placeholder's place in the
// statement's values and the column's name.
struct BoundText {
    int param;
    QString column;
};

struct Targets {
    QString table;
    std::vector<BoundText> texts;
};

bool startsWithWord(QStringView text, QLatin1String word) {
    return text.startsWith(word, Qt::CaseInsensitive) &&
           (text.size() == word.size() || !(text[word.size()].isLetterOrNumber() || text[word.size()] == QLatin1Char('_')));
}

// The values an expression written to `column` binds, counted from `first`,
// that may end up in the column: one bound alone (`?`) or inside an
// expression (`COALESCE(?, 列)`, `CASE WHEN … THEN ? END`, `列 || ?`). A value
// inside a sub-query (`(SELECT … WHERE 代号 = ?)`) only chooses a row and is
// left out.
void addBoundTexts(Targets &t, const QString &expr, int first, const QString &column) {
    int param = first;
    int subqueryDepth = -1;  // depth inside which a sub-query runs, or -1
    scanPlain(expr, [&](int i, QChar c, int depth) {
        if (subqueryDepth >= 0 && depth < subqueryDepth)
            subqueryDepth = -1;
        if (c == QLatin1Char('(') && subqueryDepth < 0 &&
            startsWithWord(QStringView(expr).mid(i + 1).trimmed(), QLatin1String("SELECT")))
            subqueryDepth = depth + 1;
        if (c == QLatin1Char('?')) {
            if (subqueryDepth < 0)
                t.texts.push_back({param, column});
            ++param;
        }
        return true;
    });
}

// The items of `INSERT … VALUES (…)` or of `INSERT … SELECT … FROM …`, or
// nothing for any other form.
QStringList insertedItems(const QString &rest) {
    static const QRegularExpression values(QStringLiteral(R"(^\s*VALUES\s*\()"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s+(DISTINCT\s+)?)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto v = values.match(rest); v.hasMatch()) {
        const int vOpen = static_cast<int>(v.capturedEnd()) - 1;
        const int vClose = closingParen(rest, vOpen);
        return vClose < 0 ? QStringList() : splitTopLevel(rest.mid(vOpen + 1, vClose - vOpen - 1));
    }
    if (const auto m = select.match(rest); m.hasMatch()) {
        QString list = rest.mid(m.capturedEnd());
        list.truncate(clauseEnd(list, {QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("UNION"),
                                       QStringLiteral("ORDER"), QStringLiteral("LIMIT")}));
        return splitTopLevel(list);
    }
    return {};
}

// `INSERT INTO t (a, b, …) VALUES (?, x, ?, …)` or `… SELECT ?, x, … FROM …`
Targets insertTargets(const QString &sql) {
    static const QRegularExpression head(QStringLiteral(R"(^\s*INSERT\s+INTO\s+([^\s(]+)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(sql);
    if (!m.hasMatch())
        return {};
    const int open = static_cast<int>(m.capturedEnd()) - 1;
    const int close = closingParen(sql, open);
    if (close < 0)
        return {};
    const QStringList columns = splitTopLevel(sql.mid(open + 1, close - open - 1));
    const QStringList items = insertedItems(sql.mid(close + 1));
    if (columns.size() != items.size())
        return {};
    Targets t{m.captured(1), {}};
    int param = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        addBoundTexts(t, items[i], param, columns[i].trimmed());
        param += placeholdersIn(items[i]);
    }
    return t;
}

// `UPDATE t SET a = ?, b = COALESCE(?, b), c = x WHERE …`
Targets updateTargets(const QString &sql) {
    static const QRegularExpression head(QStringLiteral(R"(^\s*UPDATE\s+(\S+)\s+SET\s)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(sql);
    if (!m.hasMatch())
        return {};
    QString set = sql.mid(m.capturedEnd());
    set.truncate(clauseEnd(set, {QStringLiteral("WHERE"), QStringLiteral("FROM"), QStringLiteral("RETURNING")}));
    Targets t{m.captured(1), {}};
    int param = 0;
    for (const QString &item : splitTopLevel(set)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            addBoundTexts(t, item.mid(eq + 1), param, item.left(eq).trimmed());
        param += placeholdersIn(item);
    }
    return t;
}

bool writesRows(const QString &sql) {
    const QStringView s = QStringView(sql).trimmed();
    return s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive);
}

bool definesTables(const QString &sql) {
    const QStringView s = QStringView(sql).trimmed();
    return startsWithWord(s, QLatin1String("CREATE")) || startsWithWord(s, QLatin1String("ALTER")) ||
           startsWithWord(s, QLatin1String("DROP"));
}

// ------------------------------------------------------------ caches

QMutex &cacheLock() {
    static QMutex m;
    return m;
}

// What each statement text binds to which column, read once per text.
QHash<QString, std::shared_ptr<const Targets>> &statementCache() {
    static QHash<QString, std::shared_ptr<const Targets>> c;
    return c;
}

using Lengths = QHash<QString, int>;  // column, lower case, to its length
// Per connection, per table (lower case).
QHash<QString, QHash<QString, Lengths>> &lengthCache() {
    static QHash<QString, QHash<QString, Lengths>> c;
    return c;
}

// Kinds of value by "table.column", lower case.
QHash<QString, ColumnKind> &columnKinds() {
    static QHash<QString, ColumnKind> k;
    return k;
}

// Box captions by "table.column", lower case.
QHash<QString, QString> &boxCaptions() {
    static QHash<QString, QString> c;
    return c;
}

QString captionKey(const QString &table, const QString &column) {
    return table.toLower() + QLatin1Char('.') + column.toLower();
}

QString captionOf(const QString &table, const QString &column) {
    QMutexLocker lock(&cacheLock());
    return boxCaptions().value(captionKey(table, column), column);
}

std::shared_ptr<const Targets> targetsOf(const QString &sql) {
    {
        QMutexLocker lock(&cacheLock());
        if (auto found = statementCache().value(sql))
            return found;
    }
    const QStringView s = QStringView(sql).trimmed();
    auto t = std::make_shared<const Targets>(s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)
                                                 ? insertTargets(sql)
                                                 : updateTargets(sql));
    QMutexLocker lock(&cacheLock());
    if (statementCache().size() > 8192)  // texts are the program's own: this is never reached in use
        statementCache().clear();
    statementCache().insert(sql, t);
    return t;
}

// Read straight through the driver: neither counted as one of the program's
// statements nor checked again itself.
std::optional<Lengths> readSqliteLengths(const Db &db, const QString &table) {
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    q.addBindValue(table);
    if (!q.exec())
        return std::nullopt;
    Lengths out;
    while (q.next())
        out.insert(q.value(0).toString().toLower(), declaredTextLength(q.value(1).toString()));
    return out;
}

// PostgreSQL: every table's columns at once, straight from the catalogue, in
// one round trip with nothing to prepare (the information_schema view took
// 15-40 ms on a connection's first write to a table, more than the write; a
// statement with a value is prepared, run and released by the driver, three
// round trips a table). By table, lower case, as the tables were made
// (unquoted, so folded); the tables of the first schema on the search path,
// where to_regclass finds them.
std::optional<QHash<QString, Lengths>> readPgLengths(const Db &db) {
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral("SELECT c.relname, a.attname, CASE WHEN a.atttypid IN ('varchar'::regtype, 'bpchar'::regtype)"
                               " AND a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END"
                               " FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid"
                               " WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')"
                               " AND a.attnum > 0 AND NOT a.attisdropped")))
        return std::nullopt;
    QHash<QString, Lengths> out;
    while (q.next())
        out[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower(), q.value(2).toInt());
    return out;
}

// The lengths of a table by its name: on PostgreSQL read with every other
// table's the first time a connection asks (again for a table made since).
std::optional<Lengths> readLengths(const Db &db, const QString &table, QHash<QString, Lengths> *others) {
    if (!db.isOpen())
        return std::nullopt;
    if (!db.dialect().isPostgres())
        return readSqliteLengths(db, table);
    std::optional<QHash<QString, Lengths>> all = readPgLengths(db);
    if (!all)
        return std::nullopt;
    const Lengths found = all->value(table.toLower());
    *others = std::move(*all);
    return found;
}

Lengths lengthsOf(const Db &db, const QString &table) {
    // The schema's own tables are known without asking: a session's first
    // save reads no catalogue. Only a table the schema does not declare (one
    // a test or another program made) is read from the database.
    if (const TableModel *declared = SchemaModel::compiled().table(table))
        return declared->lengths;
    const QString key = table.toLower();
    {
        QMutexLocker lock(&cacheLock());
        const auto conn = lengthCache().constFind(db.connectionName());
        if (conn != lengthCache().constEnd()) {
            const auto found = conn->constFind(key);
            if (found != conn->constEnd())
                return *found;
        }
    }
    QHash<QString, Lengths> others;
    const std::optional<Lengths> read = readLengths(db, table, &others);
    QMutexLocker lock(&cacheLock());
    QHash<QString, Lengths> &known = lengthCache()[db.connectionName()];
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        known.insert(it.key(), it.value());
    // SQLite: no such table (yet): read again once it is made. PostgreSQL
    // read every table of the schema: one that is not there has no lengths
    // to check (a temporary table) until a definition run here makes it
    // read again.
    if (!read || (read->isEmpty() && !db.dialect().isPostgres()))
        return {};
    known.insert(key, *read);
    return *read;
}

int charactersIn(const QString &text) { return static_cast<int>(text.toUcs4().size()); }

}  // namespace

int columnLength(const Db &db, const QString &table, const QString &column) {
    return lengthsOf(db, table).value(column.toLower(), 0);
}

namespace {

// Why the value bound to `column` may not be stored: a text that is not
// valid Unicode, or what the column's declared kind says.
std::optional<QString> valueRefusal(const Db &db, const QString &table, const QString &column, const QVariant &value) {
    if (value.typeId() == QMetaType::QString && !QStringView(value.toString()).isValidUtf16())
        return QStringLiteral("“%1”中有无法保存的字符，请重新输入。").replace(QStringLiteral("%1"), captionOf(table, column));
    ColumnKind kind;
    {
        QMutexLocker lock(&cacheLock());
        const auto found = columnKinds().constFind(captionKey(table, column));
        if (found == columnKinds().constEnd())
            return std::nullopt;
        kind = *found;
    }
    const std::optional<QString> why = kind.refusal(db, value);
    if (!why)
        return why;
    // A value the column already holds is kept, not typed: a code another
    // program stored before the kind was declared is written back as it
    // stands by a save of its row. Only a value new to the column is refused
    // (looked up only then, so a sound value costs no statement).
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column), {value}).isValid())
        return std::nullopt;
    return why;
}

}  // namespace

bool declareColumnKind(const QString &table, const QString &column, ColumnKind kind) {
    QMutexLocker lock(&cacheLock());
    columnKinds().insert(captionKey(table, column), std::move(kind));
    return true;
}

QStringList columnsWithKinds() {
    QMutexLocker lock(&cacheLock());
    QStringList out = columnKinds().keys();
    out.sort();
    return out;
}

namespace {

// The values bound to columns, each checked by its column's kind.
void checkValueKinds(const Db &db, const Targets &t, const QVariantList &params) {
    for (const BoundText &b : t.texts) {
        if (b.param >= params.size() || params[b.param].isNull())
            continue;
        if (const auto why = valueRefusal(db, t.table, b.column, params[b.param]))
            throw ColumnValueRefused(b.column, *why);
    }
}

}  // namespace

void checkTextLengths(const Db &db, const QString &sql, const QVariantList &params) {
    if (definesTables(sql)) {  // a table made or changed may hold other lengths now
        forgetColumnLengths(db.connectionName());
        return;
    }
    if (params.isEmpty() || !writesRows(sql))
        return;
    const std::shared_ptr<const Targets> t = targetsOf(sql);
    if (t->texts.empty())
        return;
    const Lengths lengths = lengthsOf(db, t->table);
    for (const BoundText &b : t->texts) {
        if (b.param >= params.size() || params[b.param].typeId() != QMetaType::QString)
            continue;
        const int max = lengths.value(b.column.toLower(), 0);
        const QString text = params[b.param].toString();
        // Characters, as both databases count them; never fewer than UTF-16 units.
        if (max > 0 && text.size() > max && charactersIn(text) > max)
            throw TextTooLongError(b.column, captionOf(t->table, b.column), max, charactersIn(text));
    }
    checkValueKinds(db, *t, params);
}

void nameColumnBox(const QString &table, const QString &column, const QString &caption) {
    QMutexLocker lock(&cacheLock());
    boxCaptions().insert(captionKey(table, column), caption);
}

void forgetColumnLengths(const QString &connectionName) {
    QMutexLocker lock(&cacheLock());
    lengthCache().remove(connectionName);
}

}  // namespace db
