#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/KeptRows.h"
#include "platform/db/OrphanedLog.h"

#include "platform/db/DriverHandles.h"
#include "platform/db/Schema.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SentStatements.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>
#include <optional>
#include <string_view>

namespace db {

namespace {

struct ConnectionState {
    Dialect dialect;
    // Statements with values prepared on this connection, by text, run again
    // with new values instead of being prepared and released each time:
    // preparing a statement of a few joins cost more than running it on a
    // list of a hundred rows.
    QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
    // SQLite: the same for the statements eachRow() runs on SQLite's own
    // handle; finalized before the connection closes.
    QHash<QString, sqlite3_stmt *> rowStatements;
    // PostgreSQL: the same on libpq's own connection under the driver's, by
    // text: the name each was prepared under, and whether its rows are read
    // there (every column of a type read in place) or through the driver.
    struct PgRowStatement {
        QByteArray name;
        bool readInPlace = false;
        bool described = false;  // whether readInPlace was read yet
    };
    QHash<QString, PgRowStatement> pgRowStatements;
    int pgRowStatementsMade = 0;
    int depth = 0;
    quint64 serial = 0;  // the outermost transaction's (Db::transactionSerial)
    // PostgreSQL: how the server read quoted texts when the connection
    // opened (standard_conforming_strings), which the driver writes the
    // values it binds for: every transaction begins only while it still
    // reads them so.
    QByteArray standardStrings;
    // PostgreSQL: whether each checked transaction's BEGIN keeps the
    // schema's own numbering at commit deferred (its constraint trigger was
    // there when last asked), whether a constraint of its name stands on
    // another table too (the name keeps it deferred: its rows are checked
    // before the commit, Db::commit), and whether the next BEGIN asks again
    // (a definition ran since).
    bool numberingDeferred = false;
    bool deferredWithNumbering = false;
    bool askNumbering = false;
    bool rollbackOnly = false;
    // PostgreSQL: statements refused inside a transaction. Their prepared
    // statement can only be released once the transaction has ended (the
    // server ignores everything in a failed one until then), so they are
    // kept here and let go when it ends instead of leaking on the server.
    std::vector<QSqlQuery> refused;
    // The error with which the connection was lost (the server ended the
    // session, the network failed). There is no reconnection: every later
    // statement fails with this error, as the database gave it.
    std::optional<DbError> lost;
};

StatementObserver &observer() {
    static StatementObserver o;
    return o;
}

CommitObserver &commitObserver() {
    static CommitObserver o;
    return o;
}

// The commit observer's own writes commit too; they are not observed again.
void tellCommitted(const QString &connection) {
    thread_local bool telling = false;
    if (telling || !commitObserver())
        return;
    telling = true;
    const CommitObserver o = commitObserver();
    try {
        o(connection);
    } catch (...) {
        telling = false;
        throw;
    }
    telling = false;
}

// Every open connection's state, by name. Connections are opened, used and
// closed by several threads at once (each connection by one thread at a
// time): the map is searched and changed only under its lock, and each
// state, a node of its own, stays where it is while other connections come
// and go, so that a thread reading its connection's state never meets a
// map another thread is growing.
struct ConnectionStates {
    QMutex mutex;
    std::map<QString, ConnectionState> byName;
};

ConnectionStates &connectionStates() {
    static ConnectionStates s;
    return s;
}

// The schema's own trigger deferred to the commit (a new reimbursement form
// takes its number as its transaction commits, Numbering.h), named in the
// program's text alone: the statement setting it deferred finds it in the
// connection's schema, the first on its search path, where the query below
// counts it.
constexpr char kDeferNumbering[] = "SET CONSTRAINTS \"tr_报销单表_编号于提交\" DEFERRED";

// What the catalogue holds of the numbering's constraint in the
// connection's schema, as "<of its name> <on the forms' table>" (a query
// over the catalogue costs a transaction more than its BEGIN: asked as the
// connection opens and after a definition only).
constexpr char kNumberingFound[] =
    "(SELECT count(*) || ' ' || count(*) FILTER (WHERE conrelid = (SELECT oid FROM pg_class WHERE "
    "relname = '报销单表' AND relnamespace = connamespace)) FROM pg_constraint WHERE conname = "
    "'tr_报销单表_编号于提交' AND connamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()))";

// Takes what kNumberingFound answered: whether the next BEGIN names the
// numbering, and whether a commit runs what stays deferred with it first.
void readNumberingFound(ConnectionState &st, const QByteArray &found) {
    const QList<QByteArray> counts = found.split(' ');
    const int ofItsName = counts.value(0).toInt();
    st.numberingDeferred = ofItsName > 0;
    st.deferredWithNumbering = ofItsName > counts.value(1).toInt();
    st.askNumbering = false;
}

// After a definition, each connection's next checked BEGIN asks what the
// catalogue holds of the schema's numbering at commit.
void askNumberingAgain() {
    ConnectionStates &s = connectionStates();
    QMutexLocker lock(&s.mutex);
    for (auto &[name, st] : s.byName)
        st.askNumbering = st.dialect.isPostgres();
}

// The state of the connection `name`, made empty the first time it is asked.
ConnectionState &stateOf(const QString &name) {
    ConnectionStates &s = connectionStates();
    QMutexLocker lock(&s.mutex);
    return s.byName[name];
}

// The state of the connection `name`, or null when none was made.
ConnectionState *foundState(const QString &name) {
    ConnectionStates &s = connectionStates();
    QMutexLocker lock(&s.mutex);
    const auto it = s.byName.find(name);
    return it == s.byName.end() ? nullptr : &it->second;
}

DbError errorFrom(const QSqlError &e, const QString &fallback = QString()) {
    bool ok = false;
    int number = e.nativeErrorCode().toInt(&ok);
    if (!ok)
        number = e.type() == QSqlError::NoError ? -1 : static_cast<int>(e.type());
    QString text = e.databaseText().trimmed();
    // The driver adds the error's state in brackets, empty when the error
    // came with none (a connection the server closed).
    if (text.endsWith(QLatin1String("()")))
        text = text.chopped(2).trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = fallback;
    return DbError(number, text, e.nativeErrorCode());
}

// SQLite's "database is locked": another workstation held the file's write
// lock for the whole busy timeout (its primary code is 5, whatever the
// extended code adds in the higher bits).
bool isSqliteBusy(const DbError &e) { return e.number() > 0 && (e.number() & 0xff) == 5; }

// A lost connection goes at once, before the statements prepared on it:
// released while the driver is there, each would ask the dead connection to
// free it and print a warning of its own (hundreds after a server restart);
// released after it, they ask nothing (the server freed them with the
// session). The connection's state stays, with the error it was lost with.
// The loss itself is told once, on one line, for whoever reads the
// workstation's log.
void letGoOfLostConnection(const QString &name, ConnectionState &st, const DbError &err) {
    qWarning("%s", qPrintable(QStringLiteral("数据库连接 %1 已断开：%2").arg(name, err.description().simplified())));
    auto prepared = std::move(st.prepared);
    auto refused = std::move(st.refused);
    st.prepared.clear();
    st.refused.clear();
    st.pgRowStatements.clear();
    QSqlDatabase::removeDatabase(name);
}

PGconn *pgConnection(const QSqlDatabase &qdb);

// Whether the connection is down: closed by the driver, or, on PostgreSQL,
// broken under it (a statement read on libpq's own connection meets that
// first).
bool connectionWentDown(const QSqlDatabase &qdb) {
    if (!qdb.isOpen())
        return true;
    PGconn *conn = pgConnection(qdb);
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

// The error of a failed statement on the named connection, in the words the
// user can act on; when the connection went down with it, remembered as the
// connection's loss.
DbError failure(const QString &name, DbError err) {
    ConnectionState *st = foundState(name);
    if (!st)
        return err;
    if (!st->dialect.isPostgres() && isSqliteBusy(err))
        err = DbError(err.number(), kOtherWorkstationSavingMessage, err.code());
    if (!st->lost && connectionWentDown(QSqlDatabase::database(name, false))) {
        st->lost = err;
        letGoOfLostConnection(name, *st, err);
    }
    return err;
}

DbError failure(const QString &name, const QSqlError &e, const QString &fallback = QString()) {
    return failure(name, errorFrom(e, fallback));
}

std::atomic<qint64> g_saveWaitMs{10000};

// Waiting for another workstation's write on SQLite. The driver's own wait
// sleeps longer the more often it missed the lock (up to 100 ms a time), so
// a workstation that missed it a few times slept through the moments it was
// free while others took it, and waited up to a second behind saves of
// 15 ms each. This one tries again after about a millisecond (a random part
// keeps waiting workstations from trying in step), until saveWait() has
// passed since the statement first found the file locked; the statement then
// fails as busy and the user is told another workstation is saving.
int tryAgainSoon(void *, int tries) {
    thread_local std::chrono::steady_clock::time_point firstTry;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        firstTry = now;
    else if (now - firstTry >= saveWait())
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + QRandomGenerator::global()->bounded(1000)));
    return 1;
}

void waitForWritersBriefly(const QSqlDatabase &qdb) {
    if (sqlite3 *h = sqliteHandle(qdb))
        sqlite3_busy_handler(h, &tryAgainSoon, nullptr);
}

// Every connection still open when the application object goes is closed
// then, whatever the program forgot. The SQL drivers drop their connections
// at that moment too, but the statements prepared on one (its
// ConnectionState) would outlive them, to be destroyed with this file's
// statics once the SQL module's own are gone, and what they hold would never
// be given back. The application runs these routines last registered first:
// registered once a connection is added, this one runs before the drivers'.
bool g_closingAtEnd = false;

void closeEveryConnection() {
    g_closingAtEnd = false;
    QStringList names;
    {
        ConnectionStates &s = connectionStates();
        QMutexLocker lock(&s.mutex);
        for (const auto &[name, state] : s.byName)
            names << name;
    }
    for (const QString &name : names)
        Db::close(name);
}

void closeEveryConnectionAtEnd() {
    if (g_closingAtEnd)
        return;
    g_closingAtEnd = true;
    qAddPostRoutine(closeEveryConnection);
}

void splitHostPort(const QString &server, QString *host, int *port) {
    *host = server.trimmed();
    *port = 5432;
    const int colon = host->lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host->mid(colon + 1).toInt(&ok);
        if (ok) {
            *port = p;
            *host = host->left(colon);
        }
    }
}

}  // namespace

