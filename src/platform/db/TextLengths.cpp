#include "platform/db/TextLengths.h"

#include "platform/db/Db.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/ValueKinds.h"
#include "platform/db/WrittenColumns.h"

#include <QHash>
#include <QMutex>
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

bool startsWithWord(QStringView text, QLatin1String word) {
    return text.startsWith(word, Qt::CaseInsensitive) &&
           (text.size() == word.size() || !(text[word.size()].isLetterOrNumber() || text[word.size()] == QLatin1Char('_')));
}

// The statement's text from its first word: past white space and comments.
QStringView fromFirstWord(const QString &sql) {
    QStringView s(sql);
    for (;;) {
        s = s.trimmed();
        if (s.startsWith(QLatin1String("--"))) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'));
            s = end < 0 ? QStringView() : s.mid(end + 1);
        } else if (s.startsWith(QLatin1String("/*"))) {
            const qsizetype end = s.indexOf(QLatin1String("*/"));
            s = end < 0 ? QStringView() : s.mid(end + 2);
        } else {
            return s;
        }
    }
}

// Whether the statement may write rows: it begins, after its comments, with
// INSERT, UPDATE or REPLACE, or with a WITH clause that one of them may
// follow. Every other statement (most of them: reads) is let through at once.
bool mayWriteRows(const QString &sql) {
    const QStringView s = fromFirstWord(sql);
    return startsWithWord(s, QLatin1String("INSERT")) || startsWithWord(s, QLatin1String("UPDATE")) ||
           startsWithWord(s, QLatin1String("REPLACE")) || startsWithWord(s, QLatin1String("WITH"));
}

bool definesTables(const QString &sql) {
    const QStringView s = fromFirstWord(sql);
    return startsWithWord(s, QLatin1String("CREATE")) || startsWithWord(s, QLatin1String("ALTER")) ||
           startsWithWord(s, QLatin1String("DROP"));
}

// ------------------------------------------------------------ caches

QMutex &cacheLock() {
    static QMutex m;
    return m;
}

// What each statement text writes to which column, read once per text.
QHash<QString, std::shared_ptr<const WrittenColumns>> &statementCache() {
    static QHash<QString, std::shared_ptr<const WrittenColumns>> c;
    return c;
}

using Lengths = QHash<QString, int>;  // column, lower case, to its length
// Per connection, per table (lower case).
QHash<QString, QHash<QString, Lengths>> &lengthCache() {
    static QHash<QString, QHash<QString, Lengths>> c;
    return c;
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

std::shared_ptr<const WrittenColumns> writtenBy(const QString &sql) {
    {
        QMutexLocker lock(&cacheLock());
        if (auto found = statementCache().value(sql))
            return found;
    }
    auto t = std::make_shared<const WrittenColumns>(writtenColumns(sql));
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

QString boxOf(const QString &table, const QString &column, const ColumnKind *kind) {
    return kind && !kind->box.isEmpty() ? kind->box : captionOf(table, column);
}

// Why the value written to the column may not be stored: a text that is not
// valid Unicode, or what the column's declared kind says.
std::optional<QString> valueRefusal(const Db &db, const TableModel *table, const QString &column, const QVariant &value) {
    const ColumnKind *kind = table ? table->kindOf(column) : nullptr;
    if (value.typeId() == QMetaType::QString && !QStringView(value.toString()).isValidUtf16())
        return QStringLiteral("“%1”中有无法保存的字符，请重新输入。")
            .replace(QStringLiteral("%1"), boxOf(table ? table->name : QString(), column, kind));
    if (!kind)
        return std::nullopt;
    const std::optional<QString> why = kindRefusal(*kind, value, boxOf(table->name, column, kind));
    // A column that requires a value is never given none; a value not even
    // of the column's type is none it holds.
    if (!why || isEmptyValue(value) || !isOfColumnsType(*kind, value))
        return why;
    // A value the column already holds is kept, not typed: a code another
    // program stored is written back as it stands by a save of its row.
    // Only a value new to the column is refused (looked up only then, so a
    // sound value costs no statement).
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table->name, table->columnNamed(column)),
                  {value})
            .isValid())
        return std::nullopt;
    return why;
}

void checkLengths(const Db &db, const WrittenColumns &w, const QVariantList &params) {
    std::optional<Lengths> lengths;
    for (const WrittenValue &v : w.values) {
        if (v.param < 0 || v.param >= params.size() || params[v.param].typeId() != QMetaType::QString)
            continue;
        if (!lengths)
            lengths = lengthsOf(db, w.table);
        const int max = lengths->value(v.column.toLower(), 0);
        const QString text = params[v.param].toString();
        // Characters, as both databases count them; never fewer than UTF-16 units.
        if (max > 0 && text.size() > max && charactersIn(text) > max)
            throw TextTooLongError(v.column, captionOf(w.table, v.column), max, charactersIn(text));
    }
}

// Each value written to a column, bound or as it stands, checked by its
// column's kind.
void checkKinds(const Db &db, const WrittenColumns &w, const QVariantList &params) {
    const TableModel *table = SchemaModel::compiled().table(w.table);
    for (const WrittenValue &v : w.values) {
        if (v.param >= params.size())
            continue;
        const QVariant value = v.param < 0 ? QVariant() : params[v.param];
        if (const auto why = valueRefusal(db, table, v.column, value))
            throw ColumnValueRefused(v.column, *why);
    }
}

}  // namespace

void checkWrittenValues(const Db &db, const QString &sql, const QVariantList &params) {
    if (definesTables(sql)) {  // a table made or changed may hold other lengths now
        forgetColumnLengths(db.connectionName());
        return;
    }
    if (!mayWriteRows(sql))
        return;
    const std::shared_ptr<const WrittenColumns> w = writtenBy(sql);
    if (w->values.empty())
        return;
    checkLengths(db, *w, params);
    checkKinds(db, *w, params);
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
