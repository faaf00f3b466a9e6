// The system's SQLite is built with the hook that tells each row before it
// changes (Debian's is); its declaration stands behind this switch.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "platform/db/HeldRows.h"

#include "platform/db/DbError.h"
#include "platform/db/DriverHandles.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SqlNames.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace db {

namespace {

struct Registered {
    ShapeOf shape;
    ShapeOf parent;
};

struct Kinds {
    QMutex mutex;
    std::vector<Registered> registered;
    QSet<QString> unheld;
    QStringList unheldInOrder;
};
Kinds &kinds() {
    static Kinds k;
    return k;
}

// What the outermost guarded write open on this thread held: its rows by
// table, as the database reports them, and the tables it holds a row of
// (rows under those may be added).
struct HeldNow {
    quint64 write = 0;
    QHash<QString, QSet<QString>> rows;
    QHash<QString, QSet<QString>> inserted;
    QSet<QString> tables;
};
thread_local HeldNow t_held;

HeldNow &heldNow() {
    const quint64 write = outermostWriteNumber();
    if (t_held.write != write)
        t_held = {write, {}, {}, {}};
    return t_held;
}

// Refused unless a program or test says otherwise itself.
std::atomic<WriteGuard> g_heldGuard{WriteGuard::Refuse};

std::function<QString(const QString &)> &rewriter() {
    static std::function<QString(const QString &)> r;
    return r;
}

WriteGuard heldGuard() { return g_heldGuard.load(); }

// ---------------------------------------------------------------- what SQLite reports

struct SqliteChange {
    int op;
    QString table;
    qint64 rowid;
};
// The rows SQLite's statements changed on this thread while a check was
// armed (a connection is used by one thread at a time).
thread_local std::vector<SqliteChange> t_sqliteChanges;
thread_local int t_sqliteArmed = 0;

// Called before each row a statement inserts, changes or deletes, those a
// REPLACE deletes to make room included (which the plain update hook never
// tells): the row by its rowid before the change (the new row's for an
// insert).
void beforeRowChanges(void *, sqlite3 *, int op, const char *database, const char *table, sqlite3_int64 before,
                      sqlite3_int64 after) {
    if (t_sqliteArmed == 0 || qstrcmp(database, "main") != 0)
        return;
    t_sqliteChanges.push_back({op, QString::fromUtf8(table).toLower(), qint64(op == SQLITE_INSERT ? after : before)});
}

// A DELETE of a table's rows prepared for a checked statement is let
// through, but row by row: a DELETE of every row would otherwise empty the
// table at once without telling the hook. (For a DELETE this answer means
// exactly that; SQLite's own tables, which a DROP deletes from, are left
// alone: there it would skip the DROP.) A statement prepared before, with
// the table emptied at once, changes rows the hook did not tell, which the
// check counts and refuses.
int deleteRowByRow(void *, int action, const char *table, const char *, const char *, const char *) {
    if (t_sqliteArmed > 0 && action == SQLITE_DELETE && table && qstrncmp(table, "sqlite_", 7) != 0)
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

// ---------------------------------------------------------------- the rows a hold names

// PostgreSQL: the expression a statement or a hold returns a row of
// `table` by, as text (the same text either way).
QString pgRowExpression(const TableModel &t) {
    if (!t.identity.isEmpty())
        return QStringLiteral("CAST(%1 AS text)").arg(t.identity);
    QStringList parts;
    for (const QString &c : t.columns)
        parts << QStringLiteral("COALESCE(CAST(%1 AS text), chr(30))").arg(c);
    return QStringLiteral("concat_ws(chr(31), %1)").arg(parts.join(QStringLiteral(", ")));
}

// The table a write statement names after its verb, only to choose what the
// statement returns on PostgreSQL: the rows it changed are then taken by the
// table the database reports, so a wrong choice refuses, never passes.
struct Target {
    StatementRows::Change::Op verb = StatementRows::Change::Op::Update;
    QString table;
};
Target targetOf(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(?:\s|--[^\n]*\n|/\*.*?\*/)*(?:(INSERT)(?:\s+OR\s+\w+)?\s+INTO|(UPDATE)(?:\s+OR\s+\w+)?|DELETE\s+FROM)\s+"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    using Op = StatementRows::Change::Op;
    return {m.capturedLength(1) > 0 ? Op::Insert : m.capturedLength(2) > 0 ? Op::Update : Op::Delete, m.captured(3)};
}

// Whether the text has a RETURNING clause of its own (outside quotes and
// comments): the rows it changed are then returned after what it returns.
bool hasReturning(const QString &sql) {
    return findInPlainText(sql, [&sql](qsizetype i) {
        const auto wordPart = [&sql](qsizetype at) {
            return at >= 0 && at < sql.size() && (sql[at].isLetterOrNumber() || sql[at] == QLatin1Char('_'));
        };
        return QStringView(sql).mid(i, 9).compare(QLatin1String("RETURNING"), Qt::CaseInsensitive) == 0 &&
               !wordPart(i - 1) && !wordPart(i + 9);
    });
}

QString shortWhere(const std::source_location &where) {
    QString file = QString::fromUtf8(where.file_name());
    const qsizetype src = file.lastIndexOf(QStringLiteral("/src/"));
    if (src >= 0)
        file = file.mid(src + 1);
    return file + QLatin1Char(':') + QString::number(where.line());
}

void noteUnheld(const QString &what) {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    if (!k.unheld.contains(what)) {
        k.unheld.insert(what);
        k.unheldInOrder << what;
    }
}

// Why a row may not be added to `table`, or empty when it may.
QString insertRefusal(const QString &table) {
    // Read from the schema the program is built with alone, so that what a
    // write may add does not hang on which kinds a program links (the suite
    // checks that the schema names every kind's table and parents).
    const TableModel *declared = SchemaModel::compiled().table(table);
    if (!declared)
        return QStringLiteral("表 %1 不在数据库结构中").arg(table);
    if (!declared->notARecord.isEmpty() || declared->rowsUnder.isEmpty())
        return {};
    for (const QString &parent : declared->rowsUnder)
        if (heldNow().tables.contains(parent.toLower()))
            return {};
    return QStringLiteral("向表 %1 插入行而没有持有它所属的记录").arg(table);
}

// Whether the statement inserts rows into a table of records, by its text:
// a wrong answer leaves an insert untold, and its row is then not taken for
// the write's own.
bool insertsIntoRecords(const QString &sql) {
    const Target t = targetOf(sql);
    const TableModel *model = t.table.isEmpty() ? nullptr : SchemaModel::compiled().table(t.table);
    return t.verb == StatementRows::Change::Op::Insert && model && model->notARecord.isEmpty();
}

bool isNoRecord(const QString &table) {
    const TableModel *declared = SchemaModel::compiled().table(table);
    return declared && !declared->notARecord.isEmpty();
}

// Notes a row the write added, or holds, by its table and identity.
void hold(const QString &table, const QString &identity) {
    HeldNow &h = heldNow();
    h.rows[table].insert(identity);
    h.tables.insert(table);
}

}  // namespace

bool registerKind(ShapeOf shape, ShapeOf parent) {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    k.registered.push_back({shape, parent});
    return true;
}

std::vector<RegisteredKind> registeredKinds() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    std::vector<RegisteredKind> out;
    for (const Registered &r : k.registered)
        out.push_back({r.shape().table, r.parent ? r.parent().table : QString()});
    return out;
}