pg_conn *pgHandle(const QSqlDatabase &qdb) { return pgConnection(qdb); }

sqlite3 *sqliteHandle(const QSqlDatabase &qdb) {
    const QVariant handle = qdb.isValid() ? qdb.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

std::chrono::milliseconds saveWait() { return std::chrono::milliseconds(g_saveWaitMs.load()); }

void setSaveWait(std::chrono::milliseconds wait) { g_saveWaitMs = wait.count(); }

QString Db::sharedName() { return QString::fromLatin1(QSqlDatabase::defaultConnection); }

Db::Db(const QString &connectionName) : name_(connectionName) {}

Db Db::open(const ConnectionSettings &s, const QString &name) {
    dates::keepLocalTimeZone();
    close(name);
    ConnectionState state;
    QSqlDatabase qdb;
    if (s.isSqlite()) {
        if (s.database.isEmpty() || !QFileInfo(s.database).isFile())
            throw DbError(-1, QStringLiteral("数据库文件不存在：%1").arg(s.database));
        qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        qdb.setDatabaseName(s.database);
        // Another workstation may hold the file for a moment: wait rather
        // than fail (while the file is opened; then waitForWritersBriefly).
        qdb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(saveWait().count()));
        state.dialect = Dialect(Dialect::Kind::SQLite);
    } else {
        QString host;
        int port = 5432;
        splitHostPort(s.server, &host, &port);
        qdb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        qdb.setHostName(host);
        qdb.setPort(port);
        qdb.setDatabaseName(s.database);
        qdb.setUserName(s.user);
        // An empty password lets libpq use the user's password file.
        if (!s.password.isEmpty())
            qdb.setPassword(s.password);
        // A server that vanished (its machine stopped, the network cut) is
        // noticed within half a minute instead of when TCP gives up.
        qdb.setConnectOptions(QStringLiteral("connect_timeout=30;keepalives=1;keepalives_idle=10;"
                                             "keepalives_interval=5;keepalives_count=3"));
        // NUMERIC arrives as its exact decimal text, never through a double.
        qdb.setNumericalPrecisionPolicy(QSql::HighPrecision);
        state.dialect = Dialect(Dialect::Kind::PostgreSQL);
    }
    if (!qdb.open()) {
        const DbError err = errorFrom(qdb.lastError(), QStringLiteral("无法打开数据库"));
        qdb = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw err;
    }
    {
        ConnectionStates &s = connectionStates();
        QMutexLocker lock(&s.mutex);
        s.byName.insert_or_assign(name, state);
    }
    closeEveryConnectionAtEnd();
    Db db(name);
    if (s.isSqlite()) {
        waitForWritersBriefly(qdb);
        watchChangedRows(sqliteHandle(qdb));
        // With WAL a commit survives a program crash; only a power cut may
        // lose the last commits, never corrupt the file. (A setting of the
        // connection: nothing is written to the file.)
        db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // The journal mode is written into the file, so it is not set here: a
        // file of another program, which the log-in refuses, and one whose
        // upgrade fails must stay as they were. The schema sets it on a file
        // it makes, the upgrade on a file it brought to this build.
        // The page cache stays at its 2 MiB and the file is read, not
        // mapped: measured on the funds running report, a 16 or 64 MiB cache
        // or a mapped file made a report 1.1 to 1.7 times slower on
        // connections that open it once, and only a 5,000,000-line report
        // repeated on one connection gained.
    } else {
        // The connection's settings, sent by the layer itself in one
        // message (no statement of the program's names them):
        // dates read as ISO; parallel workers only where a plan is
        // expensive: starting them costs more than a short query takes (the
        // annual plan's rows cost about 3,600), while sums over millions of
        // lines (90,000 and more) finish sooner with them; no compiling of
        // statements to machine code: a report's statement over millions of
        // rows passes the server's threshold, and compiling it costs each
        // connection more than running it (the execution table's refresh
        // took 1.3 s with it, 0.3 s without).
        // A workstation stopped inside a transaction (suspended, its network
        // cut) holds its locks, numbers' included, and everyone waits for
        // it: the server ends a session idle in a transaction after half a
        // minute, and one whose workstation stopped answering within a
        // minute, which releases what it held.
        // The schema's watch, which tells the session of each row a trigger,
        // a foreign key's action or a function changes (HeldRows.h), is
        // asked for by each transaction's BEGIN, not here.
        PGconn *conn = pgConnection(qdb);
        takeReportedRows(conn);
        // What the connection's schema holds of its numbering at commit goes
        // with them.
        const QByteArray settings = "SET DateStyle TO ISO, YMD; SET parallel_setup_cost = 10000; SET jit = off; "
                                    "SELECT set_config('idle_in_transaction_session_timeout', '30s', false), "
                                    "set_config('tcp_keepalives_idle', '20', false), "
                                    "set_config('tcp_keepalives_interval', '5', false), "
                                    "set_config('tcp_keepalives_count', '4', false), "
                                    "set_config('tcp_user_timeout', '30000', false), "
                                    "current_setting('standard_conforming_strings'), " +
                                    QByteArray(kNumberingFound);
        PGresult *r = PQexec(conn, settings.constData());
        const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const QByteArray strings = ok ? QByteArray(PQgetvalue(r, 0, 5)) : QByteArray();
        const QByteArray numbering = ok ? QByteArray(PQgetvalue(r, 0, 6)) : QByteArray();
        const DbError err(-1, QString::fromUtf8(PQerrorMessage(conn)).trimmed(), QString());
        PQclear(r);
        if (!ok) {
            close(name);
            throw err;
        }
        ConnectionState &st = stateOf(name);
        st.standardStrings = strings;
        readNumberingFound(st, numbering);
    }
    // The schema's model (its tables' columns and text lengths, which every
    // image and every written text are checked by) is made once a process,
    // while its first connection opens, not inside a session's first read
    // or save.
    SchemaModel::compiled();
    return db;
}

