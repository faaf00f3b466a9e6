#include "platform/db/TextLengths.h"

#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/ValueKinds.h"
#include "platform/db/WrittenColumns.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>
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
           startsWithWord(s, QLatin1String("REPLACE")) || startsWithWord(s, QLatin1String("WITH")) ||
           startsWithWord(s, QLatin1String("MERGE"));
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

// Whether the statement is a plain UPDATE whose every row it rewrites
// already holds `value` in the column (and it rewrites one at least): a save
// that writes back what its own row holds, stored before the column's kind
// was declared or by another program. Asked only of a value the kind
// refuses, so a sound value costs no statement.
bool rewritesOnlyRowsHolding(const Db &db, const WrittenColumns &w, const QString &column, const QVariant &value,
                             const QVariantList &params) {
    if (w.rewritten.isEmpty())
        return false;
    // A NULL equals nothing: the rows holding none are those whose column is NULL.
    const bool none = isNullValue(value);
    QVariantList binds;
    if (!none)
        binds << value;
    for (const int p : w.rewrittenParams) {
        if (p < 0 || p >= params.size())
            return false;
        binds << params[p];
    }
    // The column's name is the schema's; the rows' text is the statement's own.
    const std::vector<QSqlRecord> counts =
        db.rows(QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN %1 %3 THEN 1 END) FROM %2")
                    .arg(column, w.rewritten, none ? QStringLiteral("IS NULL") : QStringLiteral("= ?")),
                binds);
    if (counts.empty())
        return false;
    const qint64 rows = counts.front().value(0).toLongLong();
    return rows > 0 && counts.front().value(1).toLongLong() == rows;
}

// Why the value written to the column may not be stored: a text that is not
// valid Unicode, or what the column's declared kind says.
std::optional<QString> valueRefusal(const Db &db, const TableModel *table, const WrittenColumns &w, const QString &column,
                                    const QVariant &value, const QVariantList &params) {
    const ColumnKind *kind = table ? table->kindOf(column) : nullptr;
    if (value.typeId() == QMetaType::QString && !QStringView(value.toString()).isValidUtf16())
        return QStringLiteral("“%1”中有无法保存的字符，请重新输入。")
            .replace(QStringLiteral("%1"), boxOf(table ? table->name : w.table, column, kind));
    if (!kind)
        return std::nullopt;
    const std::optional<QString> why = kindRefusal(*kind, value, boxOf(table->name, column, kind));
    if (!why)
        return why;
    // A column that requires a value is given none only by a save of a row
    // that holds none (stored before the column required one, or by another
    // program), as any other value its own row holds; empty text and a value
    // not even of the column's type are refused. A column that is required
    // where it is written (a check's date, filled in when the check is
    // recorded) holds none until then, and is never written none.
    if (isNullValue(value))
        return !kind->writtenLater && rewritesOnlyRowsHolding(db, w, table->columnNamed(column), value, params)
                   ? std::nullopt
                   : why;
    if (isEmptyValue(value) || !isOfColumnsType(*kind, value))
        return why;
    // A value its own row holds is kept, not typed: a code another program
    // stored is written back as it stands by a save of that row; the same
    // value is refused for any other row.
    if (rewritesOnlyRowsHolding(db, w, table->columnNamed(column), value, params))
        return std::nullopt;
    return why;
}

// Whether a statement's values are held to what a column with a kind takes
// in full: inside a guarded write, and in the program's own code wherever it
// writes. The maintenance of the admin tool and the schema, and a test's own
// fixtures and the benchmarks' own outside a guarded write, write rows as
// other programs store them.
bool writesAsTheProgram(const std::source_location &where) {
    return !inMaintenanceScope() && (!openGuardedWrite().isEmpty() ||
                                     (isProgramCode(where.file_name()) && !isBenchFixtureCode(where.file_name())));
}

// The values an expression may give its column, as the statement's values
// make them: each outcome, or for a COALESCE the first that is not NULL. An
// empty list: the row's own value is kept. Without `literals`, a literal
// that is a value stands as written (maintenance and a test's fixtures
// write them as other programs store them); NULL and the empty text are
// judged all the same, so that no required column is given none.
QVariantList givenValues(const WrittenValue &v, const QVariantList &params, bool literals) {
    QVariantList out;
    for (const Outcome &o : v.outcomes) {
        if (o.kind == Outcome::Kind::Kept) {
            if (v.firstNotNull)
                return out;
            continue;
        }
        if (o.kind == Outcome::Kind::Bound && (o.param < 0 || o.param >= params.size()))
            continue;  // too few values: the database refuses the statement itself
        const QVariant value = o.kind == Outcome::Kind::Bound ? params[o.param] : o.literal;
        const bool judged = literals || o.kind == Outcome::Kind::Bound || isEmptyValue(value);
        if (!v.firstNotNull) {
            if (judged)
                out << value;
        } else if (!isNullValue(value)) {
            if (judged)
                out << value;
            return out;
        }
    }
    if (v.firstNotNull)
        out << QVariant();  // every one NULL
    return out;
}