QString heldRowSelect(const Db &db, const QString &table) {
    if (!db.dialect().isPostgres())
        return QStringLiteral("_rowid_ AS ") + kHeldRowColumn;
    // A table the schema does not hold has no row a checked statement may
    // change: its hold names none.
    const TableModel *t = SchemaModel::compiled().table(table);
    return (t ? pgRowExpression(*t) : QStringLiteral("CAST(NULL AS text)")) + QStringLiteral(" AS ") + kHeldRowColumn;
}

void RowHolds::noteHeldRow(const Db &, const QString &table, const QSqlRecord &row) {
    if (outermostWriteNumber() == 0)
        return;
    const int at = row.indexOf(kHeldRowColumn);
    if (at < 0)
        throw DbError(-1, QStringLiteral("持有表 %1 的行时没有读出它的标识").arg(table));
    hold(table.toLower(), row.value(at).toString());
}

bool isInsertedRow(const QString &table, const QSqlRecord &row) {
    const int at = row.indexOf(kHeldRowColumn);
    return outermostWriteNumber() != 0 && at >= 0 &&
           heldNow().inserted.value(table.toLower()).contains(row.value(at).toString());
}

void RowHolds::noteLockedRow(const Db &db, const QString &table, const QSqlRecord &row, Lock lock) {
    if (lock == Lock::Update)
        noteHeldRow(db, table, row);
    else if (outermostWriteNumber() != 0)
        heldNow().tables.insert(table.toLower());
}