void useWriteAheadLog(const Db &db) {
    // Readers no longer wait for a writer, nor a writer for readers. Read
    // first: a file in it already needs no statement that may write.
    if (!db.dialect().isPostgres() &&
        db.scalar(QStringLiteral("SELECT journal_mode FROM pragma_journal_mode")).toString() != QLatin1String("wal"))
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

void Db::close(const QString &name) {
    // The statements prepared on the connection go after it: they need not
    // be freed one by one on a connection that ends (see
    // letGoOfLostConnection).
    ConnectionState closing;
    {
        ConnectionStates &s = connectionStates();
        QMutexLocker lock(&s.mutex);
        if (auto node = s.byName.extract(name))
            closing = std::move(node.mapped());
    }
    for (sqlite3_stmt *st : closing.rowStatements)
        sqlite3_finalize(st);
    forgetColumnLengths(name);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase qdb = QSqlDatabase::database(name, false);
        if (qdb.isOpen())
            qdb.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool Db::isOpen() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Db::database() const { return QSqlDatabase::database(name_, false); }

const Dialect &Db::dialect() const {
    static const Dialect fallback;
    const ConnectionState *st = foundState(name_);
    return st ? st->dialect : fallback;
}

void Db::shiftServerClock(int days) const {
    if (ConnectionState *st = foundState(name_))
        st->dialect.setClockShiftDays(days);
}

namespace {
// A connection that cannot take a statement: the error it was lost with, or,
// when it was never opened, that it is not open.
void requireOpen(const Db &db) {
    if (db.isOpen())
        return;
    const ConnectionState *st = foundState(db.connectionName());
    if (st && st->lost)
        throw *st->lost;
    throw DbError(-1, QStringLiteral("数据库连接未打开"));
}

// How a statement of the program's code stands to the settings the layer
// keeps for itself: the watch of changed rows (tessaly.watch), and how the
// server reads quoted texts (standard_conforming_strings), in which the
// driver writes the values it binds, chosen when the connection opened.
enum class SettingUse {
    None,
    Refused,      // names one, or could name one in a way not read here
    ByItsValues,  // set_config with a bound name: refused if a value names one
};

bool namesAKeptSetting(QString text) {
    // As the server reads a setting's name: in any case, quoted or not,
    // with blanks between its parts.
    text = text.toLower();
    text.remove(QLatin1Char('"'));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text.contains(kRowWatchSetting) || text.contains(QLatin1String("standard_conforming_strings")) ||
           text.contains(QLatin1String("pg_settings"));
}

// Each call of set_config names its setting by a bound value or a plain
// quoted text (then read above): anything else (an expression, a quoted
// function name) is not read here, and refused.
SettingUse setConfigUse(const QString &sql) {
    static const QRegularExpression call(QStringLiteral("set_config"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainFirst(QStringLiteral(R"(^[ \t\r\n]*\([ \t\r\n]*(\?|'[^'\\]*')[ \t\r\n]*,)"));
    SettingUse use = SettingUse::None;
    for (auto m = call.globalMatch(sql); m.hasNext();) {
        const auto found = m.next();
        const qsizetype at = found.capturedStart();
        if (at > 0 && sql[at - 1] == QLatin1Char('"'))
            return SettingUse::Refused;
        const auto first = plainFirst.match(QStringView(sql).mid(found.capturedEnd()));
        if (!first.hasMatch())
            return SettingUse::Refused;
        if (first.captured(1) == QLatin1String("?"))
            use = SettingUse::ByItsValues;
    }
    return use;
}

SettingUse settingUseOf(const QString &sql) {
    thread_local QHash<QString, SettingUse> known;
    const auto found = known.constFind(sql);
    if (found != known.constEnd())
        return *found;
    SettingUse use = SettingUse::None;
    static const QRegularExpression resets(QStringLiteral(R"(^\s*(RESET|DISCARD)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A name written with Unicode escapes (U&"…", U&'…') is not read here;
    // RESET ALL and DISCARD put every setting back to the session's start.
    if (namesAKeptSetting(sql) || sql.contains(QLatin1String("U&"), Qt::CaseInsensitive) ||
        resets.match(sql).hasMatch())
        use = SettingUse::Refused;
    else if (sql.contains(QLatin1String("set_config"), Qt::CaseInsensitive))
        use = setConfigUse(sql);
    if (known.size() >= 2048)
        known.clear();
    known.insert(sql, use);
    return use;
}

void refuseKeptSettings(const QString &sql, const QVariantList &params, const std::source_location &where) {
    if (!isProgramCode(where.file_name()) || inMaintenanceScope())
        return;
    const SettingUse use = settingUseOf(sql);
    bool refused = use == SettingUse::Refused;
    if (use == SettingUse::ByItsValues)
        for (const QVariant &v : params)
            refused = refused || (v.typeId() == QMetaType::QString && namesAKeptSetting(v.toString()));
    if (refused)
        throw DbError(-1, kProtectedSettingMessage + QStringLiteral("：") + sql.simplified().left(80));
}

// What every statement passes before it runs: one statement only, no
// change of the settings the layer keeps, an open connection; then the
// observer sees it.
void beforeRunning(const Db &db, const QString &sql, const QVariantList &params, const std::source_location &where) {
    if (holdsSeveralStatements(sql))
        throw DbError(-1, QStringLiteral("一次只能执行一条语句"));
    refuseKeptSettings(sql, params, where);
    checkWriteIsGuarded(sql, where);
    requireOpen(db);
    checkWrittenValues(db, sql, params, where);
    if (observer())
        observer()(sql, params);
}

// SQLite steps through its rows as they are read, forward only. The
// PostgreSQL driver would fetch a forward-only result one row at a time
// (a result set of its own for each row), which took twice the program's
// time on a plan of 10,000 rows; scrollable, the rows come in one piece.
void setFetchMode(QSqlQuery &q, const Dialect &dialect) {
    q.setForwardOnly(!dialect.isPostgres());
}

// Hands the rows a write statement changed, as its database reported them,
// to the check of held rows (HeldRows.h).
void checkChangedRows(const Db &db, StatementRows &changed, const QSqlQuery &q);

// Runs a statement with values, checked and observed already, through the
// driver's query prepared for its text on the connection, and hands the
// query to `consume` before letting go of its result.
void runPreparedQuery(const Db &db, StatementRows &changed, const QVariantList &params,
                      const std::function<void(QSqlQuery &)> &consume) {
    const QString &text = changed.sqlToRun();
    auto &cache = stateOf(db.connectionName()).prepared;
    std::shared_ptr<QSqlQuery> q = cache.value(text);
    if (!q || q->isActive()) {  // not prepared yet, or being read (the same statement inside its own reading)
        q = std::make_shared<QSqlQuery>(db.database());
        setFetchMode(*q, db.dialect());
        if (!q->prepare(text))
            throw failure(db.connectionName(), q->lastError());
        if (!cache.contains(text) && cache.size() < 256)
            cache.insert(text, q);
    }
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(i, toBindable(params[i]));
    // Let go of its result however the reading ends: a SQLite statement
    // left stepping would hold its connection's reading at that moment.
    const auto finish = qScopeGuard([&q] { q->finish(); });
    if (!q->exec())
        throw failure(db.connectionName(), q->lastError());
    checkChangedRows(db, changed, *q);
    consume(*q);
}

}  // namespace

QSqlQuery Db::exec(const QString &sql, const QVariantList &params, std::source_location where) const {
    beforeRunning(*this, sql, params, where);
    StatementRows changed(*this, sql, where);
    QSqlQuery q(database());
    setFetchMode(q, dialect());
    if (params.isEmpty()) {
        if (!q.exec(changed.sqlToRun()))
            throw failure(name_, q.lastError());
        checkChangedRows(*this, changed, q);
        return q;
    }
    if (!q.prepare(changed.sqlToRun()))
        throw failure(name_, q.lastError());
    for (const QVariant &v : params)
        q.addBindValue(toBindable(v));
    if (!q.exec()) {
        const DbError err = failure(name_, q.lastError());
        auto &st = stateOf(name_);
        if (st.depth > 0 && st.dialect.isPostgres())
            st.refused.push_back(std::move(q));
        throw err;
    }
    checkChangedRows(*this, changed, q);
    return q;
}

void Db::execDefinition(const QString &ddl, std::source_location where) const {
    // The schema's own code: outside every workstation's write (whose rows
    // a definition would change past the check), one at a time, and, but in
    // the maintenance that upgrades the schema's tables, a definition.
    if (outermostWriteNumber() != 0 && !inMaintenanceScope())
        throw DbError(-1, QStringLiteral("受保护的写操作中不能执行定义语句"));
    if (!inMaintenanceScope() && !isDefinitionStatement(ddl))
        throw DbError(-1, QStringLiteral("只能执行定义语句（CREATE、ALTER、DROP 等）"));
    // (SQLite's driver runs the first statement of a text and refuses the
    // rest itself; a trigger's body there is no quote.)
    if (dialect().isPostgres() && holdsSeveralStatements(ddl))
        throw DbError(-1, QStringLiteral("一次只能执行一条语句"));
    checkWriteIsGuarded(ddl, where);
    requireOpen(*this);
    if (observer())
        observer()(ddl, {});
    forgetColumnLengths(name_);  // a table made or changed may hold other lengths now
    askNumberingAgain();         // the schema's numbering at commit may have been made or dropped
    QSqlQuery q(database());
    if (!q.exec(ddl))
        throw failure(name_, q.lastError());
}

void Db::runPrepared(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &consume,
                     const std::source_location &where) const {
    if (params.isEmpty()) {
        QSqlQuery q = exec(sql, params, where);
        consume(q);
        return;
    }
    beforeRunning(*this, sql, params, where);
    StatementRows changed(*this, sql, where);
    runPreparedQuery(*this, changed, params, consume);
}

namespace {
std::optional<int> execPgInPlace(const Db &db, StatementRows &changed, const QVariantList &params);
}  // namespace

int Db::execAffected(const QString &sql, const QVariantList &params, std::source_location where) const {
    int n = 0;
    if (params.isEmpty() || !dialect().isPostgres()) {
        runPrepared(sql, params, [&](QSqlQuery &q) { n = q.numRowsAffected(); }, where);
        return n;
    }
    beforeRunning(*this, sql, params, where);
    StatementRows changed(*this, sql, where);
    if (const std::optional<int> changedRows = execPgInPlace(*this, changed, params))
        return *changedRows;
    runPreparedQuery(*this, changed, params, [&](QSqlQuery &q) { n = q.numRowsAffected(); });
    return n;
}

QVariant Db::scalar(const QString &sql, const QVariantList &params, std::source_location where) const {
    QVariant v;
    runPrepared(sql, params, [&](QSqlQuery &q) {
        if (q.next())
            v = q.value(0);
    }, where);
    return v;
}

namespace {

const PGresult *pgResult(const QSqlQuery &q);

// The row a PostgreSQL query stands on as a record: its columns' names and
// the driver's values. The driver's own record() asks the server for the
// name of each column's table (once per table and connection, a round trip
// each, in the middle of a connection's first save); nothing here reads it.
// `shape` is the first row's record, whose columns the later rows copy.
QSqlRecord pgRecord(const QSqlQuery &q, const PGresult *r, std::optional<QSqlRecord> &shape) {
    const int columns = PQnfields(r);
    if (!shape) {
        shape.emplace();
        for (int c = 0; c < columns; ++c) {
            const QVariant v = q.value(c);
            shape->append(QSqlField(QString::fromUtf8(PQfname(r, c)), v.metaType()));
        }
    }
    QSqlRecord row = *shape;
    for (int c = 0; c < columns; ++c)
        row.setValue(c, q.value(c));
    return row;
}

}  // namespace

std::vector<QSqlRecord> Db::rows(const QString &sql, const QVariantList &params, std::source_location where) const {
    std::vector<QSqlRecord> out;
    runPrepared(sql, params, [&](QSqlQuery &q) {
        const PGresult *r = pgResult(q);
        std::optional<QSqlRecord> shape;
        while (q.next())
            out.push_back(r ? pgRecord(q, r, shape) : q.record());
    }, where);
    return out;
}

namespace {

// A row of SQLite's own statement. Each value is taken once from the
// statement (sqlite3_column_value) and read there: every sqlite3_column_*
// call takes the connection's lock, and asking type, text and length of
// each column that way cost more than stepping the row.
class SqliteRow final : public Db::Row {
public:
    explicit SqliteRow(sqlite3_stmt *st) : st_(st) {}
    QVariant value(int c) const override {
        sqlite3_value *v = at(c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        case SQLITE_NULL: return {};
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_value_blob(v));
            return QByteArray(bytes, sqlite3_value_bytes(v));
        }
        default: return textOf(v);
        }
    }
    QString text(int c) const override {
        sqlite3_value *v = at(c);
        const int type = sqlite3_value_type(v);
        return type == SQLITE_TEXT ? textOf(v) : type == SQLITE_NULL ? QString() : value(c).toString();
    }
    bool isNull(int c) const override { return sqlite3_value_type(at(c)) == SQLITE_NULL; }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(st_, c)); }
    // The forms value() makes its values from.
    void keepIn(int c, KeptRows &rows) const override {
        sqlite3_value *v = at(c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: rows.keepLongLong(sqlite3_value_int64(v)); return;
        case SQLITE_FLOAT: rows.keepDouble(sqlite3_value_double(v)); return;
        case SQLITE_NULL: rows.keepNull(QMetaType()); return;
        case SQLITE_BLOB:
            rows.keepBytes(QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
            return;
        default:
            rows.keepUtf8(QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
        }
    }
    // A date is stored as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" text: read
    // from the file's own bytes, with no text made of them.
    QDate date(int c) const override {
        QByteArrayView v;
        if (storedText(c, &v) && (v.size() == 10 || (v.size() > 10 && (v[10] == ' ' || v[10] == 'T'))))
            if (const QDate d = dates::isoDate(QLatin1StringView(v.first(10))); d.isValid())
                return d;
        return Row::date(c);
    }
    QDateTime dateTime(int c) const override {
        QByteArrayView v;
        if (storedText(c, &v))
            if (const QDateTime t = dates::isoDateTime(QLatin1StringView(v)); t.isValid())
                return t;
        return Row::dateTime(c);
    }
    dates::WallTime wallTime(int c) const override {
        QByteArrayView v;
        if (storedText(c, &v))
            if (const dates::WallTime t = dates::isoWallTime(QLatin1StringView(v)); t.isValid())
                return t;
        return isNull(c) ? dates::WallTime{} : Row::wallTime(c);
    }
    // An amount SQLite holds as a number, with no value made of it first.
    Money money(int c) const override {
        sqlite3_value *v = at(c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return Money::fromInt(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return Money::fromDouble(sqlite3_value_double(v));
        default: return Row::money(c);
        }
    }

protected:
    bool storedText(int c, QByteArrayView *utf8) const override {
        sqlite3_value *v = at(c);
        if (sqlite3_value_type(v) != SQLITE_TEXT)
            return false;
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        *utf8 = QByteArrayView(t, sqlite3_value_bytes(v));
        return true;
    }

private:
    sqlite3_value *at(int c) const { return sqlite3_column_value(st_, c); }
    static QString textOf(sqlite3_value *v) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return QString::fromUtf8(t, sqlite3_value_bytes(v));
    }
    sqlite3_stmt *st_;
};

}  // namespace

QDate Db::Row::date(int column) const { return dates::dateFromDb(value(column)); }

QDateTime Db::Row::dateTime(int column) const { return dates::fromDb(value(column)); }

bool Db::Row::storedText(int, QByteArrayView *) const { return false; }

void Db::Row::keepIn(int column, KeptRows &rows) const { rows.keepValue(value(column)); }

QString Db::Row::sharedText(int column, SharedTexts &texts) const {
    QByteArrayView utf8;
    return storedText(column, &utf8) ? texts.of(utf8) : text(column);
}

QString SharedTexts::of(QByteArrayView utf8) {
    quint32 hash = 2166136261u;  // FNV-1a of the bytes where they stand
    for (const char c : utf8) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    Slot &slot = slots_[hash % slots_.size()];
    if (slot.used && std::string_view(slot.utf8) == std::string_view(utf8.data(), size_t(utf8.size())))
        return slot.text;
    slot.text = QString::fromUtf8(utf8);
    slot.utf8.assign(utf8.data(), size_t(utf8.size()));
    slot.used = true;
    return slot.text;
}

dates::WallTime Db::Row::wallTime(int column) const { return dates::wallTimeFromDb(value(column)); }

Money Db::Row::money(int column) const { return Money::fromVariant(value(column)); }

namespace {

// A row of a query of the driver's.
class QueryRow final : public Db::Row {
public:
    explicit QueryRow(const QSqlQuery &q) : q_(q) {}
    QVariant value(int c) const override { return q_.value(c); }
    QString text(int c) const override { return q_.value(c).toString(); }
    bool isNull(int c) const override { return q_.isNull(c); }
    QString columnName(int c) const override { return q_.record().fieldName(c); }

private:
    const QSqlQuery &q_;
};

// The ten-thousandths of an exact decimal as the server sends it ("12.5000",
// "-3"), or nothing for any other text (more than four decimals, more digits
// than an amount holds): those go the general way.
std::optional<qint64> unitsOfDecimal(const char *s, int n) {
    int i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    qint64 whole = 0;
    int digits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
        whole = whole * 10 + (s[i] - '0');
    if (digits == 0 || digits > 14)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < n && s[i] == '.')
        for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++decimals)
            fraction = fraction * 10 + (s[i] - '0');
    if (i != n || decimals > 4)
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const qint64 units = whole * 10000 + fraction;
    return negative ? -units : units;
}

// The result the PostgreSQL driver holds for a query, or null.
const PGresult *pgResult(const QSqlQuery &q) {
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The driver declares it by the name of the structure.
    if (handle.isValid() && qstrcmp(handle.typeName(), "pg_result*") == 0)
        return *static_cast<PGresult *const *>(handle.constData());
    return nullptr;
}

// A row of a PostgreSQL result, read where the driver holds it: texts,
// whole numbers, exact decimals and dates straight from the server's text,
// with the types and values the driver gives them; any other type through
// the driver. The driver's own way makes a value of every column first, and
// for the 20,000 contracts of a register took twice as long as the
// statement.
class PgRow final : public Db::Row {
public:
    // `q` is the driver's query that holds the result, or null where the
    // result is libpq's own (its columns then are all of the kinds read
    // here).
    PgRow(const QSqlQuery *q, const PGresult *r, bool exactDecimals) : q_(q), r_(r), exactDecimals_(exactDecimals) {}
    // The row the query stands on, kept here: asking the query for it at
    // every value cost as much as reading the value.
    void standOn(int row) { row_ = row; }
    int count() const override { return PQntuples(r_); }
    QVariant value(int c) const override {
        const Oid type = PQftype(r_, c);
        const Kind kind = kindOf(type);
        if (kind != Kind::Other && isNull(c))
            return QVariant(nullTypeOf(type), nullptr);
        switch (kind) {
        case Kind::Text: return textHere(c);
        case Kind::Whole: {
            const char *v = here(c);
            if (type != kInt8)
                return int(std::strtol(v, nullptr, 10));
            // As the driver: unsigned unless negative.
            if (v[0] == '-')
                return qlonglong(std::strtoll(v, nullptr, 10));
            return qulonglong(std::strtoull(v, nullptr, 10));
        }
        case Kind::Exact: return QString::fromLatin1(here(c), length(c));
        case Kind::Date:
            if (const QDate d = dates::isoDate(QLatin1StringView(here(c), length(c))); d.isValid())
                return d;
            break;
        case Kind::Stamp:
            // The driver's value: the stored day and time on the
            // workstation's clock (where its clock skips that time, the
            // driver's own reading says what it gives).
            if (const QDateTime t = dates::isoDateTime(QLatin1StringView(here(c), length(c))); t.isValid())
                return t;
            break;
        case Kind::Other: break;
        }
        return driverValue(c);
    }
    QString text(int c) const override {
        if (isNull(c))
            return {};
        switch (kindOf(PQftype(r_, c))) {
        case Kind::Text:
        case Kind::Whole: return textHere(c);
        case Kind::Exact: return QString::fromLatin1(here(c), length(c));
        case Kind::Date:
        case Kind::Stamp:
        case Kind::Other: break;
        }
        return driverValue(c).toString();
    }
    bool isNull(int c) const override { return PQgetisnull(r_, row_, c) != 0; }
    QString columnName(int c) const override { return QString::fromUtf8(PQfname(r_, c)); }
    // Texts and exact decimals as the server's bytes, numbers and days as
    // such: the forms value() makes its values from. A time of day is made
    // now, as value() makes it.
    void keepIn(int c, KeptRows &rows) const override {
        const Oid type = PQftype(r_, c);
        const Kind kind = kindOf(type);
        if (kind != Kind::Other && isNull(c))
            return rows.keepNull(nullTypeOf(type));
        switch (kind) {
        case Kind::Text: return rows.keepUtf8(QByteArrayView(here(c), length(c)));
        case Kind::Exact: return rows.keepLatin1(QByteArrayView(here(c), length(c)));
        case Kind::Whole: {
            const QVariant v = value(c);
            if (v.typeId() == QMetaType::Int)
                return rows.keepInt(v.toInt());
            if (v.typeId() == QMetaType::LongLong)
                return rows.keepLongLong(v.toLongLong());
            return rows.keepULongLong(v.toULongLong());
        }
        case Kind::Date:
            if (const QDate d = dates::isoDate(QLatin1StringView(here(c), length(c))); d.isValid())
                return rows.keepDate(d);
            break;
        case Kind::Stamp:
        case Kind::Other: break;
        }
        rows.keepValue(value(c));
    }
    QDateTime dateTime(int c) const override {
        if (kindOf(PQftype(r_, c)) == Kind::Stamp && !isNull(c))
            if (const QDateTime t = dates::isoDateTime(QLatin1StringView(here(c), length(c))); t.isValid())
                return t;
        return Row::dateTime(c);
    }
    Money money(int c) const override {
        if (kindOf(PQftype(r_, c)) == Kind::Exact && !isNull(c))
            if (const std::optional<qint64> units = unitsOfDecimal(here(c), length(c)))
                return Money::fromUnits(*units);
        return Row::money(c);
    }
    dates::WallTime wallTime(int c) const override {
        if (isNull(c))
            return {};
        const Kind kind = kindOf(PQftype(r_, c));
        if (kind == Kind::Stamp || kind == Kind::Date)
            if (const dates::WallTime t = dates::isoWallTime(QLatin1StringView(here(c), length(c))); t.isValid())
                return t;
        return Row::wallTime(c);
    }
    QDate date(int c) const override {
        const Kind kind = kindOf(PQftype(r_, c));
        if ((kind == Kind::Date || kind == Kind::Stamp) && !isNull(c) && length(c) >= 10) {
            // The day a stored date or date-time ("yyyy-MM-dd HH:mm:ss")
            // begins with: a list of thousands of them made a date-time of
            // each on the workstation's clock only to take its day.
            const char *v = here(c);
            if (length(c) == 10 || v[10] == ' ')
                if (const QDate d = dates::isoDate(QLatin1StringView(v, 10)); d.isValid())
                    return d;
        }
        return Row::date(c);
    }

protected:
    bool storedText(int c, QByteArrayView *utf8) const override {
        if (kindOf(PQftype(r_, c)) != Kind::Text || isNull(c))
            return false;
        *utf8 = QByteArrayView(here(c), length(c));
        return true;
    }

private:
    // The server's type numbers of the columns read here.
    static constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kName = 19, kChar = 1042, kVarchar = 1043,
                         kDate = 1082, kTimestamp = 1114, kNumeric = 1700;
public:
    // Whether every column of a statement's result (as described) is of a
    // kind read here, with no query of the driver's to fall back on.
    static bool readsInPlace(const PGresult *description, bool exactDecimals) {
        for (int c = 0; c < PQnfields(description); ++c)
            if (kindOf(PQftype(description, c), exactDecimals) == Kind::Other)
                return false;
        return true;
    }

private:
    enum class Kind { Text, Whole, Exact, Date, Stamp, Other };
    Kind kindOf(Oid type) const { return kindOf(type, exactDecimals_); }
    static Kind kindOf(Oid type, bool exactDecimals) {
        switch (type) {
        case kText:
        case kName:
        case kChar:
        case kVarchar: return Kind::Text;
        case kInt2:
        case kInt4:
        case kInt8: return Kind::Whole;
        // The driver gives an exact decimal as its text only where asked
        // to (every connection here does).
        case kNumeric: return exactDecimals ? Kind::Exact : Kind::Other;
        case kDate: return Kind::Date;
        case kTimestamp: return Kind::Stamp;
        default: return Kind::Other;
        }
    }
    // The type of the driver's NULL of a column of these kinds.
    static QMetaType nullTypeOf(Oid type) {
        switch (type) {
        case kInt8: return QMetaType::fromType<qlonglong>();
        case kInt2:
        case kInt4: return QMetaType::fromType<int>();
        case kNumeric: return QMetaType::fromType<double>();
        case kDate: return QMetaType::fromType<QDate>();
        case kTimestamp: return QMetaType::fromType<QDateTime>();
        default: return QMetaType::fromType<QString>();
        }
    }
    const char *here(int c) const { return PQgetvalue(r_, row_, c); }
    int length(int c) const { return PQgetlength(r_, row_, c); }
    QString textHere(int c) const { return QString::fromUtf8(here(c), length(c)); }

    // What the driver makes of a value not read in place above: a date or
    // date-time in another form than the server's usual one.
    QVariant driverValue(int c) const {
        if (q_)
            return q_->value(c);
        const QString v = QString::fromLatin1(here(c), length(c));
        if (kindOf(PQftype(r_, c)) == Kind::Date)
            return QDate::fromString(v, Qt::ISODate);
        return QDateTime::fromString(v, Qt::ISODate);
    }

    const QSqlQuery *q_;
    const PGresult *r_;
    bool exactDecimals_;
    int row_ = 0;
};

// libpq's connection under the PostgreSQL driver's, or null.
PGconn *pgConnection(const QSqlDatabase &qdb) {
    const QVariant h = qdb.isValid() && qdb.driver() ? qdb.driver()->handle() : QVariant();
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

// The statement's "?" numbered "$1", "$2" … outside quotes, as the driver
// numbers them when it prepares the statement.
QByteArray numberedAsTheDriver(const QString &sql) {
    QString out;
    out.reserve(sql.size() + sql.size() / 4);
    QChar closing;
    int n = 0;
    for (const QChar ch : sql) {
        if (!closing.isNull()) {
            if (ch == closing)
                closing = QChar();
            out += ch;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`'))
                closing = ch;
            out += ch;
        }
    }
    return out.toUtf8();
}

// The error of a libpq call in the form the driver gives it.
QSqlError pgError(PGconn *conn, const PGresult *r, const QString &what) {
    QString text = QString::fromUtf8(PQerrorMessage(conn));
    QString code;
    if (r) {
        code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        text += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + what, text, QSqlError::StatementError, code);
}

using PgResult = std::unique_ptr<PGresult, void (*)(PGresult *)>;

PgResult checkedPg(const Db &db, PGconn *conn, PGresult *r, const QString &what) {
    PgResult owned(r, &PQclear);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw failure(db.connectionName(), pgError(conn, r, what));
    return owned;
}

// A statement's values as libpq takes them (text, or null for NULL), or
// nothing where one is of a type only the driver converts.
using PgTexts = std::vector<std::optional<QByteArray>>;
std::optional<PgTexts> pgTexts(const QVariantList &params) {
    PgTexts texts(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = toBindable(params[i]);
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: texts[size_t(i)] = v.toString().toUtf8(); break;
        default: return std::nullopt;
        }
    }
    return texts;
}

// The statement prepared for `sql` on libpq's own connection, once per
// connection (nothing when the connection keeps as many as it may).
struct PgPrepared {
    QByteArray name;
    bool readInPlace = false;  // every column of its rows of a kind PgRow reads
};
// Its rows' columns are described only for a statement whose rows are read
// (`rowsRead`): a write is prepared in one round trip.
std::optional<PgPrepared> pgPrepared(const Db &db, PGconn *conn, const QString &sql, bool rowsRead) {
    auto &st = stateOf(db.connectionName());
    auto found = st.pgRowStatements.find(sql);
    if (found == st.pgRowStatements.end()) {
        if (st.pgRowStatements.size() >= 256)
            return std::nullopt;
        const QByteArray name = "tessaly_rows_" + QByteArray::number(++st.pgRowStatementsMade);
        checkedPg(db, conn, PQprepare(conn, name.constData(), numberedAsTheDriver(sql).constData(), 0, nullptr),
                  QStringLiteral("Unable to prepare statement"));
        found = st.pgRowStatements.insert(sql, {name, false, false});
    }
    if (rowsRead && !found->described) {
        const bool exactDecimals = db.database().numericalPrecisionPolicy() == QSql::HighPrecision;
        const QByteArray name = found->name;
        const PgResult described = checkedPg(db, conn, PQdescribePrepared(conn, name.constData()),
                                             QStringLiteral("Unable to prepare statement"));
        found = st.pgRowStatements.find(sql);
        found->readInPlace = PgRow::readsInPlace(described.get(), exactDecimals);
        found->described = true;
    }
    return PgPrepared{found->name, found->readInPlace};
}

PgResult pgExecPrepared(const Db &db, PGconn *conn, const QByteArray &name, const PgTexts &texts) {
    std::vector<const char *> values;
    values.reserve(texts.size());
    for (const std::optional<QByteArray> &t : texts)
        values.push_back(t ? t->constData() : nullptr);
    return checkedPg(db, conn,
                     PQexecPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0),
                     QStringLiteral("Unable to create query"));
}

// Reads the rows of a statement with values (checked and observed already)
// on libpq's own connection, prepared once per connection and run in the
// server's protocol for prepared statements: the driver runs a prepared
// statement as an EXECUTE command, whose rows the server first stores whole
// and then sends, which made a list of a few thousand rows take half as
// long again as its statement. False, with nothing run, where the driver is
// to read it: a value or a column of a type only the driver converts.
bool readPgRowsInPlace(const Db &db, StatementRows &changed, const QVariantList &params,
                       const std::function<void(const Db::Row &)> &each) {
    PGconn *conn = pgConnection(db.database());
    const std::optional<PgTexts> texts = pgTexts(params);
    if (!conn || !texts)
        return false;
    const std::optional<PgPrepared> prepared = pgPrepared(db, conn, changed.sqlToRun(), true);
    if (!prepared || !prepared->readInPlace)
        return false;
    const PgResult r = pgExecPrepared(db, conn, prepared->name, *texts);
    changed.check(db);
    PgRow row(nullptr, r.get(), db.database().numericalPrecisionPolicy() == QSql::HighPrecision);
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
        row.standOn(i);
        each(row);
    }
    return true;
}

// Runs a write with values (checked and observed already) the same way, for
// the number of rows it changed: what it returns is the check's (the rows it
// changed), and a write of every row of a save of thousands costs one
// message less to the server than the driver's EXECUTE. Nothing, with
// nothing run, where the driver is to run it.
std::optional<int> execPgInPlace(const Db &db, StatementRows &changed, const QVariantList &params) {
    PGconn *conn = pgConnection(db.database());
    const std::optional<PgTexts> texts = pgTexts(params);
    if (!conn || !texts)
        return std::nullopt;
    const std::optional<PgPrepared> prepared = pgPrepared(db, conn, changed.sqlToRun(), false);
    if (!prepared)
        return std::nullopt;
    const PgResult r = pgExecPrepared(db, conn, prepared->name, *texts);
    if (changed.returnsChangedRows())
        changed.returned(r.get());
    changed.check(db);
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

DbError sqliteError(sqlite3 *h, int code) {
    return DbError(code, QString::fromUtf8(sqlite3_errmsg(h)), QString::number(code));
}

}  // namespace

void Db::eachRow(const QString &sql, const QVariantList &params, const std::function<void(const Row &)> &each,
                 std::source_location where) const {
    sqlite3 *h = dialect().isPostgres() ? nullptr : sqliteHandle(database());
    if (!h) {
        const auto consume = [&](QSqlQuery &q) {
            if (const PGresult *r = pgResult(q)) {
                PgRow row(&q, r, q.numericalPrecisionPolicy() == QSql::HighPrecision);
                while (q.next()) {
                    row.standOn(q.at());
                    each(row);
                }
            } else {
                const QueryRow row(q);
                while (q.next())
                    each(row);
            }
        };
        if (params.isEmpty()) {
            runPrepared(sql, params, consume, where);
            return;
        }
        beforeRunning(*this, sql, params, where);
        StatementRows changed(*this, sql, where);
        if (changed.returnsChangedRows() || !readPgRowsInPlace(*this, changed, params, each))
            runPreparedQuery(*this, changed, params, consume);
        return;
    }
    beforeRunning(*this, sql, params, where);
    StatementRows changed(*this, sql, where);
    // The statement prepared for this text before, unless it is stepping
    // still (a list read inside the reading of the same list).
    QHash<QString, sqlite3_stmt *> &kept = stateOf(name_).rowStatements;
    sqlite3_stmt *st = kept.value(sql);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> ownOnly(nullptr, &sqlite3_finalize);
    if (!st || sqlite3_stmt_busy(st)) {
        const QByteArray text = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v3(h, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                              nullptr);
            rc != SQLITE_OK)
            throw failure(name_, sqliteError(h, rc));
        if (!kept.contains(sql) && kept.size() < 256)
            kept.insert(sql, st);
        else
            ownOnly.reset(st);
    }
    // Reset however the reading ends: a statement left stepping would hold
    // the connection's reading at that moment.
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    if (sqlite3_bind_parameter_count(st) != params.size())
        throw DbError(-1, QStringLiteral("语句的参数个数（%1）与给出的值（%2）不符")
                              .arg(sqlite3_bind_parameter_count(st))
                              .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bindSqlite(st, i + 1, params[i]);
    const SqliteRow row(st);
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) {
            changed.check(*this);
            return;
        }
        if (rc != SQLITE_ROW)
            throw failure(name_, sqliteError(h, rc));
        each(row);
    }
}

QSqlQuery Db::execNamed(const QString &sql, const NamedValues &values, std::source_location where) const {
    const PositionalStatement st = toPositional(sql, values);
    return exec(st.sql, st.values, where);
}

QVariant Db::scalarNamed(const QString &sql, const NamedValues &values, std::source_location where) const {
    const PositionalStatement st = toPositional(sql, values);
    return scalar(st.sql, st.values, where);
}

std::vector<QSqlRecord> Db::rowsNamed(const QString &sql, const NamedValues &values, std::source_location where) const {
    const PositionalStatement st = toPositional(sql, values);
    return rows(st.sql, st.values, where);
}

void Db::eachRowNamed(const QString &sql, const NamedValues &values, const std::function<void(const Row &)> &each,
                      std::source_location where) const {
    const PositionalStatement st = toPositional(sql, values);
    eachRow(st.sql, st.values, each, where);
}

qint64 Db::insertReturningId(const QString &insertSql, const QVariantList &params, const QString &idColumn,
                             std::source_location where) const {
    // Both databases accept RETURNING (SQLite since 3.35).
    const QVariant id = scalar(insertSql + QStringLiteral(" RETURNING ") + idColumn, params, where);
    if (!id.isValid())
        throw DbError(-1, QStringLiteral("新记录的标识未返回"));
    return id.toLongLong();
}

namespace {

// What the BEGIN of each transaction on PostgreSQL asks, in the same message:
// the watch, as the check of held rows stands now (a session's setting, which
// a statement or a rolled-back savepoint could have changed, counts for
// nothing), and how the server reads quoted texts. A checked transaction
// also runs every trigger deferred to the commit at the end of its
// statement, while the watch tells the rows it changes, whenever the
// trigger was made (before the connection opened or since), but the
// schema's numbering at commit; after a definition it asks again what the
// catalogue holds of that numbering.
QByteArray beginMessage(const ConnectionState &st, bool watched, bool numberingDeferred) {
    if (!watched)
        return "BEGIN; SELECT set_config('tessaly.watch', 'off', true), current_setting('standard_conforming_strings')";
    QByteArray m = "BEGIN; SET CONSTRAINTS ALL IMMEDIATE; ";
    if (numberingDeferred)
        m += QByteArray(kDeferNumbering) + "; ";
    m += "SELECT set_config('tessaly.watch', 'on', true), current_setting('standard_conforming_strings')";
    return st.askNumbering ? m + ", " + kNumberingFound : m;
}

void beginOnPostgres(const Db &db, ConnectionState &st, bool again = false) {
    PGconn *conn = pgConnection(db.database());
    const bool watched = heldRowsGuard() != WriteGuard::Off;
    const bool named = watched && st.numberingDeferred;
    const bool asked = watched && st.askNumbering;
    // A transaction of the layer's own left by a read before this one
    // (HeldRows.h) ends in the same message.
    const QByteArray begin =
        (endPrivateTransaction(db) ? QByteArray("ROLLBACK; ") : QByteArray()) + beginMessage(st, watched, named);
    PGresult *r = conn ? PQexec(conn, begin.constData()) : nullptr;
    bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    const QByteArray strings = ok ? QByteArray(PQgetvalue(r, 0, 1)) : QByteArray();
    const QByteArray numbering = ok && asked ? QByteArray(PQgetvalue(r, 0, 2)) : QByteArray();
    QString error = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    PQclear(r);
    if (ok && strings == st.standardStrings) {
        if (asked)
            readNumberingFound(st, numbering);
        if (named || !st.numberingDeferred)
            return;
        // The numbering was made since it was last asked: deferred from this
        // transaction on (a round trip once).
        PGresult *d = PQexec(conn, kDeferNumbering);
        ok = d && PQresultStatus(d) == PGRES_COMMAND_OK;
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQclear(d);
        if (ok)
            return;
    }
    st.depth = 0;
    if (conn && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(PQexec(conn, "ROLLBACK"));
    if (!ok && named && !again) {
        // The numbering went since it was last asked: begun once more,
        // asking the catalogue what it holds now.
        st.numberingDeferred = false;
        st.askNumbering = true;
        st.depth = 1;
        beginOnPostgres(db, st, true);
        return;
    }
    if (!ok)
        throw failure(db.connectionName(), DbError(-1, error.isEmpty() ? QStringLiteral("无法开始事务") : error));
    throw DbError(-1, QStringLiteral("数据库连接读取引号中文字的方式（standard_conforming_strings）已在连接之后改变，"
                                     "为免写入的值被读错，不再开始事务；请重新登录"));
}

}  // namespace

void Db::begin() const {
    auto &st = stateOf(name_);
    if (st.depth > 0) {
        ++st.depth;
        return;
    }
    requireOpen(*this);
    refuseWritesIntoOrphanedLog(*this);  // throws before anything here is set
    static std::atomic<quint64> transactions{0};
    st.depth = 1;
    st.serial = ++transactions;
    st.rollbackOnly = false;
    if (observer())
        observer()(st.dialect.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), {});
    if (st.dialect.isPostgres()) {
        beginOnPostgres(*this, st);
        beganTransaction(*this);
        return;
    }
    // SQLite: take the write lock at once. A deferred transaction that reads
    // first and writes later cannot wait for another writer (the database
    // answers "database is locked" at once); an immediate one waits for the
    // busy timeout like any other statement.
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        st.depth = 0;
        throw failure(name_, q.lastError(), QStringLiteral("无法开始事务"));
    }
    beganTransaction(*this);
}

void Db::commit() const {
    auto &st = stateOf(name_);
    if (st.depth <= 0)
        throw DbError(-1, QStringLiteral("没有可以提交的事务"));
    // What stays deferred with the schema's numbering by its name (a
    // constraint of that name on another table) runs before the COMMIT,
    // its rows checked: a round trip only on such a database.
    if (st.depth == 1 && !st.rollbackOnly && st.deferredWithNumbering && heldRowsGuard() != WriteGuard::Off) {
        try {
            StatementRows::checkRowsDeferredToCommit(*this);
        } catch (const DbError &) {
            st.depth = 0;
            st.rollbackOnly = false;
            if (observer())
                observer()(QStringLiteral("ROLLBACK"), {});
            if (isOpen())
                database().rollback();
            st.refused.clear();
            throw;
        }
    }
    if (--st.depth > 0)
        return;
    if (st.rollbackOnly) {
        database().rollback();
        st.rollbackOnly = false;
        st.refused.clear();
        throw DbError(-1, QStringLiteral("事务中的一步失败，全部撤销"));
    }
    if (observer())
        observer()(QStringLiteral("COMMIT"), {});
    if (!database().commit()) {
        const DbError err = failure(name_, database().lastError(), QStringLiteral("无法提交事务"));
        if (isOpen())
            database().rollback();
        st.refused.clear();
        throw err;
    }
    st.refused.clear();
    tellCommitted(name_);
}

void Db::rollback() const {
    auto &st = stateOf(name_);
    if (st.depth <= 0)
        return;
    if (--st.depth > 0) {
        st.rollbackOnly = true;
        return;
    }
    st.rollbackOnly = false;
    if (observer())
        observer()(QStringLiteral("ROLLBACK"), {});
    if (isOpen())  // a lost connection took its transaction with it
        database().rollback();
    st.refused.clear();
}

int Db::transactionDepth() const {
    const ConnectionState *st = foundState(name_);
    return st ? st->depth : 0;
}

quint64 Db::transactionSerial() const {
    const ConnectionState *st = foundState(name_);
    return !st || st->depth <= 0 ? 0 : st->serial;
}

bool numbersAtCommit(const Db &db) {
    const ConnectionState *st = foundState(db.connectionName());
    return st && st->dialect.isPostgres() && st->numberingDeferred;
}

Transaction::Transaction(const Db &db) : db_(db) { db_.begin(); }

Transaction::~Transaction() {
    if (!done_)
        db_.rollback();
}

void Transaction::commit() {
    done_ = true;
    db_.commit();
}

namespace {

void checkChangedRows(const Db &db, StatementRows &changed, const QSqlQuery &q) {
    if (!changed.armed())
        return;
    if (const PGresult *r = changed.returnsChangedRows() ? pgResult(q) : nullptr)
        changed.returned(r);
    changed.check(db);
}

}  // namespace

void abandonTransaction(const Db &db) {
    ConnectionState *st = foundState(db.connectionName());
    if (st && st->depth > 0)
        st->rollbackOnly = true;
}

void setStatementObserver(StatementObserver o) { observer() = std::move(o); }
void setCommitObserver(CommitObserver o) { commitObserver() = std::move(o); }

bool isUniqueViolation(const DbError &e) {
    const QString d = e.description();
    return e.number() == 23505 || e.number() == 2067 || e.number() == 1555 ||
           d.contains(QStringLiteral("UNIQUE constraint failed")) ||
           d.contains(QStringLiteral("duplicate key"));
}

namespace {

// Where a reader of a statement's text stands: in its plain text, or inside
// a quote or a comment, as PostgreSQL's lexer reads them (the wider reading
// of the two databases: SQLite runs one statement of a text whatever
// follows it). Its rules are the server's, byte for byte: every character
// beyond ASCII is part of a name (the server takes every byte of 0x80 and
// above as a letter), a '$' inside a name is part of it, a dollar quote's
// tag starts as a name does, and a line comment ends at a line feed or a
// carriage return.
class TextScan {
public:
    enum class Mode { Plain, Single, Escaped, Double, LineComment, BlockComment, Dollar };
    explicit TextScan(const QString &sql) : sql_(sql) {}

    // Reads on from `i`, a character in plain text: the place after what
    // opens there (a quote, a comment) and its mode, or i + 1.
    qsizetype open(qsizetype i) {
        const QChar c = sql_[i];
        const QChar next = at(i + 1);
        const Token before = token_;
        token_ = Token::None;
        if (before == Token::Name && isNameContinuing(c)) {
            token_ = Token::Name;
            return i + 1;
        }
        if (before == Token::Number && isDigit(c)) {
            token_ = Token::Number;
            return i + 1;
        }
        if (isNameStart(c)) {
            token_ = Token::Name;
            nameStart_ = i;
        } else if (isDigit(c)) {
            token_ = Token::Number;
        } else if (c == QLatin1Char('\'')) {
            // E'…' (e'…'): a backslash escapes the character after it; the
            // name before the quote must be the E alone.
            const bool escaped = before == Token::Name && nameStart_ == i - 1 &&
                                 (sql_[i - 1] == QLatin1Char('E') || sql_[i - 1] == QLatin1Char('e'));
            mode_ = escaped ? Mode::Escaped : Mode::Single;
        } else if (c == QLatin1Char('"')) {
            mode_ = Mode::Double;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            mode_ = Mode::LineComment;
            return i + 2;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            mode_ = Mode::BlockComment;
            depth_ = 1;
            return i + 2;
        } else if (c == QLatin1Char('$')) {
            // "$1" is a parameter; $$…$$ and $tag$…$tag$ are quotes.
            if (isDigit(next)) {
                token_ = Token::Number;
                return i + 1;
            }
            qsizetype j = i + 1;
            if (isNameStart(at(j)))
                while (j < sql_.size() && isTagPart(sql_[j]))
                    ++j;
            if (at(j) == QLatin1Char('$')) {
                tag_ = sql_.mid(i, j - i + 1);
                mode_ = Mode::Dollar;
                return j + 1;
            }
        }
        return i + 1;
    }
    // Reads on from `i` inside the quote or comment: the place after it.
    qsizetype inside(qsizetype i) {
        const QChar c = sql_[i];
        const QChar next = at(i + 1);
        switch (mode_) {
        case Mode::Plain: break;
        case Mode::Escaped:
            if (c == QLatin1Char('\\'))
                return i + 2;
            [[fallthrough]];
        case Mode::Single:
            if (c == QLatin1Char('\'')) {
                if (next == QLatin1Char('\''))
                    return i + 2;  // a quote written twice
                mode_ = Mode::Plain;
            }
            break;
        case Mode::Double:
            if (c == QLatin1Char('"'))
                mode_ = Mode::Plain;  // a doubled one opens again at once
            break;
        case Mode::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                mode_ = Mode::Plain;
            break;
        case Mode::BlockComment:
            // PostgreSQL's block comments nest.
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                ++depth_;
                return i + 2;
            }
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                if (--depth_ == 0)
                    mode_ = Mode::Plain;
                return i + 2;
            }
            break;
        case Mode::Dollar:
            if (QStringView(sql_).mid(i).startsWith(tag_)) {
                mode_ = Mode::Plain;
                return i + tag_.size();
            }
            break;
        }
        return i + 1;
    }
    Mode mode() const { return mode_; }

private:
    // What the plain text just read ends in: a name (a '$' continues it),
    // a number or parameter (digits continue it), or neither.
    enum class Token { None, Name, Number };

    QChar at(qsizetype i) const { return i >= 0 && i < sql_.size() ? sql_[i] : QChar(); }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    // Any UTF-16 unit beyond ASCII stands for bytes of 0x80 and above.
    static bool isNameStart(QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               c == QLatin1Char('_') || c.unicode() >= 0x80;
    }
    static bool isTagPart(QChar c) { return isNameStart(c) || isDigit(c); }
    static bool isNameContinuing(QChar c) { return isTagPart(c) || c == QLatin1Char('$'); }

    const QString &sql_;
    Mode mode_ = Mode::Plain;
    Token token_ = Token::None;
    qsizetype nameStart_ = -1;
    int depth_ = 0;
    QString tag_;
};

// The blanks PostgreSQL's lexer skips between words (no other character:
// a no-break space is a letter of a name to it).
bool isServerBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

}  // namespace

bool findInPlainText(const QString &sql, const std::function<bool(qsizetype)> &found) {
    TextScan scan(sql);
    for (qsizetype i = 0; i < sql.size();) {
        if (scan.mode() != TextScan::Mode::Plain) {
            i = scan.inside(i);
            continue;
        }
        if (found(i))
            return true;
        i = scan.open(i);
    }
    return false;
}

bool endsInPlainText(const QString &sql) {
    TextScan scan(sql);
    for (qsizetype i = 0; i < sql.size();)
        i = scan.mode() == TextScan::Mode::Plain ? scan.open(i) : scan.inside(i);
    return scan.mode() == TextScan::Mode::Plain || scan.mode() == TextScan::Mode::LineComment;
}

bool holdsSeveralStatements(const QString &sql) {
    // After a ';' only blanks, further ';' and comments may follow.
    bool sawSemicolon = false;
    return findInPlainText(sql, [&](qsizetype i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        const bool opensComment = (c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                                  (c == QLatin1Char('/') && next == QLatin1Char('*'));
        if (sawSemicolon && !isServerBlank(c) && c != QLatin1Char(';') && !opensComment)
            return true;
        sawSemicolon = sawSemicolon || c == QLatin1Char(';');
        return false;
    });
}

QVariant orNull(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QVariant orNull(const QDate &date) {
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

QVariant toBindable(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dates::toDbText(value.toDate());
    case QMetaType::QDateTime:
        return dates::toDbText(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        // PostgreSQL cannot store it and SQLite would cut the text there.
        if (value.toString().contains(QChar(0)))
            throw DbError(-1, kNulInTextMessage);
        return value;
    default:
        break;
    }
    if (value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toDbText();
    return value;
}

void bindSqlite(sqlite3_stmt *st, int index, const QVariant &raw) {
    const QVariant v = toBindable(raw);
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

}  // namespace db