void checkLengths(const Db &db, const WrittenColumns &w, const QVariantList &params) {
    std::optional<Lengths> lengths;
    for (const WrittenValue &v : w.values) {
        for (const int p : v.params) {
            if (p < 0 || p >= params.size() || params[p].typeId() != QMetaType::QString)
                continue;
            if (!lengths)
                lengths = lengthsOf(db, w.table);
            const int max = lengths->value(v.column.toLower(), 0);
            const QString text = params[p].toString();
            // Characters, as both databases count them; never fewer than UTF-16 units.
            if (max > 0 && text.size() > max && charactersIn(text) > max)
                throw TextTooLongError(v.column, captionOf(w.table, v.column), max, charactersIn(text));
        }
    }
}

// What the program's own writes must show before they run: an INSERT names
// its columns and leaves out none that requires a value, and a column with a
// kind receives what the check can judge.
void checkShape(const WrittenColumns &w, const TableModel *table) {
    if (w.inserts && !w.namesColumns)
        throw ColumnValueRefused(QString(), QStringLiteral("写入“%1”的语句没有列出它写的列，不能执行。").arg(w.table));
    if (!table)
        return;
    for (const WrittenValue &v : w.values) {
        const ColumnKind *kind = table->kindOf(v.column);
        if (kind && !v.judged)
            throw ColumnValueRefused(v.column, QStringLiteral("“%1”只能写入语句绑定的值，不能写入表达式、子查询或其他列的值。")
                                                   .arg(boxOf(table->name, v.column, kind)));
    }
    if (w.inserts)
        for (auto it = table->kinds.cbegin(); it != table->kinds.cend(); ++it)
            if (it->required && !it->writtenLater && !w.insertedColumns.contains(it.key(), Qt::CaseInsensitive)) {
                const QString column = table->columnNamed(it.key());
                throw ColumnValueRefused(column, *kindRefusal(*it, QVariant(), boxOf(table->name, column, &*it)));
            }
}

// Each value written to a column, bound or as it stands, checked by its
// column's kind.
void checkKinds(const Db &db, const WrittenColumns &w, const QVariantList &params, bool asTheProgram) {
    const TableModel *table = SchemaModel::compiled().table(w.table);
    if (asTheProgram)
        checkShape(w, table);
    for (const WrittenValue &v : w.values) {
        // An expression the check cannot judge, in a fixture's statement:
        // each value bound inside it is judged as the column's.
        QVariantList given;
        if (v.judged)
            given = givenValues(v, params, asTheProgram);
        else
            for (const int p : v.params)
                if (p >= 0 && p < params.size())
                    given << params[p];
        for (const QVariant &value : given)
            if (const auto why = valueRefusal(db, table, w, v.column, value, params))
                throw ColumnValueRefused(v.column, *why);
    }
}

}  // namespace

void checkWrittenValues(const Db &db, const QString &sql, const QVariantList &params, const std::source_location &where) {
    if (definesTables(sql)) {  // a table made or changed may hold other lengths now
        forgetColumnLengths(db.connectionName());
        return;
    }
    if (!mayWriteRows(sql))
        return;
    const std::shared_ptr<const WrittenColumns> w = writtenBy(sql);
    if (w->unread && writesAsTheProgram(where))
        throw ColumnValueRefused(QString(), QStringLiteral("这条写语句写入的值无法检查（MERGE，或在 WITH 中写入），不能执行。"));
    if (w->table.isEmpty())
        return;
    checkLengths(db, *w, params);
    checkKinds(db, *w, params, writesAsTheProgram(where));
}

void nameColumnBox(const QString &table, const QString &column, const QString &caption) {
    QMutexLocker lock(&cacheLock());
    boxCaptions().insert(captionKey(table, column), caption);
}

QString columnBox(const QString &table, const QString &column) {
    const TableModel *t = SchemaModel::compiled().table(table);
    return boxOf(t ? t->name : table, column, t ? t->kindOf(column) : nullptr);
}

void forgetColumnLengths(const QString &connectionName) {
    QMutexLocker lock(&cacheLock());
    lengthCache().remove(connectionName);
}

}  // namespace db