StatementRows::StatementRows(const Db &db, const QString &sql, const std::source_location &where)
    : sql_(sql), where_(where) {
    if (outermostWriteNumber() == 0 || !isProgramCode(where.file_name()) || !isWriteStatement(sql))
        return;
    // With the check off, and in maintenance, the rows a statement inserts
    // are still told, and nothing else: a hold of a row the write inserted
    // (holdInserted) stands on the database's word whatever the switch.
    insertsOnly_ = heldGuard() == WriteGuard::Off || inMaintenanceScope();
    if (insertsOnly_ && !insertsIntoRecords(sql))
        return;
    armed_ = true;
    if (rewriter()) {
        sql_ = rewriter()(sql_);
        widenedByTest_ = sql_ != sql;
    }
    postgres_ = db.dialect().isPostgres();
    if (!postgres_) {
        ++t_sqliteArmed;
        sqliteFrom_ = t_sqliteChanges.size();
        sqlite_ = sqliteHandle(db.database());
        changesBefore_ = sqlite_ ? sqlite3_total_changes64(sqlite_) : 0;
        return;
    }
    const Target t = targetOf(sql_);
    const TableModel *model = t.table.isEmpty() ? nullptr : SchemaModel::compiled().table(t.table);
    if (!model || !isPlainName(t.table))
        throw DbError(-1, QStringLiteral("无法确认写语句改动的行（受保护的写操作只执行单表的 INSERT、UPDATE、DELETE "
                                         "语句）：%1")
                              .arg(shortWhere(where)));
    // A table that holds no record takes every change: nothing to return,
    // and a role that may only add rows to it (a log) may not read them back.
    // What the write adds to it may have rows of its own under it (a payment
    // sheet's lines), as on SQLite, whose hook reports every row.
    if (!model->notARecord.isEmpty()) {
        armed_ = false;
        if (t.verb == Change::Op::Insert)
            heldNow().tables.insert(t.table.toLower());
        return;
    }
    verb_ = t.verb;
    target_ = t.table.toLower();
    targetAsWritten_ = t.table;
    // Whether each row returned is the target table's is the server's word,
    // compared with the table's oid: the name travels as a value of type
    // regclass, resolved once when it is bound; naming the table of every
    // row as text cost a statement 30 microseconds, a tenth of a save of the
    // annual plan's rows.
    sql_ += (hasReturning(sql_) ? QStringLiteral(", ") : QStringLiteral(" RETURNING ")) +
            QStringLiteral("tableoid = CAST(? AS regclass) AS tessaly_table, ") + pgRowExpression(*model) +
            QStringLiteral(" AS ") + kHeldRowColumn;
    if (verb_ == Change::Op::Insert)
        sql_ += QStringLiteral(", CAST(xmax AS text) <> '0' AS tessaly_updated");
}

QVariantList StatementRows::paramsToRun(const QVariantList &own) const {
    if (targetAsWritten_.isEmpty())
        return own;
    QVariantList all = own;
    all.append(targetAsWritten_);
    return all;
}

StatementRows::~StatementRows() {
    if (armed_ && !postgres_) {
        --t_sqliteArmed;
        t_sqliteChanges.resize(std::min(sqliteFrom_, t_sqliteChanges.size()));
    }
}

