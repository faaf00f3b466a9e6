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
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace db {

namespace {

struct Registered {
    ShapeOf shape;
    ShapeOf parent;
    NameOf column;
    NameOf parentColumn;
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

// What the outermost guarded write open on this thread held inside its
// transaction: its rows by table, as the database reports them, those it
// inserted, and the values by which the rows of other tables name the
// records it held or added (rows under those may be added). A transaction
// of the write that ended took its holds with it.
struct HeldNow {
    quint64 write = 0;
    QString connection;
    quint64 transaction = 0;
    QHash<QString, QSet<QString>> rows;
    QHash<QString, QSet<QString>> inserted;
    QHash<QString, QSet<QString>> named;  // by namedKey(table, column)
    // The values a held or added row names its records by (its table's
    // `under`, in order), by namedKey(table, identity): an UPDATE that
    // changes one moves the row under another record.
    QHash<QString, QStringList> links;
};
thread_local HeldNow t_held;

HeldNow &heldNow(const Db &db) {
    const quint64 write = outermostWriteNumber();
    const quint64 transaction = db.transactionSerial();
    if (t_held.write != write || t_held.transaction != transaction || t_held.connection != db.connectionName())
        t_held = {write, db.connectionName(), transaction, {}, {}, {}, {}};
    return t_held;
}

QString namedKey(const QString &table, const QString &column) {
    return table.toLower() + QLatin1Char('\x1f') + column.toLower();
}

// The transaction the outermost guarded write open on this thread writes
// in: the first in which it ran a write statement, until that one ends.
struct WriteTransaction {
    quint64 write = 0;
    QString connection;
    quint64 serial = 0;
};
thread_local WriteTransaction t_writeTransaction;

// Refused unless a program or test says otherwise itself.
std::atomic<WriteGuard> g_heldGuard{WriteGuard::Refuse};

std::function<QString(const QString &)> &rewriter() {
    static std::function<QString(const QString &)> r;
    return r;
}

WriteGuard heldGuard() { return g_heldGuard.load(); }

const TableModel *modelOf(const QString &table) { return SchemaModel::compiled().table(table); }

// ---------------------------------------------------------------- what SQLite reports

struct SqliteChange {
    int op;
    QString table;
    qint64 rowid;
    QStringList values;
};
// The rows SQLite's statements changed on this thread while a check was
// armed (a connection is used by one thread at a time).
thread_local std::vector<SqliteChange> t_sqliteChanges;
thread_local int t_sqliteArmed = 0;

QString textOf(sqlite3_value *v) {
    if (!v || sqlite3_value_type(v) == SQLITE_NULL)
        return kNoValue;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// The values of a row SQLite is about to add, of the columns its table's
// rows are named by or name their records by, read by their places in the
// schema's definition of the table (an upgraded table has its columns in
// the order of a new one); where the row has another number of columns,
// none can be told.
QStringList addedValues(sqlite3 *db, const QString &table) {
    const TableModel *t = modelOf(table);
    if (!t || t->addedRowColumns.isEmpty())
        return {};
    QStringList out;
    const bool placesHold = sqlite3_preupdate_count(db) == int(t->columns.size());
    for (const QString &c : t->addedRowColumns) {
        sqlite3_value *v = nullptr;
        const qsizetype at = t->columns.indexOf(c, Qt::CaseInsensitive);
        if (placesHold && at >= 0 && sqlite3_preupdate_new(db, int(at), &v) == SQLITE_OK)
            out << textOf(v);
        else
            out << kNoValue;
    }
    return out;
}

// Called before each row a statement inserts, changes or deletes, those a
// REPLACE deletes to make room included (which the plain update hook never
// tells): the row by its rowid before the change (the new row's for an
// insert, with the values that tell what it stands under).
void beforeRowChanges(void *, sqlite3 *db, int op, const char *database, const char *table, sqlite3_int64 before,
                      sqlite3_int64 after) {
    if (t_sqliteArmed == 0 || qstrcmp(database, "main") != 0)
        return;
    const QString name = QString::fromUtf8(table).toLower();
    // An added row's values, and a changed row's new ones: either names the
    // records the row stands under.
    t_sqliteChanges.push_back({op, name, qint64(op == SQLITE_INSERT ? after : before),
                               op == SQLITE_DELETE ? QStringList() : addedValues(db, name)});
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

// ---------------------------------------------------------------- what PostgreSQL's watch reports

// The server's code of the watch's notices (008_row_watch.pg.sql).
constexpr char kWatchCode[] = "TSROW";

struct PgReported {
    pg_conn *connection;
    StatementRows::Change change;
};
// The rows the watch told on this thread while a check was armed.
thread_local std::vector<PgReported> t_pgReported;
thread_local int t_pgArmed = 0;

// The values of the watch's list ("'a','b',NULL"): quoted as the server
// quotes a literal (doubled quotes, and E'…' with doubled backslashes
// where the value holds one).
QStringList valuesOfList(const QString &list) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = list.size();
    while (i < n) {
        if (list.mid(i, 4) == QLatin1String("NULL")) {
            out << kNoValue;
            i += 4;
        } else {
            const bool escaped = list[i] == QLatin1Char('E');
            if (escaped)
                ++i;
            QString v;
            for (++i; i < n; ++i) {
                if (escaped && list[i] == QLatin1Char('\\') && i + 1 < n) {
                    v += list[++i];
                } else if (list[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && list[i + 1] == QLatin1Char('\'')) {
                        v += list[++i];
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    v += list[i];
                }
            }
            out << v;
        }
        if (i < n && list[i] == QLatin1Char(','))
            ++i;
    }
    return out;
}

PQnoticeReceiver g_otherNotices = nullptr;

// Called by libpq with each notice of the server as it reads the answer to
// a statement: the watch's go to the check of the statement armed on this
// thread (or nowhere, with none armed); any other to the driver's.
void receiveNotice(void *arg, const PGresult *notice) {
    const char *code = PQresultErrorField(notice, PG_DIAG_SQLSTATE);
    if (!code || qstrcmp(code, kWatchCode) != 0) {
        if (g_otherNotices)
            g_otherNotices(arg, notice);
        return;
    }
    if (t_pgArmed == 0)
        return;
    const auto field = [notice](int which) {
        const char *v = PQresultErrorField(notice, which);
        return v ? QString::fromUtf8(v) : QString();
    };
    using Op = StatementRows::Change::Op;
    const QString op = field(PG_DIAG_MESSAGE_DETAIL);
    StatementRows::Change c{op == QLatin1String("I")   ? Op::Insert
                            : op == QLatin1String("D") ? Op::Delete
                            : op == QLatin1String("T") ? Op::Truncate
                                                       : Op::Update,
                            field(PG_DIAG_TABLE_NAME).toLower(), field(PG_DIAG_MESSAGE_PRIMARY), {}};
    if (c.op == Op::Insert || c.op == Op::Update)
        c.values = valuesOfList(field(PG_DIAG_MESSAGE_HINT));
    t_pgReported.push_back({static_cast<pg_conn *>(arg), std::move(c)});
}

// The statements the layer sends itself on a PostgreSQL connection, past
// every check of the program's statements: a transaction of its own around
// the reads a guarded write runs outside any (the watch asked for inside
// it), and its end.
constexpr char kPrivateBegin[] = "BEGIN; SELECT set_config('tessaly.watch', 'on', true)";

bool sentPrivately(pg_conn *conn, const char *sql) {
    PGresult *r = PQexec(conn, sql);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    PQclear(r);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The transactions of the layer's own left open on this thread's
// connections, by name: rolled back by the next BEGIN of the layer on the
// connection, in the same message, or as the outermost guarded write ends
// (a save that reads the server's date before its transaction pays no
// message for it).
thread_local QHash<QString, pg_conn *> t_privateOpen;

void rollBackPrivately(const QString &connection) {
    pg_conn *conn = t_privateOpen.take(connection);
    const Db db(connection);
    if (conn && db.isOpen() && pgHandle(db.database()) == conn && PQtransactionStatus(conn) != PQTRANS_IDLE)
        sentPrivately(conn, "ROLLBACK");
}

// Whether the statement is a read of the program's code inside a guarded
// write, checked, outside the layer's transactions on PostgreSQL: one the
// layer's own transaction takes.
bool readsInTheLayersTransaction(const Db &db, const QString &sql, const std::source_location &where);

// ---------------------------------------------------------------- the rows a hold names

// PostgreSQL: the expression a statement or a hold returns a row of
// `table` by, as text (the same text either way, and the same the watch
// reports: 008_row_watch.pg.sql).
QString pgRowExpression(const TableModel &t) {
    if (!t.identity.isEmpty())
        return QStringLiteral("CAST(%1 AS text)").arg(t.identity);
    QStringList parts;
    for (const QString &c : t.columns)
        parts << QStringLiteral("COALESCE(CAST(%1 AS text), chr(30))").arg(c);
    return QStringLiteral("concat_ws(chr(31), %1)").arg(parts.join(QStringLiteral(", ")));
}

QString addedColumnName(int i) { return QStringLiteral("tessaly_added_%1").arg(i); }
QString namedByColumnName(int i) { return QStringLiteral("tessaly_named_%1").arg(i); }
QString linkColumnName(int i) { return QStringLiteral("tessaly_link_%1").arg(i); }

// A column's value as the database reports it, as text.
QString valueExpression(const Db &db, const QString &column) {
    return db.dialect().isPostgres() ? QStringLiteral("CAST(%1 AS text)").arg(column) : column;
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

// The value a row names its record by through the link `u`, of `values`
// (of its table's addedRowColumns).
QString linkValue(const TableModel &t, const TableModel::Under &u, const QStringList &values) {
    const qsizetype at = t.addedRowColumns.indexOf(u.column, Qt::CaseInsensitive);
    return at >= 0 && at < values.size() ? values[at] : kNoValue;
}

bool namesAHeldRecord(const HeldNow &held, const TableModel::Under &u, const QString &value) {
    return value != kNoValue && held.named.value(namedKey(u.parent, u.parentColumn)).contains(value);
}

QString linkText(const TableModel::Under &u, const QString &value) {
    return QStringLiteral("%1 %2=%3").arg(u.parent, u.parentColumn, value == kNoValue ? QStringLiteral("NULL") : value.left(40));
}

// Why a row of `table` with `values` (of the table's addedRowColumns) may
// not be added, or empty when it may: by every link that names a record
// (a row may stand under one contract by its ID and by its number, or
// under a plan and a form), it names one the write held or added, and it
// names one at least.
QString insertRefusal(HeldNow &held, const QString &table, const QStringList &values) {
    // Read from the schema the program is built with alone, so that what a
    // write may add does not hang on which kinds a program links (the suite
    // checks that the schema names every kind's table and parents).
    const TableModel *declared = modelOf(table);
    if (!declared)
        return QStringLiteral("表 %1 不在数据库结构中").arg(table);
    if (!declared->notARecord.isEmpty() || declared->under.empty())
        return {};
    QStringList all, unheld;
    bool namesOne = false;
    for (const TableModel::Under &u : declared->under) {
        const QString value = linkValue(*declared, u, values);
        all << linkText(u, value);
        if (value == kNoValue)
            continue;
        namesOne = true;
        if (!namesAHeldRecord(held, u, value))
            unheld << linkText(u, value);
    }
    if (namesOne && unheld.isEmpty())
        return {};
    return QStringLiteral("向表 %1 插入行而没有持有它所属的记录（%2）")
        .arg(table, (unheld.isEmpty() ? all : unheld).join(QStringLiteral("、")));
}

// Why a held row of `table` may not take the new `values` (of the table's
// addedRowColumns), or empty when it may: a link it changes names a record
// the write held or added, as a row added would.
QString linkChangeRefusal(HeldNow &held, const QString &table, const QString &identity, const QStringList &values) {
    const TableModel *declared = modelOf(table);
    if (!declared || declared->under.empty() || values.isEmpty())
        return {};
    const QStringList before = held.links.value(namedKey(table, identity));
    QStringList unheld;
    for (int i = 0; i < int(declared->under.size()); ++i) {
        const TableModel::Under &u = declared->under[i];
        const QString value = linkValue(*declared, u, values);
        const bool kept = i < before.size() && before[i] == value;
        if (!kept && value != kNoValue && !namesAHeldRecord(held, u, value))
            unheld << linkText(u, value);
    }
    if (unheld.isEmpty())
        return {};
    return QStringLiteral("修改表 %1 的一行（%2），使它属于没有持有的记录（%3）")
        .arg(table, identity.left(60), unheld.join(QStringLiteral("、")));
}

// Notes the values a held or added row names its records by.
void noteLinks(HeldNow &held, const TableModel &t, const QString &identity, const QStringList &values) {
    if (t.under.empty())
        return;
    QStringList links;
    for (const TableModel::Under &u : t.under)
        links << linkValue(t, u, values);
    held.links.insert(namedKey(t.name, identity), links);
}

// Notes the values by which the rows of other tables name a row of `table`
// the write holds or added: rows may be added under it.
void noteNamed(HeldNow &held, const TableModel &t, const std::function<QString(qsizetype)> &valueOf,
               const QStringList &columns) {
    for (const QString &c : t.namedBy) {
        const QString value = valueOf(columns.indexOf(c, Qt::CaseInsensitive));
        if (value != kNoValue)
            held.named[namedKey(t.name, c)].insert(value);
    }
}

// The same from a row a hold read selecting heldRowSelect.
void noteNamedIn(HeldNow &held, const QString &table, const QSqlRecord &row) {
    const TableModel *t = modelOf(table);
    if (!t)
        return;
    for (int i = 0; i < int(t->namedBy.size()); ++i) {
        const int at = row.indexOf(namedByColumnName(i));
        if (at < 0)
            throw DbError(-1, QStringLiteral("持有表 %1 的行时没有读出列 %2").arg(table, t->namedBy[i]));
        if (!row.isNull(at))
            held.named[namedKey(t->name, t->namedBy[i])].insert(row.value(at).toString());
    }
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
    const TableModel *declared = modelOf(table);
    return declared && !declared->notARecord.isEmpty();
}

// Whether the write open on this thread has a transaction of its own that
// is still open.
bool writeTransactionOpen() {
    const WriteTransaction &w = t_writeTransaction;
    return w.write != 0 && w.write == outermostWriteNumber() && Db(w.connection).transactionSerial() == w.serial;
}

// Takes the transaction open on `db` as the write's own, where it has none
// open (the first begun inside it, or one it runs inside of).
void takeAsTheWritesTransaction(const Db &db) {
    if (outermostWriteNumber() != 0 && db.transactionSerial() != 0 && !writeTransactionOpen())
        t_writeTransaction = {outermostWriteNumber(), db.connectionName(), db.transactionSerial()};
}

// Whether the connection itself is inside a transaction (the server's or
// the library's word, not the layer's count of its own BEGINs).
bool connectionInTransaction(const Db &db) {
    if (pg_conn *pg = pgHandle(db.database())) {
        const PGTransactionStatusType status = PQtransactionStatus(pg);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    if (sqlite3 *h = sqliteHandle(db.database()))
        return sqlite3_get_autocommit(h) == 0;
    return false;
}

// Why a write statement may not run in the transaction open on `db` (none,
// or another than the one its write writes in, or one that ended past the
// layer), or empty when it may.
QString transactionRefusal(const Db &db) {
    const quint64 serial = db.transactionSerial();
    if (serial == 0)
        return QStringLiteral("写语句须在受保护的写操作的事务中执行，连接 %1 上没有打开的事务").arg(db.connectionName());
    if (!connectionInTransaction(db))
        return QStringLiteral("连接 %1 上的事务已在数据库层之外结束，写语句不能在事务外执行").arg(db.connectionName());
    takeAsTheWritesTransaction(db);
    const WriteTransaction &w = t_writeTransaction;
    if (w.connection != db.connectionName() || w.serial != serial)
        return QStringLiteral("写语句须在受保护的写操作自己的事务中执行（它的事务在连接 %1 上），不能在连接 %2 上执行")
            .arg(w.connection, db.connectionName());
    return {};
}

// Refuses (or notes, as the check says) a statement the check cannot see
// through, before it runs.
void refuseUncheckedStatement(const QString &where, const QString &sql) {
    const QString what = where + QStringLiteral(": ") + sql.simplified().left(60);
    noteUnheld(what);
    if (heldGuard() == WriteGuard::Refuse)
        throw DbError(-1, kNotACheckedStatementMessage + QStringLiteral("：") + what);
}

}  // namespace

bool registerKind(ShapeOf shape, ShapeOf parent, NameOf column, NameOf parentColumn) {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    k.registered.push_back({shape, parent, column, parentColumn});
    return true;
}

std::vector<RegisteredKind> registeredKinds() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    std::vector<RegisteredKind> out;
    for (const Registered &r : k.registered)
        out.push_back({r.shape().table, r.parent ? r.parent().table : QString(), r.column ? r.column() : QString(),
                       r.parentColumn ? r.parentColumn() : QString()});
    return out;
}

QString heldRowSelect(const Db &db, const QString &table) {
    // A table the schema does not hold has no row a checked statement may
    // change: its hold names none.
    const TableModel *t = modelOf(table);
    QString select = db.dialect().isPostgres()
                         ? (t ? pgRowExpression(*t) : QStringLiteral("CAST(NULL AS text)"))
                         : QStringLiteral("_rowid_");
    select += QStringLiteral(" AS ") + kHeldRowColumn;
    if (t) {
        for (int i = 0; i < int(t->namedBy.size()); ++i)
            select += QStringLiteral(", %1 AS %2").arg(valueExpression(db, t->namedBy[i]), namedByColumnName(i));
        for (int i = 0; i < int(t->under.size()); ++i)
            select += QStringLiteral(", %1 AS %2").arg(valueExpression(db, t->under[i].column), linkColumnName(i));
    }
    return select;
}

void beganTransaction(const Db &db) { takeAsTheWritesTransaction(db); }

void RowHolds::noteHeldRow(const Db &db, const QString &table, const QSqlRecord &row) {
    if (outermostWriteNumber() == 0)
        return;
    takeAsTheWritesTransaction(db);
    const int at = row.indexOf(kHeldRowColumn);
    if (at < 0)
        throw DbError(-1, QStringLiteral("持有表 %1 的行时没有读出它的标识").arg(table));
    HeldNow &held = heldNow(db);
    const QString identity = row.value(at).toString();
    held.rows[table.toLower()].insert(identity);
    noteNamedIn(held, table, row);
    if (const TableModel *t = modelOf(table); t && !t->under.empty()) {
        QStringList links;
        for (int i = 0; i < int(t->under.size()); ++i) {
            const int link = row.indexOf(linkColumnName(i));
            links << (link < 0 || row.isNull(link) ? kNoValue : row.value(link).toString());
        }
        held.links.insert(namedKey(table, identity), links);
    }
}

bool isInsertedRow(const Db &db, const QString &table, const QSqlRecord &row) {
    const int at = row.indexOf(kHeldRowColumn);
    return outermostWriteNumber() != 0 && at >= 0 &&
           heldNow(db).inserted.value(table.toLower()).contains(row.value(at).toString());
}

void RowHolds::noteLockedRow(const Db &db, const QString &table, const QSqlRecord &row, Lock lock) {
    if (lock == Lock::Update)
        noteHeldRow(db, table, row);
    else if (outermostWriteNumber() != 0)
        noteNamedIn(heldNow(db), table, row);
}

namespace {

// Whether the text may call a function that writes: a name in its plain
// text followed by '(' that is no word of SQL's own nor one of the reading
// functions the program's reads use (a read of the server's clock before a
// save's transaction then runs as it is, in no transaction of the layer's).
bool callsFunctions(const QString &sql) {
    static const QSet<QString> reading{
        QStringLiteral("SELECT"),  QStringLiteral("FROM"),     QStringLiteral("WHERE"),  QStringLiteral("AND"),
        QStringLiteral("OR"),      QStringLiteral("NOT"),      QStringLiteral("IN"),     QStringLiteral("EXISTS"),
        QStringLiteral("ON"),      QStringLiteral("JOIN"),     QStringLiteral("AS"),     QStringLiteral("VALUES"),
        QStringLiteral("CAST"),    QStringLiteral("COALESCE"), QStringLiteral("NULLIF"), QStringLiteral("CASE"),
        QStringLiteral("WHEN"),    QStringLiteral("THEN"),     QStringLiteral("ELSE"),   QStringLiteral("ANY"),
        QStringLiteral("ALL"),     QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("CURRENT_TIMESTAMP"),
        QStringLiteral("COUNT"),   QStringLiteral("SUM"),      QStringLiteral("MAX"),    QStringLiteral("MIN"),
        QStringLiteral("HAVING"),  QStringLiteral("UNION"),    QStringLiteral("USING"),  QStringLiteral("BY")};
    QString word;
    bool afterBlank = false;
    bool calls = false;
    findInPlainText(sql, [&](qsizetype i) {
        const QChar c = sql[i];
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('"')) {
            if (afterBlank)
                word.clear();
            afterBlank = false;
            word += c;
            return false;
        }
        if (c.isSpace()) {
            afterBlank = true;  // "name (" as "name("
            return false;
        }
        calls = c == QLatin1Char('(') && !word.isEmpty() && !reading.contains(word.toUpper());
        word.clear();
        afterBlank = false;
        return calls;
    });
    return calls;
}

// What the check does with a statement's text, read once per text (the
// program's statements are fixed texts, run thousands of times).
struct TextPlan {
    bool writes = false;
    bool checked = false;  // SELECT, INSERT, UPDATE or DELETE (isCheckedStatement)
    bool callsFunctions = false;  // callsFunctions()
    // PostgreSQL: why the write cannot be checked, or empty.
    QString refusal;
    // PostgreSQL: what it returns of the rows it changed, where it does.
    StatementRows::Change::Op verb = StatementRows::Change::Op::Update;
    QString target, sqlToRun;
};

TextPlan planOf(const QString &sql, bool postgres) {
    TextPlan plan;
    plan.writes = isWriteStatement(sql);
    plan.checked = isCheckedStatement(sql);
    plan.callsFunctions = callsFunctions(sql);
    if (!postgres || !plan.writes)
        return plan;
    const Target t = targetOf(sql);
    const TableModel *model = t.table.isEmpty() ? nullptr : modelOf(t.table);
    if (!model || !isPlainName(t.table)) {
        plan.refusal = QStringLiteral("无法确认写语句改动的行（受保护的写操作只执行单表的 INSERT、UPDATE、DELETE 语句）");
        return plan;
    }
    // The rows are returned on a line of their own: a comment the statement
    // ends with ends there, and a text that ends inside a quote or a comment
    // (whose end would be what is returned) is not run at all.
    if (!endsInPlainText(sql)) {
        plan.refusal = QStringLiteral("写语句的文字在引号或注释中结束，未执行");
        return plan;
    }
    const bool noRecord = !model->notARecord.isEmpty();
    // A table that holds no record takes every change: nothing to return
    // (and a role that may only add rows to a log may not read them back),
    // but the rows added to one that rows of other tables stand under (a
    // payment sheet's lines) say what they are named by.
    if (noRecord && (t.verb != StatementRows::Change::Op::Insert || model->namedBy.isEmpty()))
        return plan;
    plan.verb = t.verb;
    // The rows a statement returns are its target's, the table PostgreSQL
    // reads after its verb as this does (a name it cannot take for a table
    // of the schema is refused above); another table's only where a table
    // inherits from it, which no table of the schema does (the suite checks
    // it). Each row's table told by the server, as its oid compared with the
    // target's given as a value, cost every statement 4 microseconds more.
    plan.target = t.table.toLower();
    QString returning = (noRecord ? QStringLiteral("CAST(NULL AS text)") : pgRowExpression(*model)) +
                        QStringLiteral(" AS ") + kHeldRowColumn;
    if (plan.verb == StatementRows::Change::Op::Insert)
        returning += QStringLiteral(", CAST(xmax AS text) <> CAST(0 AS text) AS tessaly_updated");
    // An added row's values, and a changed row's new ones: either names the
    // records it stands under, and is named by.
    if (plan.verb == StatementRows::Change::Op::Insert ||
        (plan.verb == StatementRows::Change::Op::Update && !model->addedRowColumns.isEmpty()))
        for (int i = 0; i < int(model->addedRowColumns.size()); ++i)
            returning += QStringLiteral(", CAST(%1 AS text) AS %2").arg(model->addedRowColumns[i], addedColumnName(i));
    plan.sqlToRun = sql + (hasReturning(sql) ? QStringLiteral("\n, ") : QStringLiteral("\nRETURNING ")) + returning;
    return plan;
}

// The plan of a text, read once per text and thread.
const TextPlan &cachedPlanOf(const QString &sql, bool postgres) {
    thread_local QHash<QString, TextPlan> plans[2];
    QHash<QString, TextPlan> &kept = plans[postgres ? 1 : 0];
    const auto found = kept.constFind(sql);
    if (found != kept.constEnd())
        return *found;
    if (kept.size() >= 2048)
        kept.clear();
    return *kept.insert(sql, planOf(sql, postgres));
}

bool readsInTheLayersTransaction(const Db &db, const QString &sql, const std::source_location &where) {
    return outermostWriteNumber() != 0 && heldGuard() != WriteGuard::Off && !inMaintenanceScope() &&
           db.dialect().isPostgres() && db.transactionSerial() == 0 && isProgramCode(where.file_name()) &&
           !cachedPlanOf(sql, true).writes && cachedPlanOf(sql, true).callsFunctions;
}

}  // namespace

StatementRows::StatementRows(const Db &db, const QString &sql, const std::source_location &where)
    : sql_(sql), where_(where), connection_(db.connectionName()) {
    // The layer's own transaction a read left open takes further reads of
    // the write; anything else on the connection comes after it ended.
    if (!t_privateOpen.isEmpty() && t_privateOpen.contains(connection_) && !readsInTheLayersTransaction(db, sql, where))
        rollBackPrivately(connection_);
    if (outermostWriteNumber() == 0 || !isProgramCode(where.file_name()))
        return;
    // With the check off, and in maintenance, the rows a statement inserts
    // are still told, and nothing else: a hold of a row the write inserted
    // (holdInserted) stands on the database's word whatever the switch.
    insertsOnly_ = heldGuard() == WriteGuard::Off || inMaintenanceScope();
    if (insertsOnly_ && !insertsIntoRecords(sql))
        return;
    postgres_ = db.dialect().isPostgres();
    TextPlan rewritten;
    const TextPlan *plan = &cachedPlanOf(sql, postgres_);
    if (!insertsOnly_ && !plan->checked)
        refuseUncheckedStatement(shortWhere(where), sql);
    if (!plan->writes && !postgres_)
        return;
    // Where nothing is refused, a text that cannot be checked runs untold
    // (its rows are then not the write's own), and anywhere.
    if (insertsOnly_ && !plan->refusal.isEmpty())
        return;
    if (plan->writes && !insertsOnly_)
        if (const QString why = transactionRefusal(db); !why.isEmpty())
            refuse(db, why, false);
    if (rewriter()) {
        sql_ = rewriter()(sql_);
        widenedByTest_ = sql_ != sql;
        rewritten = planOf(sql_, postgres_);
        plan = &rewritten;
    }
    if (!postgres_) {
        armed_ = true;
        ++t_sqliteArmed;
        reportedFrom_ = t_sqliteChanges.size();
        sqlite_ = sqliteHandle(db.database());
        changesBefore_ = sqlite_ ? sqlite3_total_changes64(sqlite_) : 0;
        return;
    }
    pg_ = pgHandle(db.database());
    if (!pg_)
        throw DbError(-1, QStringLiteral("无法确认写语句改动的行：连接 %1 不是 PostgreSQL 的连接").arg(db.connectionName()));
    if (!plan->refusal.isEmpty())
        throw DbError(-1, plan->refusal + QStringLiteral("：") + shortWhere(where));
    // A read outside every transaction may call a function that writes,
    // which would commit at once: it runs inside a transaction of the
    // layer's own, with the watch asked for, which it then rolls back; any
    // row the watch tells refuses it. A transaction the layer counts as
    // open that the connection ended runs nothing.
    if (!insertsOnly_ && t_privateOpen.contains(connection_)) {
        privateTransaction_ = true;  // begun by a read before
    } else if (!insertsOnly_ && plan->callsFunctions && !connectionInTransaction(db)) {
        if (db.transactionSerial() != 0)
            refuse(db, QStringLiteral("连接 %1 上的事务已在数据库层之外结束").arg(db.connectionName()), false);
        else if (!sentPrivately(pg_, kPrivateBegin))
            // (The driver reads the first result of a message of several:
            // the BEGIN goes alone.)
            throw DbError(-1, QStringLiteral("无法开始事务：%1").arg(QString::fromUtf8(PQerrorMessage(pg_))));
        else
            privateTransaction_ = true;
    }
    if (privateTransaction_)
        t_privateOpen.insert(connection_, pg_);
    // Armed last: nothing above may leave it armed by throwing.
    armed_ = true;
    ++t_pgArmed;
    reportedFrom_ = t_pgReported.size();
    if (plan->sqlToRun.isEmpty() || privateTransaction_)
        return;
    verb_ = plan->verb;
    target_ = plan->target;
    sql_ = plan->sqlToRun;
}

StatementRows::StatementRows(pg_conn *deferredOn) : sql_(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")) {
    insertsOnly_ = heldGuard() == WriteGuard::Off || inMaintenanceScope();
    postgres_ = true;
    pg_ = deferredOn;
    armed_ = true;
    ++t_pgArmed;
    reportedFrom_ = t_pgReported.size();
}

void StatementRows::checkRowsDeferredToCommit(const Db &db) {
    pg_conn *conn = pgHandle(db.database());
    if (!conn || outermostWriteNumber() == 0)
        return;
    StatementRows deferred(conn);
    // The triggers deferred to the commit run now, while the rows they
    // change are told and can still be taken back.
    PGresult *r = PQexec(conn, "SET CONSTRAINTS ALL IMMEDIATE");
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQclear(r);
    if (!ok)
        throw DbError(-1, error);
    deferred.check(db);
}

StatementRows::~StatementRows() {
    // A read that failed, or changed rows, takes its transaction with it at
    // once; one that read is left for the next BEGIN to end.
    if (privateTransaction_ && (changedPrivately_ || PQtransactionStatus(pg_) != PQTRANS_INTRANS))
        rollBackPrivately(connection_);
    if (!armed_)
        return;
    if (postgres_) {
        --t_pgArmed;
        t_pgReported.resize(std::min(reportedFrom_, t_pgReported.size()));
    } else {
        --t_sqliteArmed;
        t_sqliteChanges.resize(std::min(reportedFrom_, t_sqliteChanges.size()));
    }
}

void StatementRows::returned(const pg_result *result) {
    // The columns the returned rows are read by, after what the statement
    // returns itself.
    const int identity = PQfnumber(result, kHeldRowColumn.toLatin1().constData());
    const int updated = PQfnumber(result, "tessaly_updated");
    if (identity < 0)
        return;
    std::vector<int> added;
    for (int c = identity + 1; c < PQnfields(result); ++c)
        if (qstrncmp(PQfname(result, c), "tessaly_added_", 14) == 0)
            added.push_back(c);
    for (int row = 0; row < PQntuples(result); ++row) {
        const auto text = [result, row](int c) {
            return PQgetisnull(result, row, c) ? kNoValue : QString::fromUtf8(PQgetvalue(result, row, c));
        };
        Change change{verb_, target_, QString::fromUtf8(PQgetvalue(result, row, identity)), {}};
        if (updated >= 0 && PQgetvalue(result, row, updated)[0] == 't')
            change.op = Change::Op::Update;
        for (const int c : added)
            change.values << text(c);
        returned_.push_back(std::move(change));
    }
}

void StatementRows::forEachChange(const std::function<void(const Change &)> &take) const {
    if (postgres_) {
        // The statement's own rows first: a trigger may change a row the
        // statement added.
        for (const Change &c : returned_)
            take(c);
        for (size_t i = reportedFrom_; i < t_pgReported.size(); ++i)
            if (t_pgReported[i].connection == pg_)
                take(t_pgReported[i].change);
        return;
    }
    for (size_t i = reportedFrom_; i < t_sqliteChanges.size(); ++i) {
        const SqliteChange &c = t_sqliteChanges[i];
        const Change::Op op = c.op == SQLITE_INSERT ? Change::Op::Insert
                              : c.op == SQLITE_DELETE ? Change::Op::Delete
                                                      : Change::Op::Update;
        take({op, c.table, QString::number(c.rowid), c.values});
    }
}

QString StatementRows::refusalOf(const Db &db, const Change &change) const {
    if (change.op == Change::Op::Truncate)
        return QStringLiteral("清空了表 %1").arg(change.table);
    if (isNoRecord(change.table))
        return {};
    HeldNow &held = heldNow(db);
    if (change.op == Change::Op::Insert)
        return insertRefusal(held, change.table, change.values);
    if (held.rows.value(change.table).contains(change.identity))
        return change.op == Change::Op::Update ? linkChangeRefusal(held, change.table, change.identity, change.values)
                                               : QString();
    return QStringLiteral("%1表 %2 的一行（%3）而没有持有它")
        .arg(change.op == Change::Op::Delete ? QStringLiteral("删除") : QStringLiteral("修改"), change.table,
             change.identity.left(60));
}

// A record the write makes is its own: rows under it may follow, and the
// write may change it again.
void StatementRows::noteInserted(const Db &db, const Change &c) const {
    HeldNow &held = heldNow(db);
    held.rows[c.table].insert(c.identity);
    held.inserted[c.table].insert(c.identity);
    if (const TableModel *t = modelOf(c.table))
        noteLinks(held, *t, c.identity, c.values);
    if (const TableModel *t = modelOf(c.table))
        noteNamed(
            held, *t, [&c](qsizetype i) { return i >= 0 && i < c.values.size() ? c.values[i] : kNoValue; },
            t->addedRowColumns);
}

// A held row the write changed is named by its new values from now on
// (a record given its number after its details went in under a
// provisional one), and stands under what its new links name.
void StatementRows::noteChanged(const Db &db, const Change &c) const {
    const TableModel *t = modelOf(c.table);
    if (!t || c.values.isEmpty())
        return;
    HeldNow &held = heldNow(db);
    noteLinks(held, *t, c.identity, c.values);
    noteNamed(
        held, *t, [&c](qsizetype i) { return i >= 0 && i < c.values.size() ? c.values[i] : kNoValue; }, t->addedRowColumns);
}

void StatementRows::check(const Db &db) {
    if (!armed_)
        return;
    if (privateTransaction_) {
        // Outside its write's transaction nothing may change, held or not.
        bool changed = false;
        forEachChange([&](const Change &) { changed = true; });
        changedPrivately_ = changed;
        if (changed)
            refuse(db, QStringLiteral("语句在受保护的写操作的事务之外改动了行"), true);
        return;
    }
    if (insertsOnly_) {
        forEachChange([&](const Change &c) {
            if (c.op == Change::Op::Insert && !isNoRecord(c.table))
                noteInserted(db, c);
        });
        return;
    }
    QString why;
    qint64 told = 0;
    forEachChange([&](const Change &c) {
        ++told;
        const QString refusal = refusalOf(db, c);
        if (!refusal.isEmpty() && why.isEmpty())
            why = refusal;
        if (c.op == Change::Op::Insert && refusal.isEmpty())
            noteInserted(db, c);
        else if (c.op == Change::Op::Update && refusal.isEmpty())
            noteChanged(db, c);
    });
    // Every row SQLite counts as changed must have been told.
    if (sqlite_ && qint64(sqlite3_total_changes64(sqlite_) - changesBefore_) > told)
        why = QStringLiteral("写语句改动了数据库没有逐行报告的行");
    if (!why.isEmpty())
        refuse(db, why, true);
}

void StatementRows::refuse(const Db &db, const QString &why, bool ran) const {
    const QString what = shortWhere(where_) + QStringLiteral(": ") + why;
    // A statement a test widened on purpose is refused like any other, but
    // is no write of the program's to report.
    if (!widenedByTest_)
        noteUnheld(what);
    if (heldGuard() != WriteGuard::Refuse)
        return;
    if (!ran)
        throw DbError(-1, kOutsideItsTransactionMessage + QStringLiteral("：") + what);
    // What the statement did is not to be committed by whoever catches the
    // refusal: its transaction commits nothing.
    abandonTransaction(db);
    throw DbError(-1, QStringLiteral("写语句改动了没有持有的行：%1").arg(what));
}

void watchChangedRows(sqlite3 *connection) {
    sqlite3_preupdate_hook(connection, &beforeRowChanges, nullptr);
    sqlite3_set_authorizer(connection, &deleteRowByRow, nullptr);
}

bool endPrivateTransaction(const Db &db) {
    if (!t_privateOpen.contains(db.connectionName()))
        return false;
    t_privateOpen.remove(db.connectionName());
    return true;
}

void endPrivateTransactions() {
    for (const QString &connection : t_privateOpen.keys())
        rollBackPrivately(connection);
}

void takeReportedRows(pg_conn *connection) {
    const PQnoticeReceiver before = PQsetNoticeReceiver(connection, &receiveNotice, connection);
    if (before != &receiveNotice)
        g_otherNotices = before;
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