void StatementRows::returned(const std::vector<QString> &names, const std::vector<const char *> &values) {
    Change change{verb_, {}, {}};
    bool sawRow = false;
    for (size_t i = 0; i < names.size(); ++i) {
        const char *v = values[i] ? values[i] : "";
        if (names[i] == QLatin1String("tessaly_table"))
            change.table = v[0] == 't' ? target_ : QStringLiteral("?");
        else if (names[i] == kHeldRowColumn) {
            change.identity = QString::fromUtf8(v);
            sawRow = true;
        } else if (names[i] == QLatin1String("tessaly_updated") && v[0] == 't')
            change.op = Change::Op::Update;
    }
    if (sawRow)
        returned_.push_back(std::move(change));
}

std::vector<StatementRows::Change> StatementRows::changes() const {
    if (postgres_)
        return returned_;
    std::vector<Change> out;
    for (size_t i = sqliteFrom_; i < t_sqliteChanges.size(); ++i) {
        const SqliteChange &c = t_sqliteChanges[i];
        const Change::Op op = c.op == SQLITE_INSERT ? Change::Op::Insert
                              : c.op == SQLITE_DELETE ? Change::Op::Delete
                                                      : Change::Op::Update;
        out.push_back({op, c.table, QString::number(c.rowid)});
    }
    return out;
}

QString StatementRows::refusalOf(const Change &change) const {
    if (postgres_ && change.table != target_)
        return QStringLiteral("写语句返回了不是表 %1 的行").arg(target_);
    if (isNoRecord(change.table))
        return {};
    if (change.op == Change::Op::Insert)
        return insertRefusal(change.table);
    if (heldNow().rows.value(change.table).contains(change.identity))
        return {};
    return QStringLiteral("%1表 %2 的一行（%3）而没有持有它")
        .arg(change.op == Change::Op::Delete ? QStringLiteral("删除") : QStringLiteral("修改"), change.table,
             change.identity.left(60));
}

void StatementRows::check(const Db &db) {
    if (!armed_)
        return;
    const std::vector<Change> all = changes();
    if (insertsOnly_) {
        for (const Change &c : all)
            if (c.op == Change::Op::Insert && !isNoRecord(c.table)) {
                hold(c.table, c.identity);
                heldNow().inserted[c.table].insert(c.identity);
            }
        return;
    }
    QString why;
    // Every row SQLite counts as changed must have been told.
    if (sqlite_ && qint64(sqlite3_total_changes64(sqlite_) - changesBefore_) > qint64(all.size()))
        why = QStringLiteral("写语句改动了数据库没有逐行报告的行");
    for (const Change &c : all) {
        const QString refusal = refusalOf(c);
        if (!refusal.isEmpty() && why.isEmpty())
            why = refusal;
        // A record the write makes is its own: rows under it may follow,
        // and the write may change it again.
        if (c.op == Change::Op::Insert && refusal.isEmpty()) {
            hold(c.table, c.identity);
            heldNow().inserted[c.table].insert(c.identity);
        }
    }
    if (why.isEmpty())
        return;
    const QString what = shortWhere(where_) + QStringLiteral(": ") + why;
    // A statement a test widened on purpose is refused like any other, but
    // is no write of the program's to report.
    if (!widenedByTest_)
        noteUnheld(what);
    if (heldGuard() == WriteGuard::Refuse) {
        // What the statement did is not to be committed by whoever catches
        // the refusal: its transaction commits nothing.
        abandonTransaction(db);
        throw DbError(-1, QStringLiteral("写语句改动了没有持有的行：%1").arg(what));
    }
}

void watchChangedRows(sqlite3 *connection) {
    sqlite3_preupdate_hook(connection, &beforeRowChanges, nullptr);
    sqlite3_set_authorizer(connection, &deleteRowByRow, nullptr);
}

void setWriteRewriterForTests(std::function<QString(const QString &)> rewrite) { rewriter() = std::move(rewrite); }

void setHeldRowsGuard(WriteGuard guard) { g_heldGuard.store(guard); }

WriteGuard heldRowsGuard() { return heldGuard(); }

QStringList unheldWrites() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    return k.unheldInOrder;
}

QStringList takeUnheldWrites() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    k.unheld.clear();
    return std::exchange(k.unheldInOrder, {});
}

}  // namespace db
